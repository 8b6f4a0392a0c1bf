#!/usr/bin/env bash
# OpenSSL 3 for i686 Windows (static, no modules: SEED comes with the built-in
# legacy provider), cross-built from Debian's source package. Only the crypto
# core stand-in links it. The installed tree is cached; quick when present.
set -euo pipefail

cache=${TARVO_CACHE:?}
prefix=$cache/openssl-mingw32
stamp=$prefix/.built
[ -f "$stamp" ] && exit 0

work=$cache/openssl-src
rm -rf "$work" "$prefix"
mkdir -p "$work"
echo "setup: cross-building OpenSSL for the crypto core stand-in"
(cd "$work" && apt_private bookworm source --download-only -q openssl >/dev/null)
dsc=$(ls "$work"/openssl_*.dsc | head -n1)
dpkg-source --no-check -x "$dsc" "$work/tree" >/dev/null
cd "$work/tree"
./Configure mingw --cross-compile-prefix=i686-w64-mingw32- --prefix="$prefix" --libdir=lib \
    no-shared no-module no-tests no-engine no-dso no-asm >"$work/configure.log"
make -j"$(nproc)" build_libs >"$work/build.log" 2>&1
make install_dev >"$work/install.log" 2>&1
touch "$stamp"
rm -rf "$work"
