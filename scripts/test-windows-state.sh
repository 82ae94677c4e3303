#!/usr/bin/env bash
# A session moving between Linux and Windows: the Linux VST3 (./build) and the
# Windows VST3 (./build-windows, under Wine) each save a fixed setting and its
# render, then each restores the other's state and must sound the same, bit for
# bit, in each channel (tests/host/CrossPlatformStateTest.cpp). Builds the two
# host test programs first, one build after the other.
#   scripts/test-windows-state.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="${JOBS:-$(nproc)}"
linux="$root/build" windows="$root/build-windows"
[ -d "$linux" ] || { echo "test-windows-state: no Linux build in $linux (scripts/build.sh)" >&2; exit 1; }
[ -d "$windows" ] || { echo "test-windows-state: no Windows build in $windows (scripts/build-cross.sh windows)" >&2; exit 1; }
targets=(--target velmora_host_tests Velmora_VST3)
cmake --build "$linux" -j "$jobs" "${targets[@]}"
cmake --build "$windows" -j "$jobs" "${targets[@]}"

export WINEPREFIX="$windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run_linux() { (cd "$linux" && HOME="$linux/test-home" tests/velmora_host_tests --gtest_brief=1 "$@"); }
run_windows() { (cd "$windows" && HOME="$windows/test-home" xvfb-run -a wine tests/velmora_host_tests.exe --gtest_brief=1 "$@"); }

linux_state="$linux/test-output/state-exchange/linux.state"
windows_state="$windows/test-output/state-exchange/windows.state"
rm -f "$linux_state" "$windows_state"
# Each saves its own first, so neither reads a file an earlier build left.
run_linux --gtest_filter=CrossPlatformState.SavesAFixedSettingThatRestoresHereAndWritesIt
run_windows --gtest_filter=CrossPlatformState.SavesAFixedSettingThatRestoresHereAndWritesIt
for f in "$linux_state" "$windows_state"; do
    [ -s "$f" ] || { echo "test-windows-state: $f was not written" >&2; exit 1; }
done
restore=--gtest_filter=CrossPlatformState.RestoresTheOtherPlatformsStateAndSoundsTheSame
VELMORA_OTHER_STATE_FILE="$linux_state" run_windows "$restore"
VELMORA_OTHER_STATE_FILE="$windows_state" run_linux "$restore"
echo "test-windows-state: Linux -> Windows and Windows -> Linux restore and sound the same"
