#!/usr/bin/env bash
# Configures and builds everything (plug-in, Standalone, tests, tools, benchmarks) in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs" "$@"
