#!/usr/bin/env bash
# Velmora's realtime factor against Debian's Dragonfly Hall Reverb (LV2), both
# hosted through JUCE with the same pink noise, at 48 kHz / 512, 96 kHz / 512
# and 48 kHz / 64, from interleaved rounds; then Velmora asleep in silence.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh --target Velmora_VST3 velmora_peerbench
build/tools/velmora_peerbench "$@"
