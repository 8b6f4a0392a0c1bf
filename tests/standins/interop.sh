#!/usr/bin/env bash
# Signatures, PKCS#12 files and keys exchanged between the crypto core
# stand-in and two tools that share no code with it: the host's openssl and
# GnuTLS certtool. Files go through the run folder of one kept profile.
#   interop.sh PATH/core_interop.exe
set -euo pipefail
program=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
export WIN32_RUN_DIR=$run
dir=$run/interop
password=pass1234word

"$root/scripts/win32-run" "$program" make

# Ours, read by openssl and certtool.
openssl x509 -inform DER -in "$dir/root.der" -out "$dir/root.pem"
openssl x509 -inform DER -in "$dir/ca.der" -out "$dir/ca.pem"
openssl x509 -inform DER -in "$dir/signer.der" -out "$dir/signer.pem"
cat "$dir/root.pem" "$dir/ca.pem" >"$dir/trust.pem"
content=$(openssl cms -verify -binary -inform DER -in "$dir/signed.der" -CAfile "$dir/trust.pem" -purpose any)
[ "$content" = "interop content" ] || { echo "openssl: content differs: $content"; exit 1; }
echo "ok: openssl verifies the signature"
certtool --p7-verify --inder --infile "$dir/signed.der" --load-ca-certificate "$dir/trust.pem" >/dev/null
echo "ok: certtool verifies the signature"
openssl pkcs12 -in "$dir/set.p12" -passin pass:$password -nodes -out "$dir/from-p12.pem" 2>/dev/null
grep -q "BEGIN PRIVATE KEY" "$dir/from-p12.pem"
[ "$(grep -c 'BEGIN CERTIFICATE' "$dir/from-p12.pem")" = 3 ] || { echo "openssl: chain missing from PKCS#12"; exit 1; }
echo "ok: openssl reads the PKCS#12 file"
certtool --p12-info --inder --infile "$dir/set.p12" --password $password >"$dir/certtool-p12.txt"
grep -q "PKCS #8 Encrypted key" "$dir/certtool-p12.txt"
[ "$(grep -c 'Type: Certificate' "$dir/certtool-p12.txt")" = 3 ] || { echo "certtool: chain missing"; exit 1; }
echo "ok: certtool reads the PKCS#12 file"
openssl pkcs8 -provider legacy -provider default -inform DER -in "$dir/key.p8" -passin pass:$password \
    -out "$dir/host.key" 2>/dev/null
openssl asn1parse -inform DER -in "$dir/key.p8" | grep -q "seed-cbc"
echo "ok: openssl opens the encrypted key (SEED-CBC)"

# Theirs, read by the stand-in.
printf 'host content' >"$dir/content.txt"
openssl cms -sign -binary -nodetach -md sha256 -in "$dir/content.txt" -signer "$dir/signer.pem" \
    -inkey "$dir/host.key" -outform DER -out "$dir/openssl-signed.der"
certtool --p7-sign --load-privkey "$dir/host.key" --load-certificate "$dir/signer.pem" \
    --infile "$dir/content.txt" --outder --outfile "$dir/certtool-signed.der" 2>/dev/null
openssl pkcs12 -export -inkey "$dir/host.key" -in "$dir/signer.pem" -passout pass:host-pass-1 \
    -out "$dir/openssl.p12"
certtool --to-p12 --load-privkey "$dir/host.key" --load-certificate "$dir/signer.pem" --p12-name host \
    --password host-pass-2 --outder --outfile "$dir/certtool.p12" 2>/dev/null
openssl pkcs8 -topk8 -v2 seed-cbc -provider legacy -provider default -in "$dir/host.key" -outform DER \
    -passout pass:host-pass-3 -out "$dir/openssl-seed.p8"

"$root/scripts/win32-run" "$program" read
