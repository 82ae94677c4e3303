#!/usr/bin/env bash
# ecasound renders a second of stereo through the plug-in at half mix, from a
# file to a file, with no host features. ecasound sets every control by
# position and gives 0 to any left out, so each gets the bundle's default.
#   EcasoundCheck.sh <folder holding Velmora.lv2> <plug-in URI>
set -euo pipefail
export LV2_PATH=$1
uri=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/StereoWav.py" write "$work/dry.wav"
controls=$("$here/ControlPorts.sh" "$uri" | awk '{ printf ",%s", ($1 == "mix" ? 50 : $2) }')
if ! timeout 60 ecasound -q -f:f32,2,48000 -i "$work/dry.wav" -o "$work/wet.wav" "-elv2:$uri$controls" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "ecasound failed"
    exit 1
fi
"$here/StereoWav.py" check "$work/dry.wav" "$work/wet.wav"
