#!/usr/bin/env bash
# Headless Ardour (ardour7-lua) on a dummy JACK server of its own: a session
# with Velmora and automation on its Mix port is saved, closed and opened
# again; the automation, its play mode and a set control must come back, and
# moving the playhead must give the port the automation's value there. Then a
# session saved with the earlier, JUCE-built LV2 (ardour/earlier-session, with
# the factory preset Sparkle Send loaded: Mix 100 %, Decay 4 s) is opened and
# saved again: the state the plug-in writes must hold that sound.
#   ArdourAutomationCheck.sh <folder holding Velmora.lv2> <plug-in URI>
set -euo pipefail
lv2_path=$1
uri=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server="velmora-ardour-$$"
jack=""
stop_jack() {
    if [ -n "$jack" ]; then
        kill "$jack" 2>/dev/null || true
        wait "$jack" 2>/dev/null || true
    fi
    jack=""
}
trap 'stop_jack; rm -rf "$work"' EXIT

# Each Ardour run gets a server of its own, stopped when it is done.
export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$server" LV2_PATH="$lv2_path" HOME="$work/home"
mkdir -p "$HOME"
in_ardour() {
    stop_jack
    jackd -n "$server" -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
    jack=$!
    jack_wait -s "$server" -w -t 30 >/dev/null || { echo "the dummy JACK server did not start"; return 1; }
    timeout 120 ardour7-lua "$@" 2>&1 | grep -E '^(saved|plugin|point|playing|port|decay|Error)' || true
}

# Headless Ardour crashes now and then on its own: up to three tries.
expected="saved
plugin Velmora
point 0 10
point 48000 90
playing true
port at 0.75 s 70
decay 7"
# Run in this shell, not a command substitution's, so that the trap stops the last server.
for attempt in 1 2 3; do
    rm -rf "$work/session"
    in_ardour "$here/ardour/MakeSession.lua" "$work/session" "$uri" Mix > "$work/output"
    in_ardour "$here/ardour/CheckSession.lua" "$work/session" Mix >> "$work/output"
    stop_jack
    output=$(cat "$work/output")
    if [ "$output" = "$expected" ]; then
        break
    fi
    printf 'attempt %s:\n%s\n' "$attempt" "$output"
done
if [ "$output" != "$expected" ]; then
    printf 'expected:\n%s\n' "$expected"
    exit 1
fi

for attempt in 1 2 3; do
    rm -rf "$work/earlier"
    cp -R "$here/ardour/earlier-session" "$work/earlier"
    in_ardour "$here/ardour/ResaveSession.lua" "$work/earlier" > "$work/output"
    stop_jack
    # The newest state folder is the one this version wrote.
    state=$(ls -d "$work"/earlier/plugins/*/state* | sort -V | tail -n 1)/state.ttl
    if grep -q 'PARAM id="mix" value="100.0"' "$state" 2>/dev/null && grep -q 'PARAM id="decay" value="4.0"' "$state"; then
        exit 0
    fi
    printf 'attempt %s:\n%s\n' "$attempt" "$(cat "$work/output")"
done
echo "the earlier session's state did not come through"
exit 1
