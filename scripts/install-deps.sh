#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need, or
# the packages named as arguments (scripts/build-windows.sh names its own).
# Run as root on a fresh machine; does nothing when all are present.
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev pkg-config python3
  qt6-base-dev qt6-translations-l10n libgl-dev libxcb1-dev fonts-ipafont-gothic xvfb xauth xdotool
  libcurl4-openssl-dev zlib1g-dev openssl binutils-mingw-w64-x86-64 git xmltv-util
)
[ $# -eq 0 ] || packages=("$@")

missing=()
for p in "${packages[@]}"; do
  # Taken whole, not piped into grep -q: under pipefail a dpkg-query cut
  # off by SIGPIPE would count the package as missing.
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = 'install ok installed' ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}; run as root (or install them) first" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -qq
apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
