#!/usr/bin/env bash
# Sets up the machine, builds the plug-in, installs the VST3 into ~/.vst3 and the
# LV2 into ~/.lv2 (each with the factory presets; the LV2's are in its bundle) and renders a demo through the
# installed VST3 into out/velmora-demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh --target Velmora_VST3 Velmora_LV2 Velmora_Standalone velmora_render Velmora_Presets

artefacts=build/Velmora_artefacts/Release
install_copy() { # source folder, destination folder
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "installed $2/$(basename "$1")"
}
install_copy "$artefacts/VST3/Velmora.vst3" "$HOME/.vst3"
install_copy build/lv2/Velmora.lv2 "$HOME/.lv2"
# Earlier versions put the LV2 presets in a bundle of their own; they are in the plug-in's now.
rm -rf "$HOME/.lv2/Velmora-presets.lv2"
presets="$HOME/.vst3/presets/Vantel/Velmora"
mkdir -p "$presets"
cp build/presets/vst3/*.vstpreset "$presets/"
echo "installed the factory presets into $presets"

mkdir -p out
build/tools/velmora_render --plugin "$HOME/.vst3/Velmora.vst3" --out out/velmora-demo.wav \
    --set mix=45 --set decay=8 --set shimmer=70 --set bloom=1.5
