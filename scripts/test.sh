#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite
# (unit, GUI, hosted VST3 and LV2 tests, factory presets) after a bounded fuzzing
# run of the state reader, then builds the Debian package and tests it installed;
# on amd64 the Windows build with its installer under Wine; last, the arm64
# cross build with its emulated suites and its package.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh
scripts/fuzz.sh
# The hosted-editor test puts real windows on a virtual display.
(cd build && xvfb-run -a ctest --output-on-failure)
scripts/test-package.sh
# The Windows x64 cross build, its tests and its installer under Wine (amd64 only: Wine).
if [ "$(dpkg --print-architecture)" = amd64 ]; then
    scripts/test-windows.sh
fi
scripts/test-arm64.sh
