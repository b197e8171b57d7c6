#!/usr/bin/env bash
# Makes version_fixture.dll, a resource-only PE32+ (64-bit) file, from
# version_fixture.rc with the MinGW resource compiler and linker (Debian
# binutils-mingw-w64-x86-64), and version_fixture32.dll, the same as PE32
# (32-bit).
# The .rc is UTF-8 (code page 65001): a Shift-JIS .rc would break on 表 and ソ,
# whose second byte is a backslash. The host's cpp preprocesses it, since the
# MinGW gcc is not needed otherwise.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-windres --preprocessor=cpp --preprocessor-arg=-E \
  --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED \
  -c 65001 version_fixture.rc -O coff -o "$work/version.o"
x86_64-w64-mingw32-ld -shared -e 0 --no-insert-timestamp -s \
  "$work/version.o" -o version_fixture.dll
x86_64-w64-mingw32-objcopy -O pei-i386 version_fixture.dll version_fixture32.dll
