#!/usr/bin/env bash
# lilv's lv2apply, a host that gives no features, renders a second of stereo
# through the plug-in at half mix, from a file to a file.
#   Lv2applyCheck.sh <folder holding Velmora.lv2> <plug-in URI>
set -euo pipefail
export LV2_PATH=$1
uri=$2
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/StereoWav.py" write "$work/dry.wav"
if ! timeout 60 lv2apply -i "$work/dry.wav" -o "$work/wet.wav" -c mix 50 "$uri" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "lv2apply failed"
    exit 1
fi
"$here/StereoWav.py" check "$work/dry.wav" "$work/wet.wav"
