#!/usr/bin/env bash
# Builds the Debian package and checks it with Debian's own checkers (lintian,
# desktop-file-validate, appstreamcli, lv2_validate: no error, no warning), installs
# it on this machine, loads the installed VST3 and LV2 through the hosted tests,
# renders through the installed render tool, and removes the package again unless
# it was installed before.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/package.sh
version=$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb="build/package/velmora_${version}_$(dpkg --print-architecture).deb"
scripts/check-package.sh "$deb"
cmake --build build --target velmora_host_tests -j "${JOBS:-$(nproc)}" > /dev/null

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
was_installed=$(dpkg-query -W -f='${Status}' velmora 2>/dev/null | grep -c "install ok installed" || true)
$SUDO dpkg -i "$deb" > /dev/null
cleanup() {
    if [ "$was_installed" = 0 ]; then
        $SUDO dpkg -r velmora > /dev/null
    fi
}
trap cleanup EXIT

# A Velmora in ~/.lv2 would stand in for the installed one.
home=$(mktemp -d)
HOME="$home" VELMORA_VST3_BUNDLE=/usr/lib/vst3/Velmora.vst3 VELMORA_LV2_BUNDLE=/usr/lib/lv2/Velmora.lv2 \
    xvfb-run -a build/tests/velmora_host_tests --gtest_brief=1 --gtest_filter='HostTest.*:LV2HostTest.*'
HOME="$home" velmora-render --list-presets > /dev/null
HOME="$home" velmora-render --plugin /usr/lib/vst3/Velmora.vst3 --preset "Snare Plate" --tail 1 --out "$home/check.wav"
rm -rf "$home"
echo "test-package: the installed package loads and renders"
