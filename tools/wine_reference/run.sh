#!/usr/bin/env bash
# A reference check, not a test. 1. Reads and writes a table of odd settings
# files through Wine's GetPrivateProfileStringA / WritePrivateProfileStringA
# (code page 932 under a ja_JP locale) and through our INI service, and prints
# where they differ. Reads must agree; writes differ on purpose where Wine
# rewrites the whole file in its normal form (we keep every other byte).
# 2. Reads the version fixture through Wine's VerQueryValueA and through
# mimozabs-inspect version. They agree but for a character beyond U+FFFF,
# which Wine makes "??" and our codec one "?".
# Needs: wine64, gcc-mingw-w64-x86-64-win32, a ja_JP.UTF-8 locale
# (localedef -i ja_JP -f UTF-8 ja_JP.UTF-8), and a build of the platform
# layer and mimozabs-inspect (BUILD, default build).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
x86_64-w64-mingw32-gcc -O1 -o "$work/profile_probe.exe" "$here/profile_probe.c"
g++ -std=c++20 -I"$root/src" "$here/our_probe.cpp" "$build/libmimozabs_platform.a" -o "$work/our_probe"
python3 "$here/compare_ini.py" "$work"
x86_64-w64-mingw32-gcc -O1 -o "$work/version_probe.exe" "$here/version_probe.c" -lversion
python3 "$here/compare_version.py" "$work" "$build/tools/inspect/mimozabs-inspect" \
  "$root/tests/platform/data/version/version_fixture.dll"
