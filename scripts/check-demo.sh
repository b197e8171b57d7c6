#!/usr/bin/env bash
# Runs scripts/demo.sh as a new user would: in a fresh clone of the committed
# HEAD, so that a file that was never committed shows, with nothing built yet.
# Checks that the demo ends with status 0 and shows what a pass leaves: the
# log from its start line to its end line, the programme rows and the
# station files, and none of Qt's harmless noise.
set -euo pipefail
cd "$(dirname "$0")/.."

commit=$(git rev-parse HEAD)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-checkout . "$work/mimozabs"
git -C "$work/mimozabs" checkout --quiet "$commit"

out="$work/demo.out"
started=$(date +%s)
status=0
"$work/mimozabs/scripts/demo.sh" >"$out" 2>&1 || status=$?
seconds=$(($(date +%s) - started))

fail() {
  echo "demo: $*; its output:" >&2
  sed 's/^/  | /' "$out" >&2
  exit 1
}
[ "$status" -eq 0 ] || fail "ended with status $status"

# The log's lines: what the demo prints between its log and rows headings.
log=$(sed -n '/^== the plug-in.s lines in /,/^== .*programme rows/p' "$out" | sed '1d;$d')
first=$(printf '%s\n' "$log" | sed -n '1p')
last=$(printf '%s\n' "$log" | sed -n '$p')
[[ $first == "--- START ---"* ]] || fail "the log does not begin with its start line"
[[ $last == "--- END ---"* ]] || fail "the log does not end with its end line"
for text in 'TVミモザ(BS)プラグイン' 'ダウンロード開始' 'ダウンロード終了'; do
  grep -qF -- "$text" <<<"$log" || fail "no log line with $text"
done
if grep -qF '(C.ERROR)' <<<"$log"; then fail "the log has an error line"; fi

rows_line=$(grep -E '^== .*/tvdata0\.csv: [0-9]+ programme rows' "$out" || true)
rows=$(sed -E 's/.*: ([0-9]+) programme rows.*/\1/' <<<"$rows_line")
[ -n "$rows" ] && [ "$rows" -gt 0 ] || fail "no programme rows reported"
shown=$(sed -n '/^== .*programme rows/,/^== station files/p' "$out" | sed '1d;$d')
grep -q '^"開始時間","チャンネル",' <<<"$shown" || fail "the rows lack the header line"
shown_rows=$(grep -cE '^"[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}","' <<<"$shown" || true)
[ "$shown_rows" -eq $((rows < 10 ? rows : 10)) ] || fail "$shown_rows rows shown instead of ten"

stations=$(grep -E '^tvconvert\.csv: [0-9]+ conversion pairs; tvchdata\.csv: [1-9][0-9]* stations$' "$out" || true)
[ -n "$stations" ] || fail "no station files' line"
for noise in 'does not support setting window masks' 'XDG_RUNTIME_DIR not set'; do
  if grep -qF "$noise" "$out"; then fail "Qt's noise shows: $noise"; fi
done

echo "demo from a fresh clone of ${commit:0:10}: status 0 after ${seconds} s"
echo "  log: $(printf '%s\n' "$log" | wc -l) lines, from \"$first\" to \"$last\""
echo "  tvdata0.csv: $rows programme rows; the header and the first $shown_rows shown"
echo "  $stations"
