#!/usr/bin/env bash
# Builds build/package/velmora_<version>_<arch>.deb from the Release build: the
# VST3 and LV2 plug-ins with their factory presets, the Standalone app with its
# desktop entry, icons and AppStream metadata, the render tool, the manual pages,
# the changelog and the copyright, and checks that every file lands where hosts
# and users look.
#   scripts/package.sh                this machine's architecture, from ./build
#   scripts/package.sh --arch arm64   another one, cross-built in ./build-arm64
#                                     (scripts/build-cross.sh arm64)
set -euo pipefail
cd "$(dirname "$0")/.."

arch=$(dpkg --print-architecture)
if [ "${1:-}" = --arch ]; then
    arch="${2:?--arch needs a Debian architecture}"
fi
if [ "$arch" = "$(dpkg --print-architecture)" ]; then
    build=build
    scripts/build.sh --target Velmora_VST3 Velmora_LV2 Velmora_Standalone velmora_render Velmora_Presets
else
    build="build-$arch"
    scripts/build-cross.sh "$arch" --target Velmora_VST3 Velmora_LV2 Velmora_Standalone velmora_render Velmora_Presets
fi

version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
web_host=$(sed -n 's/^VANTEL_WEB_HOST:STRING=//p' "$build/CMakeCache.txt")
homepage="https://$web_host/tools/velmora/"
maintainer="Vantel <velmora@$web_host>"
app_id=audio.vantel.velmora
package=resources/package
artefacts="$build/Velmora_artefacts/Release"
out="$PWD/$build/package"
stage="$out/velmora"
deb="$out/velmora_${version}_${arch}.deb"
vst3_presets=usr/share/vst3/presets/Vantel/Velmora
icon_sizes=(16 22 24 32 48 64 128 256 512)

# The changelog and the AppStream release list name the version being packaged.
for history in "$package/changelog" "$package/$app_id.metainfo.xml"; do
    grep -q -e "^velmora ($version)" -e "<release version=\"$version\"" "$history" ||
        { echo "package: $history has no entry for version $version" >&2; exit 1; }
done

rm -rf "$stage" "$deb"
mkdir -p "$stage/DEBIAN" "$stage/usr/bin" "$stage/usr/lib/vst3" "$stage/usr/lib/lv2" "$stage/$vst3_presets" \
    "$stage/usr/share/doc/velmora" "$stage/usr/share/man/man1" "$stage/usr/share/applications" \
    "$stage/usr/share/metainfo" "$stage/usr/share/icons/hicolor/scalable/apps"
cp -R "$artefacts/VST3/Velmora.vst3" "$stage/usr/lib/vst3/"
cp -R "$build/lv2/Velmora.lv2" "$stage/usr/lib/lv2/"
cp "$build"/presets/vst3/*.vstpreset "$stage/$vst3_presets/"
install -m 755 "$artefacts/Standalone/Velmora" "$stage/usr/bin/velmora"
install -m 755 "$build/tools/velmora_render" "$stage/usr/bin/velmora-render"
vst3_binary=$(cd "$stage" && echo usr/lib/vst3/Velmora.vst3/Contents/*-linux/Velmora.so)
binaries=("$stage/usr/bin/velmora" "$stage/usr/bin/velmora-render" "$stage/$vst3_binary" "$stage/usr/lib/lv2/Velmora.lv2/Velmora.so")
"$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)-strip" --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}"

fill() { sed -e "s|@WEB_HOST@|$web_host|g" "$1"; }
fill "$package/changelog" | gzip -9n > "$stage/usr/share/doc/velmora/changelog.gz"
for page in velmora velmora-render; do
    fill "$package/$page.1" | gzip -9n > "$stage/usr/share/man/man1/$page.1.gz"
done
cp "$package/$app_id.desktop" "$stage/usr/share/applications/"
fill "$package/$app_id.metainfo.xml" > "$stage/usr/share/metainfo/$app_id.metainfo.xml"
xsltproc "$package/icon.xsl" resources/logo.svg > "$stage/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
for size in "${icon_sizes[@]}"; do
    mkdir -p "$stage/usr/share/icons/hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$stage/usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
        -o "$stage/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done

# Machine-readable copyright. The third-party notices follow as they are shown on
# the about page, with the GNU GPL's text, which they reproduce, left to Debian's copy.
{
    cat <<COPYRIGHT
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Velmora
Upstream-Contact: $maintainer
Source: $homepage
Comment: The notices of the third-party components built into Velmora follow.
 On Debian systems the GNU General Public License, version 3, which some of them
 are used under, is in /usr/share/common-licenses/GPL-3.
 .
COPYRIGHT
    awk '/^ *GNU GENERAL PUBLIC LICENSE$/ { skip = 1; print "[The GNU General Public License, version 3: /usr/share/common-licenses/GPL-3]" }
         !skip { print }
         /why-not-lgpl\.html>\.$/ { skip = 0 }' resources/third-party-licenses.txt |
        sed -e 's/^[[:space:]]*$/./' -e 's/^/ /'
    cat <<COPYRIGHT

Files: *
Copyright: Vantel
License: GPL-3+

License: GPL-3+
 This program is free software: you can redistribute it and/or modify it under
 the terms of the GNU General Public License as published by the Free Software
 Foundation, either version 3 of the License, or (at your option) any later
 version.
 .
 This program is distributed in the hope that it will be useful, but WITHOUT
 ANY WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS
 FOR A PARTICULAR PURPOSE. See the GNU General Public License for more details.
 .
 On Debian systems, the complete text of the GNU General Public License
 version 3 can be found in /usr/share/common-licenses/GPL-3.
COPYRIGHT
} > "$stage/usr/share/doc/velmora/copyright"

chmod -R u=rwX,go=rX "$stage/usr"
find "$stage/usr" -type f ! -path '*/usr/bin/*' -name '*.so' -exec chmod 644 {} +

# dpkg-shlibdeps reads the package name from a debian/control beside it, and
# the architecture whose libraries it looks up from the environment.
shlibs="$out/shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: velmora\n\nPackage: velmora\nArchitecture: any\n' > "$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-architecture -a "$arch" -c dpkg-shlibdeps -O "${binaries[@]}" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
juce=$(dpkg-query -W -f='${source:Version}' juce-modules-source-data)

cat > "$stage/DEBIAN/control" <<CONTROL
Package: velmora
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Depends: $depends
Section: sound
Priority: optional
Built-Using: juce (= $juce)
Homepage: $homepage
Description: shimmer reverb audio plug-in (VST3, LV2, standalone)
 Velmora is a shimmer reverb: a feedback delay network whose tail is shifted
 down one or two octaves and fed back, with freeze, ducking and width. This
 package holds the VST3 and LV2 plug-ins with their factory presets, the
 standalone application and the velmora-render command-line renderer.
CONTROL

(cd "$stage" && find usr -type f -exec md5sum {} + | sort -k 2 > DEBIAN/md5sums)
dpkg-deb --root-owner-group --build "$stage" "$deb" > /dev/null

# Every file where it belongs, and nothing elsewhere.
contents=$(dpkg-deb --contents "$deb" | sed -E 's/^([^ ]+ +){5}//')
expected=(./usr/bin/velmora ./usr/bin/velmora-render "./$vst3_binary"
          ./usr/lib/lv2/Velmora.lv2/Velmora.so ./usr/lib/lv2/Velmora.lv2/manifest.ttl ./usr/lib/lv2/Velmora.lv2/velmora.ttl
          ./usr/share/doc/velmora/copyright
          ./usr/share/doc/velmora/changelog.gz ./usr/share/man/man1/velmora.1.gz ./usr/share/man/man1/velmora-render.1.gz
          "./usr/share/applications/$app_id.desktop" "./usr/share/metainfo/$app_id.metainfo.xml"
          "./usr/share/icons/hicolor/scalable/apps/$app_id.svg")
for size in "${icon_sizes[@]}"; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for preset in "$build"/presets/vst3/*.vstpreset; do
    expected+=("./$vst3_presets/$(basename "$preset")")
done
for file in "${expected[@]}"; do
    grep -qxF "$file" <<< "$contents" || { echo "package: $file missing from $deb" >&2; exit 1; }
done
if stray=$(grep -v -e '/$' -e '^./usr/bin/' -e '^./usr/lib/vst3/Velmora.vst3/' -e '^./usr/lib/lv2/Velmora.lv2/' \
               -e "^./$vst3_presets/" -e '^./usr/share/doc/velmora/' \
               -e '^./usr/share/man/man1/velmora' -e "^./usr/share/applications/$app_id.desktop$" \
               -e "^./usr/share/metainfo/$app_id.metainfo.xml$" -e "^./usr/share/icons/hicolor/[^/]*/apps/$app_id\.\(png\|svg\)$" \
               <<< "$contents"); then
    echo "package: unexpected files in $deb:" >&2
    echo "$stray" >&2
    exit 1
fi
echo "package: $deb (Depends: $depends)"
