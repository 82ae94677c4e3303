#!/usr/bin/env bash
# GStreamer's LV2 bridge offers the plug-in as one element with one stereo
# sink and one stereo source pad and a property per control, and a pipeline
# renders a second of stereo through it at half mix. The pipeline leaves the
# bypass port alone: the element must process at its defaults.
#   GstreamerCheck.sh <folder holding Velmora.lv2> <plug-in URI> <registry file>
set -euo pipefail
export LV2_PATH=$1
uri=$2
# A registry of this run's own: a cached one may describe an earlier bundle.
export GST_REGISTRY=$3
rm -f "$GST_REGISTRY"
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# The bridge names its elements after their URIs; the plug-in's own name finds it.
elements=$(gst-inspect-1.0 lv2 | grep -E '^  [A-Za-z0-9_-]+: ' || true)
element=$(printf '%s\n' "$elements" | sed -n 's/^  \([A-Za-z0-9_-]*\): Velmora$/\1/p')
if [ "$(printf '%s\n' "$element" | grep -c .)" -ne 1 ]; then
    printf 'lv2 elements:\n%s\nexpected one named Velmora\n' "${elements:-  none}"
    exit 1
fi

details=$(gst-inspect-1.0 "$element")
templates=$(printf '%s\n' "$details" | sed -n '/^Pad Templates:/,/^Pads:/p')
for direction in SINK SRC; do
    count=$(printf '%s\n' "$templates" | grep -c "^  $direction template: " || true)
    if [ "$count" -ne 1 ]; then
        echo "$direction pad templates: $count, expected 1"
        failed=1
    fi
done
channels=$(printf '%s\n' "$templates" | grep -E '^ +channels: ' | tr -s ' ' || true)
if [ "$channels" != "$(printf ' channels: 2\n channels: 2')" ]; then
    printf 'pad channels:\n%s\nexpected 2 on each pad\n' "$channels"
    failed=1
fi
while read -r symbol _; do
    if ! printf '%s\n' "$details" | grep -qE "^  $symbol +: "; then
        echo "no property for the control $symbol"
        failed=1
    fi
done < <("$here/ControlPorts.sh" "$uri")
if [ "$failed" -ne 0 ]; then
    printf '%s\n' "$details"
    exit 1
fi

"$here/StereoWav.py" write "$work/dry.wav"
if ! timeout 60 gst-launch-1.0 -q filesrc location="$work/dry.wav" ! wavparse ! audioconvert \
        ! audio/x-raw,format=F32LE,channels=2,rate=48000 ! "$element" mix=50 \
        ! audioconvert ! wavenc ! filesink location="$work/wet.wav" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "gst-launch-1.0 failed"
    exit 1
fi
"$here/StereoWav.py" check "$work/dry.wav" "$work/wet.wav"
