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

echo "== fuzz targets, a short run each"
fuzz_seconds=${MIMOZABS_FUZZ_SECONDS:-20}
for target in build-san/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$root/fuzz/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "-- $name (${fuzz_seconds}s)"
  "$target" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 -timeout=10 "$work" 2>&1 | tail -n 2
  rm -rf "$work"
done

# The steps that run on a helper thread while the window stays alive, under
# the thread sanitizer.
echo "== threaded steps (thread sanitizer)"
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIMOZABS_UI=OFF \
  -DMIMOZABS_BENCH=OFF -DMIMOZABS_WERROR=ON -DCMAKE_CXX_FLAGS=-fsanitize=thread \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target test_platform test_app test_parse test_fetch
TSAN_OPTIONS=halt_on_error=1 build-tsan/test_platform --gtest_filter='CallWhilePumping*' --gtest_brief=1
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

