#!/usr/bin/env bash
# The Windows x64 build from Debian, tested under Wine: sets up, cross-builds in
# ./build-windows, runs its tests on a virtual display, checks that the VST3 DLL
# exports its factory and needs only Windows' own DLLs, builds the installer and
# the zip (scripts/package-windows.sh) and tests the installer installed and
# uninstalled in a Wine prefix of its own (scripts/test-windows-installer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build-cross.sh windows
(cd build-windows && WINEPREFIX="$PWD/wine" WINEDEBUG=-all xvfb-run -a ctest --output-on-failure)

# DLLs every Windows x64 has; anything else would have to ship beside the plug-in.
system_dlls='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|shlwapi|version|winmm|ws2_32|wsock32|wininet|imm32|dwmapi|uxtheme|opengl32|dxgi|d2d1|dwrite|setupapi|rpcrt4|crypt32|bcrypt|secur32|iphlpapi|netapi32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
# The DLLs a binary imports, each one checked against the system's.
check_imports() {
    local binary="$1" imports failures=0
    imports=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p')
    echo "${binary#build-windows/}: imports $(tr '\n' ' ' <<< "$imports")"
    while read -r name; do
        grep -Eqi "$system_dlls" <<< "$name" || { echo "FAIL: ${binary#build-windows/} imports $name, not a Windows system DLL" >&2; failures=1; }
    done <<< "$imports"
    return "$failures"
}

scripts/package-windows.sh
# What the packages ship (stripped): the plug-in's DLL, the app and the render tool.
stage=build-windows/package/stage
dll="$stage/vst3/Velmora.vst3/Contents/x86_64-win/Velmora.vst3"
# Read whole first: grep -q would stop objdump early, and pipefail count that.
exports=$(x86_64-w64-mingw32-objdump -p "$dll")
if grep -Eq '^\s*\[ *[0-9]+\] +GetPluginFactory$' <<< "$exports"; then
    echo "${dll#build-windows/}: exports GetPluginFactory"
else
    echo "FAIL: ${dll#build-windows/} does not export GetPluginFactory" >&2
    exit 1
fi
failed=0
for binary in "$dll" "$stage/app/Velmora.exe" "$stage/app/velmora-render.exe"; do
    check_imports "$binary" || failed=1
done
[ "$failed" -eq 0 ]

xvfb-run -a scripts/test-windows-installer.sh
# A session's state moves between the Linux build and this one, both ways.
xvfb-run -a scripts/test-windows-state.sh
