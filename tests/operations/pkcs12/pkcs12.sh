#!/usr/bin/env bash
# Makes PKCS#12 files with the host's openssl from certificates of the
# authority's CA, lets the library import, store, sign and export them, and
# has openssl open what came back.
#   pkcs12.sh PATH/pkcs12_host_test.exe
set -euo pipefail
program=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
export WIN32_RUN_DIR=$run
seed=$root/tests/fixtures/ca-seed
password=pass1234word

# One PKCS#12 of a user certificate of the CA: name, subject, key bits.
make_p12() {
    local name=$1 subject=$2 bits=$3
    openssl genrsa -out "$run/$name.key" "$bits" 2>/dev/null
    openssl req -new -key "$run/$name.key" -subj "$subject" -out "$run/$name.csr"
    openssl x509 -req -in "$run/$name.csr" -CA "$seed/ca.pem" -CAkey "$seed/ca.key" -set_serial "0x$(openssl rand -hex 8)" \
        -days 30 -sha256 -out "$run/$name.pem" 2>/dev/null
    openssl pkcs12 -export -in "$run/$name.pem" -inkey "$run/$name.key" -certfile "$seed/ca.pem" \
        -passout "pass:$password" -out "$run/$name.p12"
}
make_p12 user "/C=KR/O=Kestrelia/OU=personal4IB/CN=Pkcs Holder()E101" 2048
# A subject that is no plain folder name, and a key too long for its field.
make_p12 slash '/C=KR/O=Kestrelia/OU=personal4IB/CN=..\\..\\Escaped' 2048
make_p12 long "/C=KR/O=Kestrelia/OU=personal4IB/CN=Long Key()E102" 4096

"$root/scripts/win32-run" "$program"

cat "$seed/root.pem" "$seed/ca.pem" >"$run/trust.pem"
content=$(openssl cms -verify -binary -inform DER -in "$run/signed-p12.der" -CAfile "$run/trust.pem" -purpose any 2>/dev/null) ||
    { echo "openssl: the imported set's signature does not verify"; exit 1; }
[ "$content" = "the host's message" ] || { echo "openssl: wrong signed content"; exit 1; }
openssl pkcs12 -in "$run/exported.p12" -passin "pass:$password" -nodes -out "$run/exported.pem" 2>/dev/null ||
    { echo "openssl cannot open the exported PKCS#12"; exit 1; }
[ "$(openssl x509 -in "$run/exported.pem" -noout -fingerprint)" = "$(openssl x509 -in "$run/user.pem" -noout -fingerprint)" ] ||
    { echo "the exported PKCS#12 holds another certificate"; exit 1; }
[ "$(openssl pkey -in "$run/exported.pem" -pubout)" = "$(openssl pkey -in "$run/user.key" -pubout)" ] ||
    { echo "the exported PKCS#12 holds another key"; exit 1; }
grep -q "Kestrelia CA" <(openssl pkcs12 -in "$run/exported.p12" -passin "pass:$password" -nokeys -cacerts 2>/dev/null | openssl x509 -noout -subject) ||
    { echo "the exported PKCS#12 lacks the CA certificate"; exit 1; }
echo "ok: openssl signature and exported PKCS#12"
