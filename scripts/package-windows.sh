#!/usr/bin/env bash
# Builds the Windows x64 packages from the cross build in ./build-windows
# (scripts/build-cross.sh windows) into build-windows/package:
#   Velmora-<version>-win64-setup.exe  an NSIS installer (resources/package/windows/velmora.nsi):
#       the VST3 into Common Files\VST3, Velmora.exe and velmora-render.exe with the
#       licences and a README into Program Files\Vantel\Velmora, a Start-menu entry,
#       the factory presets into ProgramData\VST3 Presets\Vantel\Velmora, and an
#       uninstaller in Add/Remove Programs that takes away exactly those files;
#   Velmora-<version>-win64-vst3.zip   the VST3 bundle with the licences, to install by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-windows
scripts/build-cross.sh windows --target Velmora_VST3 Velmora_Standalone velmora_render Velmora_Presets
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows: no project version in $build/CMakeCache.txt" >&2; exit 1; }
artefacts="$build/Velmora_artefacts/Release"
out="$PWD/$build/package"
stage="$out/stage"
setup="$out/Velmora-$version-win64-setup.exe"
zip="$out/Velmora-$version-win64-vst3.zip"

# Windows' own line ends, so that Notepad shows the texts as they are.
windows_text() { sed -e 's/$/\r/' "$1" > "$2"; }

readme() {
    cat <<TEXT
Velmora $version for Windows x64 (Vantel)

Velmora is a shimmer reverb: a VST3 audio effect and a Standalone app.

Installed here:
  Velmora.exe             the Standalone app (Start menu: Velmora)
  velmora-render.exe      renders a WAV file through the installed VST3 without a DAW
                          (velmora-render --help)
  LICENSE.txt             the GNU General Public License, version 3: Velmora's licence
  third-party-licenses.txt  the notices of the software Velmora contains
  Uninstall.exe           removes what this setup installed (also in Apps / Add or Remove Programs)

The VST3 plug-in:  C:\\Program Files\\Common Files\\VST3\\Velmora.vst3
Factory presets:   %PROGRAMDATA%\\VST3 Presets\\Vantel\\Velmora
Your own presets:  Documents\\VST3 Presets\\Vantel\\Velmora (never removed by the uninstaller)
The app's settings: %APPDATA%\\Velmora\\Velmora.settings
TEXT
}

stage_files() {
    rm -rf "$stage" && mkdir -p "$stage/vst3" "$stage/app" "$stage/presets"
    cp -R "$artefacts/VST3/Velmora.vst3" "$stage/vst3/"
    cp "$artefacts/Standalone/Velmora.exe" "$build/tools/velmora-render.exe" "$stage/app/"
    cp "$build"/presets/vst3/*.vstpreset "$stage/presets/"
    x86_64-w64-mingw32-strip --strip-unneeded "$stage/vst3/Velmora.vst3/Contents/x86_64-win/Velmora.vst3" \
        "$stage/app/Velmora.exe" "$stage/app/velmora-render.exe"
    windows_text LICENSE "$stage/app/LICENSE.txt"
    windows_text resources/third-party-licenses.txt "$stage/app/third-party-licenses.txt"
    readme > "$stage/README.txt" && windows_text "$stage/README.txt" "$stage/app/README.txt" && rm "$stage/README.txt"
}

# The NSIS lines that install each staged file under ROOT and those that
# remove it again, then the folders it made, deepest first, if left empty.
#   list_files STAGED_DIR ROOT EXTRA_FOLDERS...
list_files() {
    local dir="$1" root="$2" path rel
    shift 2
    while IFS= read -r -d '' path; do
        rel="${path#"$dir"/}"
        rel="${rel//\//\\}"
        printf 'install SetOutPath "%s"\n' "$root$([ "${rel%\\*}" = "$rel" ] || printf '\\%s' "${rel%\\*}")"
        printf 'install File "%s"\n' "$(realpath "$path")"
        printf 'uninstall Delete "%s\\%s"\n' "$root" "$rel"
    done < <(find "$dir" -type f -print0 | sort -z)
    while IFS= read -r -d '' path; do
        rel="${path#"$dir"/}"
        printf 'uninstall RMDir "%s\\%s"\n' "$root" "${rel//\//\\}"
    done < <(find "$dir" -mindepth 1 -type d -print0 | sort -rz)
    for path in "$@"; do printf 'uninstall RMDir "%s"\n' "$path"; done
}

write_file_list() {
    local presets='$APPDATA\VST3 Presets\Vantel\Velmora' lines
    lines=$( (list_files "$stage/vst3" '$COMMONFILES64\VST3'
              list_files "$stage/app" '$INSTDIR'
              list_files "$stage/presets" "$presets" "$presets" '$APPDATA\VST3 Presets\Vantel' '$APPDATA\VST3 Presets') )
    {
        echo "!define INSTALLED_KIB $(du -sk "$stage/vst3" "$stage/app" "$stage/presets" | awk '{ s += $1 } END { print s }')"
        echo '!macro VelmoraInstallFiles'
        sed -n 's/^install /    /p' <<< "$lines"
        echo '!macroend'
        echo '!macro VelmoraUninstallFiles'
        sed -n 's/^uninstall /    /p' <<< "$lines"
        echo '!macroend'
    } > "$stage/files.nsh"
}

stage_files
write_file_list
rm -f "$setup" "$zip"
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" resources/package/windows/velmora.nsi
(cd "$stage/vst3" && zip -q -r -X "$zip" Velmora.vst3)
(cd "$stage/app" && zip -q -X "$zip" LICENSE.txt third-party-licenses.txt)
ls -l "$setup" "$zip"
