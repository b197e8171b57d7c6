#!/usr/bin/env bash
# Runs one real pass of the plug-in against the bundled sample listings site:
# builds, starts the site, lays out a host folder with settings for one data
# set that takes BS and a day count of 1, runs mimozabs (in a window when a
# display is there, offscreen otherwise), and shows what reached the host's
# data file and log, and the XMLTV file of the pass with XMLTV's validator on it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# --windows: the same demo with the Windows program under Wine.
if [ "${1:-}" = "--windows" ]; then exec scripts/demo-windows.sh; fi

scripts/install-deps.sh

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIMOZABS_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)" --target mimozabs mimozabs-inspect

host="$root/out/demo-host"
rm -rf "$host"
mkdir -p "$host/plugins" "$host/temp"
# The host starts its plug-ins from a sub-folder of its own folder; a copy,
# not a link, so that the program's folder is that sub-folder.
cp build/src/ui/qt/mimozabs "$host/plugins/mimozabs"

echo "== sample site"
site_out=$(mktemp)
site_pid=
trap 'kill $site_pid 2>/dev/null || true; rm -f "$site_out" "$site_out.err"' EXIT
# shellcheck source=sample-site.sh
. scripts/sample-site.sh
start_sample_site "$site_out"
port=$site_port
echo "listening on 127.0.0.1:$port"

printf '%s\r\n' \
  '[TSetup]' 'NoDLLAfterDays_Text=1' "mimozabs_site_base=http://127.0.0.1:$port" \
  'mimozabs_xmltv_file=../guide.xml' \
  '[TSetup.DataList_Items]' 'Count=1' \
  '[DataSet 0]' 'Area BSD=True' >"$host/ytk.ini"

echo "== one pass (16 chart pages a day, about 25 s a day with the polite spacing)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
temp="$host/temp" "$host/plugins/mimozabs"

scripts/demo-report.sh "$host" "$host/guide.xml"
