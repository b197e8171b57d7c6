#!/usr/bin/env bash
# The demo with the Windows program (scripts/demo.sh --windows): cross-builds
# mimozabs.exe, starts the sample site, lays out a host folder with a
# Windows-form ytk.ini (DataDir_Text "Z:\...\データ\"), runs one pass of
# plugins\mimozabs.exe under Wine, on the display when there is one and on a
# virtual one (xvfb-run) otherwise, and shows what reached the host's data
# file and log.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

echo "== build (MinGW-w64)"
scripts/build-windows.sh build-windows >/dev/null

host="$root/out/demo-host-windows"
rm -rf "$host"
mkdir -p "$host/plugins" "$host/データ"
cmake --install build-windows --prefix "$host" >/dev/null

echo "== sample site"
site_out=$(mktemp)
site_pid=
wine_root=$(mktemp -d /tmp/mimozabs-demo-wine-XXXXXX)
cleanup() {
  kill "$site_pid" 2>/dev/null || true
  WINEPREFIX=$wine_root/prefix wineserver -k >/dev/null 2>&1 || true
  rm -rf "$site_out" "$site_out.err" "$wine_root"
}
trap cleanup EXIT
# shellcheck source=sample-site.sh
. scripts/sample-site.sh
start_sample_site "$site_out"
port=$site_port
echo "listening on 127.0.0.1:$port"

# The host folder as Windows under Wine sees it: drive Z: is "/".
data_dir="Z:$(printf '%s' "$host/データ/" | tr '/' '\\')"
printf '%s\r\n' \
  '[TSetup]' "DataDir_Text=$data_dir" 'NoDLLAfterDays_Text=1' "mimozabs_site_base=http://127.0.0.1:$port" \
  '[TSetup.DataList_Items]' 'Count=1' \
  '[DataSet 0]' 'Area BSD=True' | iconv -f UTF-8 -t CP932 >"$host/ytk.ini"

echo "== one pass of plugins\\mimozabs.exe under Wine"
export MIMOZABS_WINE_KEEP_DISPLAY=1
# shellcheck source=wine-env.sh
. scripts/wine-env.sh "$wine_root"
if [ -n "${DISPLAY:-}" ]; then
  (cd "$host/plugins" && wine mimozabs.exe)
else
  # Wine's helper processes end before the virtual display does, so that
  # they do not report its end as a broken X connection.
  xvfb-run -a -s "-screen 0 1024x768x24" \
    bash -c 'cd "$1" && wine mimozabs.exe; status=$?; wineserver -k >/dev/null 2>&1; exit $status' \
    run "$host/plugins"
fi

scripts/demo-report.sh "$host"
