#!/usr/bin/env bash
# Console jalv, a host that reads only control ports, runs the plug-in on a
# dummy JACK server of its own: it lists every parameter's control, sets one
# live and applies a factory preset's port values.
#   JalvConsoleCheck.sh <folder holding Velmora.lv2> <plug-in URI>
set -euo pipefail
lv2_path=$1
uri=$2
server="velmora-check-$$"

# No client may start a server of its own.
export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$server"
jackd -n "$server" -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
jack=$!
trap 'kill "$jack" 2>/dev/null || true; wait "$jack" 2>/dev/null || true' EXIT
if ! jack_wait -s "$server" -w -t 30 >/dev/null; then
    echo "the dummy JACK server did not start"
    exit 1
fi

# jalv takes a command once it has started and one at a time: each waits a
# moment. A preset applies once the presets have been listed (which loads them).
commands() {
    for command in controls "mix = 80" controls presets "preset $uri/presets/sparkle-send" controls; do
        sleep 1
        printf '%s\n' "$command"
    done
    sleep 1
}

if ! output=$(commands | LV2_PATH="$lv2_path" timeout 60 jalv "$uri" 2>&1); then
    printf '%s\njalv failed\n' "$output"
    exit 1
fi

# Each listing is one "symbol = value" line per settable control, after a prompt.
listings=$(printf '%s\n' "$output" | sed 's/^\(> \)*//' | grep -E '^[A-Za-z]+ = -?[0-9.]+$' || true)
symbols=$(printf '%s\n' "$listings" | cut -d' ' -f1 | sort -u | wc -l)
failed=0
expect() {
    if ! printf '%s\n' "$listings" | grep -qx "$1"; then
        echo "missing: $1"
        failed=1
    fi
}
# 21 parameters (CLEAR and the new layer among them) and the bypass; the
# free-wheeling port is the host's own.
if [ "$symbols" -ne 22 ]; then
    echo "controls listed: $symbols, expected 22"
    failed=1
fi
expect "mix = 35.000000"
expect "mix = 80.000000"
expect "enabled = 1.000000"
expect "preDelaySync = 0.000000"
expect "preDelayNote = 7.000000"
expect "newLayer = 0.000000"
presets=$(printf '%s\n' "$output" | grep -c "^\(> \)*$uri/presets/" || true)
if [ "$presets" -ne 12 ]; then
    echo "presets listed: $presets, expected 12"
    failed=1
fi
# Sparkle Send: fully wet, a 4 s decay.
expect "mix = 100.000000"
expect "decay = 4.000000"
if [ "$failed" -ne 0 ]; then
    printf '%s\n' "$output"
fi
exit "$failed"
