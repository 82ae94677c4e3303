#!/usr/bin/env bash
# The render tool's --bpm: a click rendered wet with the pre-delay synced to
# 1/8 first sounds 250 ms (at 120 bpm, and without --bpm) and 333 ms (at
# 90 bpm) later than with no pre-delay, in each channel. Without modulation
# and shimmer the reverb is the same at every moment, so the onset moves by
# the pre-delay alone.
#   RenderTempoCheck.sh <velmora_render> <Velmora.vst3>
set -euo pipefail
tool=$1
vst3=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/Onsets.py" click "$work/click.wav"
failed=0

onsets() {
    "$tool" --plugin "$vst3" --in "$work/click.wav" --out "$work/wet.wav" --tail 0 \
        --set mix=100 --set modulation=0 --set shimmer=0 --set preDelay=0 "$@" >/dev/null
    python3 "$here/Onsets.py" onsets "$work/wet.wav"
}

read -r left right <<< "$(onsets)"
# name, extra arguments, expected delay in samples at 48 kHz
while IFS='|' read -r name arguments delay; do
    # shellcheck disable=SC2086
    read -r l r <<< "$(onsets --set preDelaySync=1 --set preDelayNote=10 $arguments)"
    for pair in "left $l $left" "right $r $right"; do
        read -r channel synced plain <<< "$pair"
        if [ $((synced - plain)) -ne "$delay" ]; then
            echo "$name, $channel: the onset moved by $((synced - plain)) samples, expected $delay"
            failed=1
        fi
    done
done <<'CASES'
120 bpm|--bpm 120|12000
90 bpm|--bpm 90|16000
no tempo||12000
CASES
exit "$failed"
