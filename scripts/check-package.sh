#!/usr/bin/env bash
# Checks a built package with Debian's checkers and fails on any error or
# warning: lintian on the .deb, desktop-file-validate on its desktop entry,
# appstreamcli on its AppStream metadata, lv2_validate on its LV2 bundles.
#   scripts/check-package.sh build/package/velmora_<version>_<arch>.deb
set -euo pipefail
deb="${1:?usage: scripts/check-package.sh <package.deb>}"

lintian --fail-on error,warning "$deb"
echo "lintian: no error, no warning"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
# desktop-file-validate fails on errors only; it prints warnings and hints.
desktop=$(desktop-file-validate "$unpacked"/usr/share/applications/*.desktop 2>&1) && [ -z "$desktop" ] ||
    { echo "$desktop" >&2; exit 1; }
echo "desktop-file-validate: no error, warning or hint"
appstreamcli validate --no-net --pedantic "$unpacked"/usr/share/metainfo/*.metainfo.xml
# The plug-in and its presets, as a host sees them: no error and no warning.
lv2=$(lv2_validate "$unpacked"/usr/lib/lv2/Velmora.lv2/*.ttl 2>&1 | grep -v '^Skipping file ' || true)
echo "lv2_validate: ${lv2##*$'\n'}"
if grep -qE '^(error|warning)' <<< "$lv2"; then
    echo "$lv2" >&2
    exit 1
fi
echo "check-package: $deb passes lintian, desktop-file-validate, appstreamcli and lv2_validate"
