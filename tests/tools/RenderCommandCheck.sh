#!/usr/bin/env bash
# The render tool's command line, run by its build name and through a link
# named as the installed command: --help prints the usage under that name on
# standard output; a wrong call prints one line, starting with that name, on
# standard error, fails, and leaves no output file.
#   RenderCommandCheck.sh <velmora_render> <Velmora.vst3>
set -euo pipefail
export LC_ALL=C
tool=$(realpath "$1")
vst3=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ln -s "$tool" "$work/velmora-render"
wet="$work/wet.wav"
failed=0

report() {
    printf '%s %s: %s\n' "$name" "$label" "$1"
    printf '  stdout: %s\n  stderr: %s\n' "$(cat "$work/out")" "$(cat "$work/err")"
    failed=1
}

# Exactly one line, ending in a line break.
is_one_line() {
    local text
    text=$(cat "$1")
    [ -n "$text" ] && [[ $text != *$'\n'* ]] && [ "$(stat -c %s "$1")" -eq $((${#text} + 1)) ]
}

check() {
    local expected=$1
    shift
    label=$(printf '%q ' "$@")
    local status=0
    "$run" "$@" >"$work/out" 2>"$work/err" || status=$?
    if [ "$expected" = ok ]; then
        [ "$status" -eq 0 ] || report "exit $status, expected 0"
        [ -s "$work/err" ] && report "wrote to standard error"
        head -n1 "$work/out" | grep -q "^usage: $name --out " || report "no usage under its own name on standard output"
        grep -q -- "$other" "$work/out" && report "names itself $other"
    else
        [ "$status" -ne 0 ] || report "exit 0, expected a failure"
        [ -s "$work/out" ] && report "wrote to standard output"
        is_one_line "$work/err" || report "not exactly one line on standard error"
        head -n1 "$work/err" | grep -q "^$name: " || report "the error does not start with '$name: '"
        [ -e "$wet" ] && report "left an output file"
    fi
    rm -f "$wet"
}

for run in "$tool" "$work/velmora-render"; do
    name=$(basename "$run")
    other=$([ "$name" = velmora-render ] && echo velmora_render || echo velmora-render)
    check ok   --help
    check ok   -h
    check ok   --out "$wet" --help
    check fail --frobnicate
    check fail --in "$work/dry.wav"
    check fail --out
    check fail --out "$wet" --set mix=loud
    check fail --out "$wet" --set mix
    check fail --out "$wet" --tail 700
    check fail --out "$wet" --bpm fast
    check fail --out "$wet" --bpm 0
    check fail --out "$wet" --bpm 1000
    check fail --out "$wet" --bpm
    check fail --in "$work/no"$'\n'"such.wav" --out "$wet"
    # Found wrong only once the plug-in is loaded.
    check fail --plugin "$vst3" --out "$wet" --set nosuch=1
done
exit "$failed"
