#!/usr/bin/env bash
# Sets up the machine, builds the plug-in, installs the VST3 into ~/.vst3 and
# renders a demo through the installed plug-in into out/velmora-demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh --target Velmora_VST3 Velmora_Standalone velmora_render

bundle=build/Velmora_artefacts/Release/VST3/Velmora.vst3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Velmora.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/Velmora.vst3"

mkdir -p out
build/tools/velmora_render --plugin "$HOME/.vst3/Velmora.vst3" --out out/velmora-demo.wav \
    --set mix=45 --set decay=8 --set shimmer=70 --set bloom=1.5
