#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds with scripts/build-windows.sh,
# runs every Windows test program under Wine (in parallel, in one private
# prefix) and prints their totals, then checks that the Windows
# mimozabs-inspect gives byte for byte what the Linux one gives.
#
#   scripts/test-windows.sh [WINDOWS_BUILD_DIR] [LINUX_BUILD_DIR]
#   (defaults build-windows and build; the Linux tool must be built)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
windows_build=${1:-build-windows}
linux_build=${2:-build}

scripts/build-windows.sh "$windows_build"

work=$(mktemp -d /tmp/mimozabs-windows-tests-XXXXXX)
# Every process the stage starts is marked; none may outlive it.
# shellcheck source=own-processes.sh
. scripts/own-processes.sh
own_processes_mark test_windows
cleanup() {
  local status=$?
  stop_sites 2>/dev/null || true
  mimozabs_wine_stop 2>/dev/null || true
  own_processes_check || status=1
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
# shellcheck source=wine-env.sh
. scripts/wine-env.sh "$work/wine"
# One wine server for every program of the stage.
wineserver -p

# A test program under Wine cannot start the sample site (a Linux program)
# itself: each program gets a site of its own, started here, its port in
# MIMOZABS_SITE_PORT. Test folders go below MIMOZABS_TEST_ROOT, given as a
# Windows path on Wine's drive Z: (the root of the Linux file system).
site_pids=()
# shellcheck source=sample-site.sh
. scripts/sample-site.sh
start_site() {  # start_site NAME: a new site, its port in site_port
  start_sample_site "$work/$1.site"
  site_pids+=("$site_pid")
}
stop_sites() {
  for pid in "${site_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${site_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  site_pids=()
}
mkdir -p "$work/folders"
test_root="Z:$(printf '%s' "$work/folders" | tr / '\\')"

# One https site for the programs that test the HTTP client over TLS: a test
# CA made here (tests/site/make_certs.sh) and trusted in this stage's private
# prefix alone (trust_test_ca.exe); the site's port in MIMOZABS_TLS_SITE_PORT,
# its plain twin, which takes the control requests, in
# MIMOZABS_TLS_SITE_PLAIN_PORT.
tests/site/make_certs.sh "$work/certs"
wine "$windows_build/trust_test_ca.exe" "Z:$(printf '%s' "$work/certs/ca.pem" | tr / '\\')"
python3 tests/site/site.py serve --tls-cert "$work/certs/good.pem" --tls-key "$work/certs/site.key" \
  >"$work/tls.site" 2>"$work/tls.site.err" &
site_pids+=($!)
tries=0
until grep -q '^PLAIN_PORT ' "$work/tls.site" 2>/dev/null; do
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || { echo "the https sample site did not start: $(cat "$work/tls.site.err")" >&2; exit 1; }
  sleep 0.05
done
MIMOZABS_TLS_SITE_PORT=$(sed -n 's/^PORT //p' "$work/tls.site")
MIMOZABS_TLS_SITE_PLAIN_PORT=$(sed -n 's/^PLAIN_PORT //p' "$work/tls.site")
export MIMOZABS_TLS_SITE_PORT MIMOZABS_TLS_SITE_PLAIN_PORT

echo "-- test programs under Wine"
failed=0
pids=()
programs=()
for program in "$windows_build"/test_*.exe; do
  name=$(basename "$program" .exe)
  programs+=("$name")
  start_site "$name"
  MIMOZABS_SITE_PORT=$site_port MIMOZABS_TEST_ROOT=$test_root \
    wine "$program" --gtest_brief=1 >"$work/$name.out" 2>&1 &
  pids+=($!)
done
for i in "${!programs[@]}"; do
  name=${programs[$i]}
  if wait "${pids[$i]}"; then status=ok; else status=FAILED; failed=1; fi
  totals=$(grep -E '^\[  (PASSED|FAILED|SKIPPED) +\]' "$work/$name.out" | tr -s ' ' | tr '\n' ' ')
  echo "$name.exe: $status ${totals}"
  if [ "$status" != ok ]; then grep -v '^Running main' "$work/$name.out" | tail -n 40; fi
done

stop_sites

echo "-- the windows and mimozabs.exe under Wine on a virtual display"
# The window tests, then the program as the host starts it, with a real pass
# against the sample site; screenshots in $windows_build/screenshots.
start_site ui_win32
for program in test_ui_win32 test_ui_win32_program; do
  if MIMOZABS_SITE_BASE=http://127.0.0.1:$site_port MIMOZABS_XWD=$(command -v xwd) \
     MIMOZABS_SCREENSHOT_DIR=$root/$windows_build/screenshots \
     xvfb-run -a -s "-screen 0 1024x768x24" wine "$windows_build/src/ui/win32/$program.exe" --gtest_brief=1 \
       >"$work/$program.out" 2>&1; then
    status=ok
  else
    status=FAILED
    failed=1
  fi
  totals=$(grep -E '^\[  (PASSED|FAILED|SKIPPED) +\]' "$work/$program.out" | tr -s ' ' | tr '\n' ' ')
  echo "$program.exe: $status ${totals}"
  if [ "$status" != ok ]; then tail -n 40 "$work/$program.out"; fi
done
stop_sites

echo "-- mimozabs.exe by keyboard alone (xdotool on a virtual display)"
scripts/keyboard-windows.sh "$windows_build" || failed=1

echo "-- the package: everything inside plugins/; its read-me UTF-8 with a BOM, CR LF line ends"
zip_file=$(ls "$windows_build"/mimozabs-*-win32.zip)
outside=$(unzip -Z1 "$zip_file" | grep -v '^plugins/' || true)
if [ -n "$outside" ]; then
  echo "$(basename "$zip_file") holds files outside plugins/, where they would meet the host's own: $outside" >&2
  failed=1
fi
readme=$(mktemp)
unzip -p "$zip_file" plugins/mimozabs-README.txt >"$readme"
if [ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" != efbbbf ] || grep -q $'[^\r]$' "$readme" ||
   ! iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null; then
  echo "plugins/mimozabs-README.txt of the package is not UTF-8 with a BOM and CR LF" >&2
  failed=1
else
  echo "plugins/mimozabs-README.txt: $(wc -l <"$readme") lines, UTF-8 with a BOM, CR LF"
fi
rm -f "$readme"

echo "-- a whole pass: the host files of both builds"
# The same pass test in both builds (sample site, fixed clock); what each
# left in its host folder must be the same bytes.
mkdir -p "$work/pass-linux" "$work/pass-windows"
MIMOZABS_PASS_COPY=$work/pass-linux "$linux_build/test_app" \
  --gtest_filter='PassRunTest.APassFetchesADay*' --gtest_brief=1 >"$work/pass-linux.out" 2>&1 || failed=1
start_site pass
MIMOZABS_SITE_PORT=$site_port MIMOZABS_TEST_ROOT=$test_root \
  MIMOZABS_PASS_COPY="Z:$(printf '%s' "$work/pass-windows" | tr / '\\')" \
  wine "$windows_build/test_app.exe" --gtest_filter='PassRunTest.APassFetchesADay*' --gtest_brief=1 \
  >"$work/pass-windows.out" 2>&1 || failed=1
stop_sites
if [ -z "$(ls "$work/pass-linux")" ] || ! diff -r "$work/pass-linux" "$work/pass-windows" >/dev/null; then
  echo "the passes of the two builds left different host files" >&2
  # Into a file first: head ending a writer early would be a failure under pipefail.
  diff -r "$work/pass-linux" "$work/pass-windows" >"$work/pass.diff" || true
  head -n 10 "$work/pass.diff" >&2
  failed=1
else
  echo "a whole pass: $(ls "$work/pass-windows" | wc -l) host files, $(cat "$work"/pass-windows/* | wc -c)" \
    "bytes, the same on both builds"
fi

echo "-- mimozabs.exe and the Linux mimozabs: one pass each, the host files compared"
scripts/compare-windows-pass.sh "$windows_build" "$linux_build" || failed=1

echo "-- both programs on the networks users have: https, certificates, proxy, slow links, compression"
# Two to three minutes: every case at once on Linux, the Windows cases in
# three prefixes of their own (the two slow ones, 30 s for a page, in one).
scripts/network-passes.sh "$windows_build" "$linux_build" || failed=1

echo "-- mimozabs-inspect.exe against the Linux tool"
linux_tool=$linux_build/tools/inspect/mimozabs-inspect
windows_tool=$windows_build/tools/inspect/mimozabs-inspect.exe
compare() {  # compare LABEL ARGS...: both tools' standard output, byte for byte, and status
  local label=$1 linux_status=0 windows_status=0
  shift
  "$linux_tool" "$@" >"$work/linux.out" 2>/dev/null || linux_status=$?
  wine "$windows_tool" "$@" >"$work/windows.out" 2>"$work/windows.err" || windows_status=$?
  if [ "$linux_status" -ne "$windows_status" ]; then
    echo "mimozabs-inspect $label: status $windows_status on Windows, $linux_status on Linux" >&2
    head -n 5 "$work/windows.err" >&2
    return 1
  fi
  if ! cmp -s "$work/linux.out" "$work/windows.out"; then
    echo "mimozabs-inspect $label: the Windows output differs" >&2
    head -n 5 "$work/windows.err" >&2
    diff <(od -c "$work/linux.out") <(od -c "$work/windows.out") >"$work/od.diff" || true
    head -n 20 "$work/od.diff" >&2
    return 1
  fi
}
python3 tests/site/site.py cache --out "$work/pages" --day 2026-12-22 --days 8 >/dev/null
pages=0
for page in "$work"/pages/*.html; do
  compare "page $(basename "$page")" page "$page" --utf8 --now "2026-12-22 10:00:00" || failed=1
  pages=$((pages + 1))
done
compare settings settings "$root/tests/platform/data/settings/ytk.ini" || failed=1
compare version version "$root/tests/platform/data/version/version_fixture.dll" || failed=1
compare "pass" pass "$work/pages" --utf8 --now "2026-12-22 10:00:00" || failed=1
compare "xmltv" xmltv "$work/pages" --now "2026-12-22 10:00:00" || failed=1
# The landmark check on every page, and on pages of every layout change the
# sample site makes.
compare "check" check "$work"/pages/*.html || failed=1
mkdir -p "$work/relaid"
for layout in $(python3 -c 'import sys; sys.path.insert(0, "tests/site"); import chart; print(*sorted(chart.LAYOUT_CHANGES))'); do
  python3 tests/site/site.py page --panel 2 --day 2026-12-23 --hour 17 --mode layout --layout "$layout" \
    >"$work/relaid/$layout.html"
done
compare "check, pages of another layout" check "$work"/relaid/*.html || failed=1
echo "mimozabs-inspect.exe: $pages pages, settings, version, pass, xmltv and check compared"
[ "$failed" -eq 0 ] || { echo "the Windows stage failed" >&2; exit 1; }
ls -l "$windows_build"/tools/inspect/mimozabs-inspect.exe "$windows_build"/test_*.exe \
  "$windows_build"/src/ui/win32/*.exe | awk '{print $5, $NF}'
