#!/usr/bin/env bash
# Runs a Windows program under Wine in the environment of scripts/wine-env.sh
# (the emulator of the Windows build's tests: ctest runs each test program
# through it). With MIMOZABS_WINE_ROOT set, that prefix is shared; else the
# program gets a fresh one, removed afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
own_root=
if [ -z "${MIMOZABS_WINE_ROOT:-}" ]; then
  own_root=$(mktemp -d /tmp/mimozabs-wine-XXXXXX)
  trap 'WINEPREFIX=$own_root/prefix wineserver -k >/dev/null 2>&1 || true; rm -rf "$own_root"' EXIT
fi
# shellcheck source=wine-env.sh
. "$here/wine-env.sh" "${own_root:-$MIMOZABS_WINE_ROOT}"
wine "$@"
