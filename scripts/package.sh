#!/usr/bin/env bash
# Builds build/package/velmora_<version>_<arch>.deb from the Release build: the
# VST3 and LV2 plug-ins with their factory presets, the Standalone app and the
# render tool, and checks that every file lands where hosts and users look.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build.sh --target Velmora_VST3 Velmora_LV2 Velmora_Standalone velmora_render Velmora_Presets

version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
web_host=$(sed -n 's/^VANTEL_WEB_HOST:STRING=//p' build/CMakeCache.txt)
arch=$(dpkg --print-architecture)
artefacts=build/Velmora_artefacts/Release
out="$PWD/build/package"
stage="$out/velmora"
deb="$out/velmora_${version}_${arch}.deb"
vst3_presets=usr/share/vst3/presets/Vantel/Velmora

rm -rf "$stage" "$deb"
mkdir -p "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/lib/vst3" "$stage/usr/lib/lv2" "$stage/$vst3_presets" \
    "$stage/usr/share/doc/velmora"
cp -R "$artefacts/VST3/Velmora.vst3" "$stage/usr/lib/vst3/"
cp -R "$artefacts/LV2/Velmora.lv2" "$artefacts/LV2/Velmora-presets.lv2" "$stage/usr/lib/lv2/"
cp build/presets/vst3/*.vstpreset "$stage/$vst3_presets/"
install -m 755 "$artefacts/Standalone/Velmora" "$stage/usr/bin/velmora"
install -m 755 build/tools/velmora_render "$stage/usr/bin/velmora-render"
binaries=("$stage/usr/bin/velmora" "$stage/usr/bin/velmora-render"
          "$stage/usr/lib/vst3/Velmora.vst3/Contents/$(uname -m)-linux/Velmora.so" "$stage/usr/lib/lv2/Velmora.lv2/libVelmora.so")
strip --strip-unneeded "${binaries[@]}"
chmod -R u=rwX,go=rX "$stage/usr"

{
    printf 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n'
    printf 'Upstream-Name: Velmora\nUpstream-Contact: Vantel <https://%s/tools/velmora/>\n\n' "$web_host"
    printf 'Files: *\nCopyright: Vantel\nLicense: GPL-3+\n'
    printf ' On Debian systems the licence is also in /usr/share/common-licenses/GPL-3;\n'
    printf ' the notices of the third-party components follow it.\n\n'
    cat LICENSE
    printf '\n'
    cat resources/third-party-licenses.txt
} > "$stage/usr/share/doc/velmora/copyright"

# dpkg-shlibdeps reads the package name from a debian/control beside it.
shlibs="$out/shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: velmora\n\nPackage: velmora\nArchitecture: any\n' > "$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "${binaries[@]}" | sed -n 's/^shlibs:Depends=//p')

cat > "$stage/DEBIAN/control" <<CONTROL
Package: velmora
Version: $version
Architecture: $arch
Maintainer: Vantel <https://$web_host/tools/velmora/>
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Homepage: https://$web_host/tools/velmora/
Description: shimmer reverb audio plug-in (VST3, LV2, standalone)
 Velmora is a shimmer reverb: a feedback delay network whose tail is shifted
 down one or two octaves and fed back, with freeze, ducking and width. This
 package holds the VST3 and LV2 plug-ins with their factory presets, the
 standalone application and the velmora-render command-line renderer.
CONTROL

dpkg-deb --root-owner-group --build "$stage" "$deb" > /dev/null

# Every file where it belongs, and nothing elsewhere.
contents=$(dpkg-deb --contents "$deb" | sed -E 's/^([^ ]+ +){5}//')
expected=(./usr/bin/velmora ./usr/bin/velmora-render
          "./usr/lib/vst3/Velmora.vst3/Contents/$(uname -m)-linux/Velmora.so"
          ./usr/lib/lv2/Velmora.lv2/libVelmora.so ./usr/lib/lv2/Velmora.lv2/manifest.ttl ./usr/lib/lv2/Velmora.lv2/dsp.ttl
          ./usr/lib/lv2/Velmora-presets.lv2/manifest.ttl ./usr/share/doc/velmora/copyright)
for preset in build/presets/vst3/*.vstpreset; do
    expected+=("./$vst3_presets/$(basename "$preset")")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" <<< "$contents" || { echo "package: $file missing from $deb" >&2; exit 1; }
done
if stray=$(grep -v -e '/$' -e '^./usr/bin/' -e '^./usr/lib/vst3/Velmora.vst3/' -e '^./usr/lib/lv2/Velmora.lv2/' \
               -e '^./usr/lib/lv2/Velmora-presets.lv2/' -e "^./$vst3_presets/" -e '^./usr/share/doc/velmora/' <<< "$contents"); then
    echo "package: unexpected files in $deb:" >&2
    echo "$stray" >&2
    exit 1
fi
echo "package: $deb (Depends: $depends)"
