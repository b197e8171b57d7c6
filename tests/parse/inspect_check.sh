#!/bin/sh
# mimozabs-inspect check as a maintainer runs it, on the stored sample pages
# and on one with a landmark moved: the report, the verdict and the status.
#   inspect_check.sh TOOL PAGES_FOLDER EXPECTED_REPORT WORK_FOLDER
set -eu
tool=$1
pages=$2
expected=$3
work=$4
mkdir -p "$work"
cd "$pages"

fail() {
  echo "inspect check: $*" >&2
  exit 1
}
run() {  # run OUT ARGS...: the tool's status
  out=$1
  shift
  status=0
  "$tool" check "$@" >"$out" 2>"$out.err" || status=$?
  echo "$status"
}

# The stored pages: every landmark, "ok", status 0 (the README shows this report).
[ "$(run "$work/pages.out" mimozabs1010517.html mimozabs2123123.html)" -eq 0 ] || fail "status of good pages"
diff -u "$expected" "$work/pages.out" || fail "the report differs"

# The chart's start renamed: the verdict names it, the page gives too few rows: 1.
sed 's/class="topcolumn"/class="chart-grid"/' mimozabs1010517.html >"$work/moved.html"
[ "$(run "$work/moved.out" "$work/moved.html")" -eq 1 ] || fail "status of a moved landmark"
grep -qx '  verdict: no chart start' "$work/moved.out" || fail "verdict of a moved landmark"
# With a good page before it: still 1, both reported.
[ "$(run "$work/mixed.out" mimozabs2123123.html "$work/moved.html")" -eq 1 ] || fail "status of a mixed run"
[ "$(grep -c '^  verdict: ' "$work/mixed.out")" -eq 2 ] || fail "pages of a mixed run"

# A page cut short: said so, status 1; a whole page gets no such line.
head -c 30000 mimozabs1010517.html >"$work/cut.html"
[ "$(run "$work/cut.out" "$work/cut.html")" -eq 1 ] || fail "status of a cut page"
grep -q '^  document: cut' "$work/cut.out" || fail "a cut page is not reported as cut"
! grep -q '^  document: cut' "$work/pages.out" || fail "a whole page reported as cut"

# No page, an option, a missing file: 2 (the other pages are still checked).
[ "$(run "$work/none.out")" -eq 2 ] || fail "status without a page"
[ "$(run "$work/option.out" --utf8 mimozabs1010517.html)" -eq 2 ] || fail "status of an option"
[ "$(run "$work/missing.out" "$work/no-such-page.html" "$work/moved.html")" -eq 2 ] || fail "status of a missing file"
grep -q 'no-such-page.html: no such file' "$work/missing.out.err" || fail "message of a missing file"
grep -qx '  verdict: no chart start' "$work/missing.out" || fail "the page after a missing one"
echo "inspect check: ok"
