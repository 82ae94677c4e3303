#!/usr/bin/env bash
# Builds the engine without its AVX-512 and AVX2 builds (baseline SSE2 only) in ./build-sse2,
# checks that it renders exactly what the default build renders (the golden
# render hashes), then times the two builds side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"

scripts/build.sh --target velmora_bench
cmake -S . -B build-sse2 -DCMAKE_BUILD_TYPE=Release -DVELMORA_VECTOR_CLONES=OFF > /dev/null
cmake --build build-sse2 --target velmora_bench velmora_plugin_tests -j "$jobs"

mkdir -p build-sse2/test-home
HOME="$PWD/build-sse2/test-home" build-sse2/tests/velmora_plugin_tests --gtest_filter='GoldenRender*'
echo "A: SSE2 only, B: with AVX-512 and AVX2 builds"
scripts/bench-compare.py build-sse2/bench/velmora_bench build/bench/velmora_bench "$@"
