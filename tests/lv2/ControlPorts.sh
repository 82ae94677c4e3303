#!/usr/bin/env bash
# The plug-in's control inputs in port order, one "symbol default" line each,
# as lilv reads them from the bundle on LV2_PATH: what a host that sets every
# control by position has to give.
#   ControlPorts.sh <plug-in URI>
set -euo pipefail
lv2info "$1" | awk '
    function flush() {
        if (! control || ! input || symbol == "")
            return
        if (value == "") {
            print "no default for the control " symbol > "/dev/stderr"
            failed = 1
        }
        print symbol, value
    }
    /^\tPort [0-9]+:$/ { flush(); control = input = 0; symbol = value = "" }
    /#ControlPort$/ { control = 1 }
    /#InputPort$/ { input = 1 }
    /^\t\tSymbol:/ { symbol = $2 }
    /^\t\tDefault:/ { value = $2 }
    END { flush(); exit failed }'
