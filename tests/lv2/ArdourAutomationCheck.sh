#!/usr/bin/env bash
# Headless Ardour (ardour7-lua) on a dummy JACK server of its own: a session
# with Velmora and automation on its Mix port is saved, closed and opened
# again; the automation, its play mode and a set control must come back, and
# moving the playhead must give the port the automation's value there. The
# same for each control added after the audio ports (the pre-delay's sync and
# note, the new layer) and for CLEAR, each past its second point. Then a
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

# Automation on one control: its points, its play mode and Decay come back,
# and the playhead moved to a sample gives the port the automation's value
# there. Headless Ardour crashes now and then on its own: up to three tries.
#   check_automation <control name> <first> <second> <sample> <seconds> <value there>
check_automation() {
    local expected="saved
plugin Velmora
point 0 $2
point 48000 $3
playing true
port at $5 s $6
decay 7"
    local output attempt
    # Run in this shell, not a command substitution's, so that the trap stops the last server.
    for attempt in 1 2 3; do
        rm -rf "$work/session"
        in_ardour "$here/ardour/MakeSession.lua" "$work/session" "$uri" "$1" "$2" "$3" > "$work/output"
        in_ardour "$here/ardour/CheckSession.lua" "$work/session" "$1" "$4" >> "$work/output"
        stop_jack
        output=$(cat "$work/output")
        if [ "$output" = "$expected" ]; then
            return 0
        fi
        printf '%s, attempt %s:\n%s\n' "$1" "$attempt" "$output"
    done
    printf 'expected:\n%s\n' "$expected"
    return 1
}

check_automation Mix 10 90 36000 0.75 70
# The controls after the audio ports, and CLEAR, each past its second point.
check_automation "Pre-Delay Sync" 0 1 60000 1.25 1
check_automation "Pre-Delay Note" 2 10 60000 1.25 10
check_automation Clear 0 1 60000 1.25 1
check_automation "New Layer" 0 1 60000 1.25 1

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
