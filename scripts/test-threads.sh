#!/usr/bin/env bash
# Builds the shared code and the thread stress test with ThreadSanitizer in
# ./build-tsan (CMake option VELMORA_TSAN) and runs the stress test on a
# virtual display, so that the editor opens real windows while audio, automation,
# state saving and restoring run on their threads. Any race fails the run.
# STRESS_SECONDS sets how long the threads run (default 60). Not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON \
    -DVELMORA_BUILD_BENCHMARKS=OFF -DVELMORA_BUILD_TOOLS=OFF
cmake --build build-tsan -j "$jobs" --target velmora_threads_tests "$@"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1 history_size=7}"
export VELMORA_STRESS_SECONDS="${STRESS_SECONDS:-60}"
xvfb-run -a build-tsan/tests/velmora_threads_tests
