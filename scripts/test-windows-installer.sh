#!/usr/bin/env bash
# Installs build-windows/package's setup silently into a Wine prefix of its own
# (build-windows/wine-install, made afresh each run), checks that every file is
# where Windows hosts and users look, renders through the installed VST3 with the
# installed render tool, then uninstalls silently and checks that the installed
# files are gone and a user preset in Documents is not. Needs a display (xvfb-run).
#   scripts/test-windows-installer.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build="$PWD/build-windows"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
setup="$build/package/Velmora-$version-win64-setup.exe"
[ -f "$setup" ] || { echo "test-windows-installer: no $setup (scripts/package-windows.sh)" >&2; exit 1; }
export WINEPREFIX="$build/wine-install" WINEDEBUG=-all
# Wine links the prefix's Documents to the home's: a home of the test's own.
export HOME="$build/wine-install-home"
work="$build/installer-test"
rm -rf "$WINEPREFIX" "$HOME" "$work"
mkdir -p "$HOME" "$work"
drive="$WINEPREFIX/drive_c"
app="$drive/Program Files/Vantel/Velmora"
bundle="$drive/Program Files/Common Files/VST3/Velmora.vst3"
factory="$drive/ProgramData/VST3 Presets/Vantel/Velmora"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
win() { winepath -w "$1" 2>/dev/null; }
check_file() { [ -f "$1" ] || fail "not installed: ${1#"$drive"/}"; }
check_gone() { [ ! -e "$1" ] || fail "left behind: ${1#"$drive"/}"; }
registered() { wine reg query "$key" /v DisplayVersion /reg:64 2>/dev/null | tr -d '\r' | grep -q "REG_SZ *$version\$"; }

installed_files() {
    find "$build/package/stage/vst3/Velmora.vst3" -type f -printf "$bundle/%P\n"
    find "$build/package/stage/app" -type f -printf "$app/%P\n"
    find "$build/package/stage/presets" -type f -printf "$factory/%P\n"
    echo "$app/Uninstall.exe"
    echo "$shortcut"
}

# A non-silent sample in a 16-, 24- or 32-bit WAV: the plug-in ran.
audible() {
    python3 - "$1" <<'PY'
import sys, wave
w = wave.open(sys.argv[1])
frames = w.readframes(w.getnframes())
sys.exit(0 if w.getnframes() > 0 and any(frames) else 1)
PY
}

wineboot -i >/dev/null 2>&1
wineserver -w
wine "$setup" /S
wineserver -w
echo "test-windows-installer: installed $(basename "$setup")"

mapfile -t files < <(installed_files)
for f in "${files[@]}"; do check_file "$f"; done
registered || fail "not in Add/Remove Programs: $key"
user_presets="$drive/users/$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')/Documents/VST3 Presets/Vantel/Velmora"
mkdir -p "$user_presets"
cp "$factory/Infinite Cloud.vstpreset" "$user_presets/Mein Zoë Пресет.vstpreset"

# The installed render tool through the installed plug-in's DLL, plain and with
# an installed factory preset file; the same render as the build's own.
dll="$bundle/Contents/x86_64-win/Velmora.vst3"
render() { wine "$app/velmora-render.exe" --plugin "$(win "$dll")" --tail 1 "$@" > "$work/render.log" 2>&1 || { cat "$work/render.log" >&2; return 1; }; }
render --out "$(win "$work/demo.wav")" || fail "the installed render tool could not render through the installed VST3"
render --out "$(win "$work/preset.wav")" --preset "$(win "$factory/Endless Pad Hall.vstpreset")" ||
    fail "the installed factory preset did not render"
for wav in demo preset; do
    [ -f "$work/$wav.wav" ] && audible "$work/$wav.wav" || fail "$wav.wav is silent or missing"
done
wine "$build/tools/velmora-render.exe" --plugin "$(win "$build/Velmora_artefacts/Release/VST3/Velmora.vst3/Contents/x86_64-win/Velmora.vst3")" \
    --tail 1 --out "$(win "$work/built.wav")" > /dev/null 2>&1 || fail "the build's render tool failed"
cmp -s "$work/demo.wav" "$work/built.wav" || fail "the installed plug-in renders otherwise than the built one"

wine "$app/Uninstall.exe" /S
wineserver -w
echo "test-windows-installer: uninstalled"
for f in "${files[@]}"; do check_gone "$f"; done
for d in "$bundle" "$app" "$drive/Program Files/Vantel" "$drive/ProgramData/VST3 Presets"; do check_gone "$d"; done
registered && fail "still in Add/Remove Programs: $key"
[ -f "$user_presets/Mein Zoë Пресет.vstpreset" ] || fail "the uninstaller took the user's preset"
[ -d "$drive/Program Files/Common Files/VST3" ] || fail "the uninstaller took the shared VST3 folder"

wineserver -k || true
if [ "$failures" -ne 0 ]; then
    echo "test-windows-installer: $failures failure(s)" >&2
    exit 1
fi
echo "test-windows-installer: ${#files[@]} files installed where they belong and removed again; renders match; the user's preset stays"
