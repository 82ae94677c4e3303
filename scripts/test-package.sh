#!/usr/bin/env bash
# Builds the Debian package and checks it with Debian's own checkers (lintian,
# desktop-file-validate, appstreamcli, lv2_validate: no error, no warning), then
# unpacks it into a private root, loads the VST3 and LV2 from there through the
# hosted tests and renders through the packaged render tool. Nothing is
# installed into the system: an installed Velmora stays as it was.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/package.sh
version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="build/package/velmora_${version}_$(dpkg --print-architecture).deb"
scripts/check-package.sh "$deb"
cmake --build build --target velmora_host_tests -j "${JOBS:-$(nproc)}" > /dev/null

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
# A home of its own: a Velmora in ~/.lv2 or ~/.vst3 would stand in for the packaged one.
home="$root/home"
mkdir -p "$home"

HOME="$home" VELMORA_VST3_BUNDLE="$root/usr/lib/vst3/Velmora.vst3" VELMORA_LV2_BUNDLE="$root/usr/lib/lv2/Velmora.lv2" \
    xvfb-run -a build/tests/velmora_host_tests --gtest_brief=1 --gtest_filter='HostTest.*:LV2HostTest.*'
HOME="$home" "$root/usr/bin/velmora-render" --list-presets > /dev/null
HOME="$home" "$root/usr/bin/velmora-render" --plugin "$root/usr/lib/vst3/Velmora.vst3" --preset "Snare Plate" --tail 1 --out "$home/check.wav"
echo "test-package: the packaged plug-ins load and render from a private root"
