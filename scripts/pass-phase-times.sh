#!/usr/bin/env bash
# The phase times of one real pass of each build, side by side, from the
# stamps of the log's own lines: the Linux mimozabs (offscreen) and then the
# Windows mimozabs.exe under Wine on a virtual display, each alone, each from
# a host folder of its own against the sample site: one day (16 pages), one
# data set, with fast mode on and then off (the bar set per node). The stamps
# are whole seconds. The politeness floor of such a pass is about 14 s (the
# waits between 16 pages) plus the random start wait.
#
#   scripts/pass-phase-times.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR] [RUNS]
#   (defaults build-windows, build and 1; both programs must be built;
#    MIMOZABS_FAST_MODES="True" or "False" runs one mode only)
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=${1:-build-windows}
linux_build=${2:-build}
runs=${3:-1}
# shellcheck source=two-builds-pass.sh
. scripts/two-builds-pass.sh phases

# host FOLDER DATA_DIR: a fresh host folder whose settings name DATA_DIR and
# the fast mode $fast.
host() {
  rm -rf "$1"
  mkdir -p "$1/plugins" "$1/データ" "$1/temp"
  printf '%s\r\n' \
    '[TSetup]' "DataDir_Text=$2" 'NoDLLAfterDays_Text=1' "mimozabs_site_base=http://127.0.0.1:$port" \
    "mimozabs_fast_mode=$fast" \
    '[TSetup.DataList_Items]' 'Count=1' '[DataSet 0]' 'Area BSD=True' |
    iconv -f UTF-8 -t CP932 >"$1/ytk.ini"
}

# seconds FOLDER: the log's four stamps as seconds of the day (start,
# download start, parse end, end), one line.
stamps() {
  iconv -f CP932 -t UTF-8 "$1/ytk.log" | tr -d '\r' | awk '
    function s(t) { split(t, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
    /^--- START ---/ { start = s($5) }
    /ダウンロード開始$/ { download = s($2) }
    /ダウンロード終了$/ { parsed = s($2) }
    /^--- END ---/ { end = s($5) }
    END { print start, download, parsed, end }'
}

# wall_since EPOCHREALTIME: the seconds since then, to a tenth (the program's
# start and end under Wine included).
wall_since() { python3 -c 'import sys, time; print(f"{time.time() - float(sys.argv[1]):.1f}")' "$1"; }

run_linux() {
  host "$work/linux" "$work/linux/データ/"
  cp "$linux_program" "$work/linux/plugins/mimozabs"
  local started=$EPOCHREALTIME
  (cd "$work/linux/plugins" && QT_QPA_PLATFORM=offscreen temp="$work/linux/temp" ./mimozabs)
  echo "$(stamps "$work/linux") $(wall_since "$started")"
}
run_windows() {
  host "$work/windows" "Z:$(printf '%s' "$work/windows/データ/" | tr '/' '\\')"
  cp "$windows_program" "$work/windows/plugins/mimozabs.exe"
  local started=$EPOCHREALTIME
  (cd "$work/windows/plugins" && xvfb-run -a -s "-screen 0 1024x768x24" wine mimozabs.exe) >/dev/null 2>&1
  echo "$(stamps "$work/windows") $(wall_since "$started")"
}

printf '%-8s %-5s %-4s %10s %16s %12s %8s %8s\n' build fast run "to download" "download+parse" "to the end" total wall
for run in $(seq "$runs"); do
  for fast in ${MIMOZABS_FAST_MODES:-True False}; do
    for build in linux windows; do
      read -r start download parsed end wall < <("run_$build")
      printf '%-8s %-5s %-4s %9ss %15ss %11ss %7ss %7ss\n' "$build" "$fast" "$run" $((download - start)) \
        $((parsed - download)) $((end - parsed)) $((end - start)) "$wall"
    done
  done
done
