#!/usr/bin/env bash
# The main road as a host walks it, then every signature the host made
# checked by the host's own openssl against the authority's certificates.
#   verify.sh PATH/engine_select_sign_test.exe
set -euo pipefail
program=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
export WIN32_RUN_DIR=$run

"$root/scripts/win32-run" "$program"

seed=$root/tests/fixtures/ca-seed
cat "$seed/root.pem" "$seed/ca.pem" >"$run/trust.pem"
count=0
for signature in "$run"/signed-*.der; do
    [ -e "$signature" ] || { echo "no signature was written"; exit 1; }
    content=$(openssl cms -verify -binary -inform DER -in "$signature" -CAfile "$run/trust.pem" -purpose any 2>/dev/null)
    [ "$content" = "the host's message" ] || { echo "openssl: $(basename "$signature") does not verify"; exit 1; }
    count=$((count + 1))
done
echo "ok: openssl verifies $count signatures"
