#!/usr/bin/env bash
# Builds the benchmarks and runs each of them, three repetitions with the
# median reported, writing one text file per benchmark to out/bench/.
# Run it on an idle machine: the figures are wall times.
#   bench/run.sh                 every benchmark
#   bench/run.sh bench_pass      only the named ones
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIMOZABS_WERROR=ON >/dev/null
cmake --build build -j "$(nproc)"
mkdir -p out/bench
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(bench_convert bench_convert_tokenize bench_tokenizer bench_text_rules bench_row_rules
                                 bench_store bench_page bench_reader bench_pass bench_xmltv)
for name in "${names[@]}"; do
  echo "== $name"
  # Only grep's finding no line is forgiven; a benchmark that fails fails the run.
  build/bench/"$name" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    | tee out/bench/"$name".txt | { grep -E '_median|^BM_[A-Za-z]+/?[^ ]* ' || true; }
done
