#!/usr/bin/env bash
# Cross-builds the Windows programs and test programs with MinGW-w64 into
# BUILD_DIR (default build-windows). Installs what is missing first: the
# MinGW-w64 compiler and binutils, the GoogleTest sources that Debian's
# googletest package puts in /usr/src/googletest, zlib built for MinGW-w64
# (linked statically), wine64 to run the tests, and
# the locales package for the Japanese test locale (scripts/wine-env.sh), and
# Xvfb, xwd, xdotool and the IPA Gothic font for the window tests, and zip. Leaves
# mimozabs-<version>-win64.zip (plugins/mimozabs.exe and a read-me) in BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-windows}

scripts/install-deps.sh \
  cmake ninja-build python3 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix \
  binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest wine64 locales \
  xvfb xauth x11-apps x11-utils xdotool fonts-ipafont-gothic zip unzip

# --no-warn-unused-cli: a folder configured before has the toolchain cached already.
cmake --no-warn-unused-cli -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DMIMOZABS_WERROR=ON -DMIMOZABS_UI=OFF -DMIMOZABS_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "${MIMOZABS_JOBS:-$(nproc)}"

# The package for a host folder: plugins/mimozabs.exe and a short read-me.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
package=$build_dir/package
rm -rf "$package"
mkdir -p "$package/plugins"
cp "$build_dir/src/ui/win32/mimozabs.exe" "$package/plugins/mimozabs.exe"
# UTF-8 with a byte order mark and CR LF line ends, so that every Notepad
# shows it right (older ones take a file without a BOM as the ANSI code page).
{ printf '\xEF\xBB\xBF'; sed 's/\r*$/\r/' packaging/windows/README.txt; } >"$package/README.txt"
rm -f "$build_dir/mimozabs-$version-win64.zip"
(cd "$package" && zip -q -X -r "../mimozabs-$version-win64.zip" plugins README.txt)
echo "$build_dir/mimozabs-$version-win64.zip: $(du -k "$build_dir/mimozabs-$version-win64.zip" | cut -f1) KB"
