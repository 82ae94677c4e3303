#!/usr/bin/env bash
# The arm64 build, checked on a machine of another architecture that
# scripts/setup.sh has set up (Debian's cross toolchain, qemu and the :arm64
# libraries): cross-builds in ./build-arm64, runs the engine and plug-in suites
# (the golden renders among them) and the LV2 plug-in's lilv-hosted tests under
# qemu's user-mode emulation, validates the LV2 bundle's TTL, then builds velmora_<version>_arm64.deb and checks it
# with Debian's checkers. On an arm64 machine, scripts/test.sh does all of this natively.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build-cross.sh arm64 --target velmora_engine_tests velmora_plugin_tests velmora_lv2_tests
(cd build-arm64 && xvfb-run -a ctest -R '^(engine|plugin|lv2|lv2-validate)$' --output-on-failure)
scripts/package.sh --arch arm64
version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
scripts/check-package.sh "build-arm64/package/velmora_${version}_arm64.deb"
