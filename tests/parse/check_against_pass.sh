#!/bin/sh
# mimozabs-inspect check against the pass on the same pages: for every page
# form of the sample site (its layout variants and the unchanged page),
# check exits 1 exactly when a pass over that page alone writes an error line
# about the page's reading, and 0 when the pass writes none; and every page
# of the unchanged site judges "ok".
#   check_against_pass.sh TOOL PYTHON SITE_SCRIPT WORK_FOLDER
set -eu
tool=$1
python=$2
site=$3
work=$4
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "check against pass: $*" >&2
  exit 1
}

variants=$("$python" -c "import sys; sys.path.insert(0, '$(dirname "$site")'); import chart; print(' '.join(sorted(chart.LAYOUT_CHANGES)))")
for variant in ok $variants; do
  dir="$work/$variant"
  mkdir -p "$dir"
  if [ "$variant" = ok ]; then
    "$python" "$site" page --panel 1 --day 2024-01-05 --hour 11 >"$dir/mimozabs1010511.html"
  else
    "$python" "$site" page --panel 1 --day 2024-01-05 --hour 11 --mode layout --layout "$variant" \
      >"$dir/mimozabs1010511.html"
  fi
  status=0
  "$tool" check "$dir/mimozabs1010511.html" >"$dir/check.out" 2>&1 || status=$?
  "$tool" pass "$dir" --now "2024-01-05 10:00:00" >"$dir/pass.out" 2>"$dir/pass.err" || fail "$variant: the pass failed"
  told=0
  if grep -q '読み取れません' "$dir/pass.err"; then told=1; fi
  case "$status$told" in
    00 | 11) ;;
    *) fail "$variant: check exits $status, the pass $( [ $told = 1 ] && echo tells || echo does not tell): $(grep verdict "$dir/check.out")" ;;
  esac
done
# Every page of two days of the site, of two seeds, judges "ok".
for seed in 5 7; do
  "$python" "$site" cache --out "$work/cache$seed" --day 2026-12-22 --days 2 --seed $seed >/dev/null
  "$tool" check "$work/cache$seed"/*.html >"$work/cache$seed.out" 2>&1 || fail "seed $seed: check exits 1"
  [ "$(grep -c '^  verdict: ok$' "$work/cache$seed.out")" -eq 32 ] || fail "seed $seed: not every page ok"
done
echo "check against pass: ok"
