#!/usr/bin/env bash
# mimozabs.exe under Wine on a virtual X display, worked with real key
# presses (xdotool, through the X server as a keyboard would) and no mouse:
#  - the setup dialog: the grid has the focus at open; Down, Ctrl+Delete
#    answered N, Down, Ctrl+Delete answered Y, Alt+F4: exactly the third pair
#    is gone from tvconvert.csv, so the focus came back after each question;
#  - a pass against a slow sample site: Space on pause, Tab, Esc: the pass
#    stops ("停止ボタン押下" in ytk.log) and the program ends.
# Screenshots (xwd, converted to PNG) in WINDOWS_BUILD_DIR/screenshots.
#   scripts/keyboard-windows.sh [WINDOWS_BUILD_DIR]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
windows_build=${1:-build-windows}
exe=$root/$windows_build/src/ui/win32/mimozabs.exe
shots=$root/$windows_build/screenshots
mkdir -p "$shots"

work=$(mktemp -d /tmp/mimozabs-keyboard-XXXXXX)
xvfb_pid=
site_pid=
# shellcheck source=own-processes.sh
. scripts/own-processes.sh
own_processes_mark keyboard_windows
cleanup() {
  local status=$?
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true
  WINEPREFIX=$work/wine/prefix wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  own_processes_check || status=1
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

# A display of our own.
display=
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

export MIMOZABS_WINE_KEEP_DISPLAY=1
# shellcheck source=wine-env.sh
. scripts/wine-env.sh "$work/wine"
wineserver -p

failed=0
fail() { echo "keyboard: $*" >&2; failed=1; }

# The visible window whose title matches $1, within 60 s.
window_of() {
  local id=
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
keys() {  # keys KEY...: one key at a time, with time for the program between
  for key in "$@"; do
    xdotool key --clearmodifiers "$key"
    sleep 0.4
  done
}
shot() {  # shot NAME: the screen as PNG
  xwd -root -silent -out "$work/$1.xwd" && python3 scripts/xwd-to-png.py "$work/$1.xwd" "$shots/$1.png"
}
ended() {  # ended PID: true once the program has ended, within 30 s
  for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}

host=$work/host
mkdir -p "$host/plugins"
cp "$exe" "$host/plugins/"
to_sjis() { iconv -f UTF-8 -t CP932; }

echo "-- the setup dialog by keyboard"
printf '%s\r\n' '"元のTV局名","新しいTV局名",' '"ＢＳ日テレ","BS日テレ",' '"ＢＳ朝日","BS朝日",' \
  '"ＷＯＷＯＷ","WOWOW",' | to_sjis >"$host/tvconvert.csv"
printf '%s\r\n' '[TSetup]' 'mimozabs_site_base=https://tvmimoza.example' | to_sjis >"$host/ytk.ini"
(cd "$host/plugins" && exec wine mimozabs.exe /c) >"$work/setup.out" 2>&1 &
program=$!
if dialog=$(window_of 'TVミモザプラグイン\(BS\)設定'); then
  sleep 1
  xdotool windowfocus "$dialog" 2>/dev/null || true
  sleep 0.3
  shot setup-keyboard-open
  keys Down ctrl+Delete
  shot setup-keyboard-question
  keys n Down ctrl+Delete y
  keys alt+F4
  ended "$program" || fail "the setup dialog did not close"
  expected=$(printf '%s\r\n' '"元のTV局名","新しいTV局名",' '"ＢＳ日テレ","BS日テレ",' '"ＢＳ朝日","BS朝日",' | to_sjis | od -c)
  if [ "$(od -c <"$host/tvconvert.csv")" != "$expected" ]; then
    fail "tvconvert.csv after the keys:"
    iconv -f CP932 -t UTF-8 <"$host/tvconvert.csv" >&2 || true
  else
    echo "setup dialog: Down, Ctrl+Delete N, Down, Ctrl+Delete Y, Alt+F4 deleted the third pair"
  fi
else
  fail "the setup dialog did not show"
fi
kill "$program" 2>/dev/null || true

echo "-- a pass by keyboard: Space (pause), Tab, Esc"
python3 tests/site/site.py serve --mode slow --delay 4 >"$work/site.out" 2>"$work/site.err" &
site_pid=$!
for _ in $(seq 200); do grep -q '^PORT ' "$work/site.out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/^PORT //p' "$work/site.out")
mkdir -p "$host/data"
data_dir="Z:$(printf '%s' "$host/data/" | tr '/' '\\')"
printf '%s\r\n' '[TSetup]' "DataDir_Text=$data_dir" 'NoDLLAfterDays_Text=1' "mimozabs_site_base=http://127.0.0.1:$port" \
  '[TSetup.DataList_Items]' 'Count=1' '[DataSet 0]' 'Area BSD=True' | to_sjis >"$host/ytk.ini"
(cd "$host/plugins" && exec wine mimozabs.exe) >"$work/pass.out" 2>&1 &
program=$!
if window=$(window_of '番組データダウンロード中'); then
  sleep 1.5
  xdotool windowfocus "$window" 2>/dev/null || true
  sleep 0.3
  keys space
  shot pass-keyboard-paused
  keys Tab Escape
  ended "$program" || fail "the pass did not end after Esc"
  log=$(iconv -f CP932 -t UTF-8 <"$host/ytk.log" 2>/dev/null || true)
  if ! grep -q '停止ボタン押下' <<<"$log"; then
    fail "no stop line in ytk.log:"
    printf '%s\n' "$log" | tail -n 5 >&2
  else
    echo "pass: Space, Tab, Esc stopped it (停止ボタン押下 in ytk.log)"
  fi
else
  fail "the progress window did not show"
fi
kill "$program" 2>/dev/null || true

[ "$failed" -eq 0 ] || { echo "the keyboard tests failed" >&2; exit 1; }
echo "keyboard: 2 passed, 0 failed"
