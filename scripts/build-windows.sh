#!/usr/bin/env bash
# Cross-builds the Windows programs and test programs with MinGW-w64 into
# BUILD_DIR (default build-windows): 32-bit (i686), as the host is, and as the
# package ships it. Installs what is missing first: the i686 MinGW-w64
# compiler and binutils and its zlib, the GoogleTest sources that Debian's
# googletest package puts in /usr/src/googletest, Wine's 32-bit side
# (wine32:i386, with the i386 architecture added to dpkg when it is not there
# yet, and the i386 GnuTLS that Wine's https needs) to run the tests, the
# locales package for the Japanese test locale (scripts/wine-env.sh), Xvfb,
# xwd, xdotool and the IPA Gothic font for the window tests, and zip.
# Leaves mimozabs-<version>-win32.zip (plugins/mimozabs.exe and its read-me
# plugins/mimozabs-README.txt) in BUILD_DIR, after checking that the program
# is what Windows should see (scripts/check-windows-exe.py).
#
# MIMOZABS_WINDOWS_ARCH=x86_64 builds the 64-bit programs instead (not
# shipped: a compile check, no package; the scripts run the 32-bit programs).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-windows}
arch=${MIMOZABS_WINDOWS_ARCH:-i686}

case $arch in
  i686) compilers=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686) ;;
  x86_64) compilers=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64) ;;
  *) echo "build-windows: MIMOZABS_WINDOWS_ARCH is i686 or x86_64, not $arch" >&2; exit 1 ;;
esac
# Wine's 32-bit side comes from the i386 architecture; install-deps.sh
# updates the package lists before it installs what is missing.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "build-windows: the i386 architecture is missing; run as root (dpkg --add-architecture i386) first" >&2
    exit 1
  fi
  dpkg --add-architecture i386
fi
scripts/install-deps.sh \
  cmake ninja-build python3 "${compilers[@]}" libz-mingw-w64-dev googletest wine32:i386 libgnutls30:i386 \
  locales xvfb xauth x11-apps x11-utils xdotool fonts-ipafont-gothic zip unzip

# CMake reads the toolchain only when it first configures a folder: one
# configured before with another toolchain (or none) would keep its compilers
# and silently stay the other build, so such a folder starts afresh.
toolchain=cmake/mingw-w64-$arch.cmake
fresh=()
cached=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
if [ -f "$build_dir/CMakeCache.txt" ] &&
   { [ -z "$cached" ] || [ "$(realpath -m "$cached")" != "$(realpath "$toolchain")" ]; }; then
  echo "build-windows: $build_dir was configured with ${cached:-no toolchain}; configuring it afresh with $toolchain"
  fresh=(--fresh)
fi
# --no-warn-unused-cli: a folder configured before has the toolchain cached already.
cmake "${fresh[@]}" --no-warn-unused-cli -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DMIMOZABS_WERROR=ON -DMIMOZABS_UI=OFF -DMIMOZABS_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "${MIMOZABS_JOBS:-$(nproc)}"
[ "$arch" = i686 ] || exit 0

# The program as Windows sees it: PE32 i386, system DLLs only, a manifest
# without an execution level, nothing that reads as an installer.
exe=$build_dir/src/ui/win32/mimozabs.exe
python3 scripts/check-windows-exe.py "$exe" /usr/lib/i386-linux-gnu/wine/i386-windows

# The package for a host folder: plugins/mimozabs.exe and its read-me, both
# inside plugins/, whose names cannot meet the host's own files.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
package=$build_dir/package
zip_file=$build_dir/mimozabs-$version-win32.zip
rm -rf "$package"
mkdir -p "$package/plugins"
cp "$exe" "$package/plugins/mimozabs.exe"
# UTF-8 with a byte order mark and CR LF line ends, so that every Notepad
# shows it right (older ones take a file without a BOM as the ANSI code page).
{ printf '\xEF\xBB\xBF'; sed 's/\r*$/\r/' packaging/windows/README.txt; } >"$package/plugins/mimozabs-README.txt"
rm -f "$zip_file"
(cd "$package" && zip -q -X -r "../$(basename "$zip_file")" plugins)
echo "$zip_file: $(du -k "$zip_file" | cut -f1) KB"
