#!/usr/bin/env bash
# The PIN modes against the client stand-in, then the key that the use mode
# re-encrypted under the PIN-derived password opened by the host's openssl.
#   pin_key_openssl.sh PATH/cloud_pin_modes_test.exe
set -euo pipefail
program=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
export WIN32_RUN_DIR=$run

"$root/scripts/win32-run" "$program"

[ -s "$run/reencrypted-key.der" ] || { echo "no re-encrypted key was written"; exit 1; }
openssl pkcs8 -provider legacy -provider default -inform DER -in "$run/reencrypted-key.der" \
    -passin "file:$run/reencrypted-key.pass" -nocrypt -topk8 -outform DER -out "$run/plain.der" 2>"$run/openssl.err" ||
    { echo "openssl: the re-encrypted key does not open with the derived password"; cat "$run/openssl.err"; exit 1; }
openssl pkey -inform DER -in "$run/plain.der" -noout -check >/dev/null 2>&1 ||
    openssl rsa -inform DER -in "$run/plain.der" -noout -check >/dev/null
echo "ok: openssl opens the re-encrypted key with the PIN-derived password"
