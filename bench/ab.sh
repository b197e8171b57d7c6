#!/usr/bin/env bash
# Two builds of one benchmark program side by side: OLD and NEW run in turn,
# ROUNDS times (one repetition each, pinned to one core), and the median
# and the best time of each benchmark with the ratio new / old. Alternating
# keeps a loaded machine from favouring either build.
#   bench/ab.sh OLD/bench/bench_convert NEW/bench/bench_convert [FILTER] [ROUNDS] [CORE]
set -euo pipefail
old=$1
new=$2
filter=${3:-.}
rounds=${4:-30}
core=${5:-0}
results=$(mktemp)
trap 'rm -f "$results"' EXIT
for round in $(seq 1 "$rounds"); do
  for which in old new; do
    program=$old
    [ "$which" = new ] && program=$new
    taskset -c "$core" "$program" --benchmark_filter="$filter" --benchmark_min_time=0.2 \
      --benchmark_format=csv 2>/dev/null | grep '^"BM_' | sed "s/^/$which,/" >>"$results"
  done
done
python3 - "$results" <<'PY'
import collections, csv, statistics, sys
times = collections.defaultdict(list)
for row in csv.reader(open(sys.argv[1])):
    times[(row[1], row[0])].append(float(row[3]))
print(f"{'benchmark':40s} {'old median':>11s} {'new median':>11s} {'ratio':>6s} {'old best':>9s} {'new best':>9s}")
for name in sorted({name for name, _ in times}):
    old, new = times[(name, "old")], times[(name, "new")]
    print(f"{name:40s} {statistics.median(old):11.1f} {statistics.median(new):11.1f} "
          f"{statistics.median(new) / statistics.median(old):6.3f} {min(old):9.1f} {min(new):9.1f}")
PY
