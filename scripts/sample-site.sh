# Sourced by the scripts that run passes against the sample listings site.
#   start_sample_site OUT: starts tests/site/site.py in the background, its
#   output in OUT (errors in OUT.err); sets site_pid and site_port, or says why
#   and returns 1 when the site does not come up within 10 s.
start_sample_site() {
  local out=$1 tries=0
  python3 tests/site/site.py serve >"$out" 2>"$out.err" &
  site_pid=$!
  until grep -q '^PORT ' "$out" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
      echo "the sample site did not start: $(cat "$out.err")" >&2
      return 1
    fi
    sleep 0.05
  done
  site_port=$(sed -n 's/^PORT //p' "$out")
}
