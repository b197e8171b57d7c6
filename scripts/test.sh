#!/usr/bin/env bash
# Builds and runs every test: first under AddressSanitizer and
# UndefinedBehaviorSanitizer with a short run of each fuzz target, then the
# normal build with warnings as errors, the Windows build's tests under Wine
# and the normal build's tests.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

echo "== layers"
scripts/check-layers.py

jobs=${MIMOZABS_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "== build and test (address and undefined-behaviour sanitizers)"
CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMIMOZABS_SANITIZE=ON -DMIMOZABS_FUZZ=ON -DMIMOZABS_BENCH=OFF -DMIMOZABS_WERROR=ON >/dev/null
cmake --build build-san -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-san && ctest --output-on-failure -j "$jobs" --timeout 900 -LE nosan)

# Side by side, as many at once as there are jobs: each target still gets
# its seconds of a core to itself. Each run's output is kept apart and shown
# in the targets' order; a target that fails or finds a fault fails the run.
echo "== fuzz targets, a short run each, side by side"
fuzz_seconds=${MIMOZABS_FUZZ_SECONDS:-20}
fuzz_work=$(mktemp -d)
fuzz_names=()
declare -A fuzz_name_of fuzz_status
fuzz_wait_one() {  # waits for one run to end and keeps its status
  local pid status=0
  wait -n -p pid || status=$?
  fuzz_status[${fuzz_name_of[$pid]}]=$status
}
for target in build-san/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  mkdir -p "$fuzz_work/$name"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$fuzz_work/$name"/
  [ "$(jobs -rp | wc -l)" -lt "$jobs" ] || fuzz_wait_one
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 "$fuzz_work/$name" \
    >"$fuzz_work/$name.out" 2>&1 &
  fuzz_name_of[$!]=$name
  fuzz_names+=("$name")
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do fuzz_wait_one; done
fuzz_failed=0
for name in "${fuzz_names[@]}"; do
  echo "-- $name (${fuzz_seconds}s)"
  if [ "${fuzz_status[$name]:-1}" -eq 0 ]; then
    tail -n 2 "$fuzz_work/$name.out"
  else
    echo "$name failed (status ${fuzz_status[$name]:-unknown}):"
    tail -n 40 "$fuzz_work/$name.out"
    fuzz_failed=1
  fi
done
rm -rf "$fuzz_work"
[ "$fuzz_failed" -eq 0 ] || { echo "a fuzz target failed" >&2; exit 1; }

# The steps that run on a helper thread while the window stays alive, under
# the thread sanitizer.
echo "== threaded steps (thread sanitizer)"
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIMOZABS_UI=OFF \
  -DMIMOZABS_BENCH=OFF -DMIMOZABS_WERROR=ON -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target test_platform test_app test_parse test_fetch
TSAN_OPTIONS=halt_on_error=1 build-tsan/test_platform --gtest_filter='CallWhilePumping*:RunHelperWhilePumping*' --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1 build-tsan/test_app --gtest_filter='PassRunTest.*:PassXmltvTest.*' --gtest_brief=1
# The downloader's request on its helper thread (libcurl), cancelled at the time limit.
TSAN_OPTIONS=halt_on_error=1 build-tsan/test_fetch --gtest_filter='Downloader*' --gtest_brief=1
TSAN_OPTIONS=halt_on_error=1 build-tsan/test_parse \
  --gtest_filter='BatchPipeline*:*LargePageTest*:*ConvertedPageTest*' --gtest_brief=1

# The README's first command as a new user runs it.
echo "== the demo from a fresh clone"
scripts/check-demo.sh

echo "== build (release, warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIMOZABS_WERROR=ON >/dev/null
cmake --build build -j "$jobs"

# The Windows build, cross-compiled with MinGW-w64; its test programs and its
# mimozabs-inspect (compared with the Linux one just built) run under Wine.
echo "== Windows build (MinGW-w64) and its tests under Wine"
windows_started=$(date +%s)
scripts/test-windows.sh build-windows build
echo "Windows stage: $(( $(date +%s) - windows_started )) s"

# The release run comes last, so that its ctest summary closes the output.
echo "== test (release)"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)

