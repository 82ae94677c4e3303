#!/usr/bin/env bash
# jalv's GTK host (suil's X11-in-GTK wrapper) opens the editor on a dummy JACK
# server of its own: the editor sits in jalv's window at its design size, a
# drag of its corner grows jalv's window through ui:resize, and jalv closes
# cleanly (the UI, then the plug-in, torn down).
#   JalvGtkCheck.sh <folder holding Velmora.lv2> <plug-in URI>
set -euo pipefail
lv2_path=$1
uri=$2
server="velmora-gtk-check-$$"
design="730x547"

if [ -z "${DISPLAY:-}" ]; then
    echo "no display"
    exit 77
fi

# The corner drag below is a size the user chose, which the editor remembers:
# a settings folder of this run's own, so the next run opens at the design size too.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$server"
jackd -n "$server" -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
jack=$!
jalv=
cleanup() {
    [ -n "$jalv" ] && kill "$jalv" 2>/dev/null || true
    kill "$jack" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$XDG_CONFIG_HOME"
}
trap cleanup EXIT
if ! jack_wait -s "$server" -w -t 30 >/dev/null; then
    echo "the dummy JACK server did not start"
    exit 1
fi

log=$(mktemp)
LV2_PATH="$lv2_path" jalv.gtk3 "$uri" >"$log" 2>&1 &
jalv=$!

# The editor's window: a child at the design size somewhere below jalv's.
editor=
for _ in $(seq 60); do
    editor=$(xwininfo -root -tree | awk -v size="$design" '$0 ~ " " size "\\+" { print $1; exit }')
    [ -n "$editor" ] && break
    sleep 0.5
done
if [ -z "$editor" ]; then
    echo "no $design window appeared"
    cat "$log"
    exit 1
fi
top=$(xdotool search --sync --onlyvisible --pid "$jalv" --name '^Velmora$' | head -1)
width_of() { xwininfo -id "$1" | awk '/Width:/ { print $2 }'; }
top_before=$(width_of "$top")

# The corner, dragged out by 150 pixels; the editor keeps its aspect ratio.
xdotool mousemove --window "$editor" 726 543 mousedown 1
for step in 30 60 90 120 150; do
    sleep 0.1
    xdotool mousemove --window "$editor" $((726 + step)) $((543 + step))
done
xdotool mouseup 1
sleep 2
editor_after=$(width_of "$editor")
top_after=$(width_of "$top")

failed=0
if [ "$editor_after" -le 730 ]; then
    echo "the editor did not grow: $editor_after"
    failed=1
fi
if [ "$top_after" -le "$top_before" ]; then
    echo "jalv's window did not follow the editor: $top_before -> $top_after"
    failed=1
fi

kill "$jalv"
if ! wait "$jalv"; then
    echo "jalv did not close cleanly"
    failed=1
fi
jalv=
if [ "$failed" -ne 0 ]; then
    cat "$log"
fi
rm -f "$log"
exit "$failed"
