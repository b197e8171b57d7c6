#!/usr/bin/env bash
# One real pass of each program against the sample site, side by side: the
# Linux mimozabs (offscreen) and the Windows mimozabs.exe under Wine on a
# virtual display, each from the plug-in folder of its own host folder with
# its own form of ytk.ini (DataDir_Text "/.../データ/" and "Z:\...\データ\").
# Then the host files of the two are compared byte for byte: the data file,
# the station files, the XMLTV file and the kept chart pages, and the log with
# its times taken out.
#
#   scripts/compare-windows-pass.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR]
#   (defaults build-windows and build; both programs must be built)
set -euo pipefail
cd "$(dirname "$0")/.."
windows_build=${1:-build-windows}
linux_build=${2:-build}
# shellcheck source=two-builds-pass.sh
. scripts/two-builds-pass.sh compare

# host FOLDER DATA_DIR: a host folder whose settings name DATA_DIR (UTF-8).
host() {
  mkdir -p "$1/plugins" "$1/データ" "$1/temp"
  printf '%s\r\n' \
    '[TSetup]' "DataDir_Text=$2" 'NoDLLAfterDays_Text=1' "mimozabs_site_base=http://127.0.0.1:$port" \
    'mimozabs_xmltv_file=../guide.xml' '[TSetup.DataList_Items]' 'Count=1' \
    '[DataSet 0]' 'Area BSD=True' | iconv -f UTF-8 -t CP932 >"$1/ytk.ini"
  printf 'old line\r\n' >"$1/tvdata0.csv"
}
linux=$work/linux
windows=$work/windows
host "$linux" "$linux/データ/"
host "$windows" "Z:$(printf '%s' "$windows/データ/" | tr '/' '\\')"
cp "$linux_program" "$linux/plugins/mimozabs"
cp "$windows_program" "$windows/plugins/mimozabs.exe"

# Both passes at once: the site answers each on its own thread.
(cd "$linux/plugins" && QT_QPA_PLATFORM=offscreen temp="$linux/temp" ./mimozabs) &
linux_pid=$!
(cd "$windows/plugins" && xvfb-run -a -s "-screen 0 1024x768x24" wine mimozabs.exe) >/dev/null 2>&1 &
windows_pid=$!
wait "$linux_pid"
wait "$windows_pid"

failed=0
same() {  # same NAME: the file NAME of both host folders, byte for byte
  if ! cmp -s "$linux/$1" "$windows/$1"; then
    echo "compare-windows-pass: $1 differs" >&2
    cmp "$linux/$1" "$windows/$1" >&2 || true
    failed=1
  fi
}
for file in tvdata0.csv tvconvert.csv tvconvert.old tvchdata.csv tvchdata.old guide.xml; do same "$file"; done
pages=0
for page in "$linux"/データ/Cache/BSD/*.html; do
  same "データ/Cache/BSD/$(basename "$page")"
  pages=$((pages + 1))
done
if [ "$(cd "$windows/データ/Cache/BSD" && ls)" != "$(cd "$linux/データ/Cache/BSD" && ls)" ]; then
  echo "compare-windows-pass: the kept pages differ in their names" >&2
  failed=1
fi
# The log, with the times of its lines taken out.
untimed() { sed -E 's/[0-9]{4}-[0-9]{2}-[0-9]{2}[ \t][0-9]{2}:[0-9]{2}:[0-9]{2}/TIME/g' "$1/ytk.log"; }
if ! cmp -s <(untimed "$linux") <(untimed "$windows"); then
  echo "compare-windows-pass: the logs differ beyond their times" >&2
  diff <(untimed "$linux" | iconv -f CP932 -t UTF-8) <(untimed "$windows" | iconv -f CP932 -t UTF-8) >&2 || true
  failed=1
fi
rows=$(($(wc -l <"$linux/tvdata0.csv") - 1))
[ "$rows" -gt 100 ] || { echo "compare-windows-pass: only $rows rows reached the Linux data file" >&2; failed=1; }
[ "$failed" -eq 0 ] || exit 1
echo "mimozabs.exe and mimozabs: $rows rows, $pages kept pages, station files, XMLTV file and log the same"
