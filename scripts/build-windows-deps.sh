#!/usr/bin/env bash
# Builds the libraries the Windows build needs that Debian has no MinGW build
# of: libpng 1.6 and libjpeg-turbo (JUCE's image loaders) and expat (the
# saved-state reader), from Debian's own source packages, and GoogleTest from
# Debian's libgtest-dev sources (/usr/src/googletest), as static libraries with
# the MinGW toolchain, into PREFIX (by default build-windows/deps). The sources come through an apt configuration of
# the build's own (its sources list, lists and cache below PREFIX's parent):
# the system's apt sources stay as they are, and nothing is installed into the
# system. A complete PREFIX is left as it is.
#   scripts/build-windows-deps.sh [PREFIX]
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir="$PWD"
prefix="$(realpath -m "${1:-build-windows/deps}")"
work="$(dirname "$prefix")/deps-work"
jobs="${JOBS:-$(nproc)}"
toolchain="$source_dir/cmake/x86_64-w64-mingw32.cmake"

complete() {
    local f
    for f in lib/libpng16.a lib/libjpeg.a lib/libexpat.a lib/libgtest.a include/png.h include/jpeglib.h include/jpegint.h include/jconfig.h; do
        [ -f "$prefix/$f" ] || return 1
    done
}
if complete; then
    echo "build-windows-deps: $prefix is complete"
    exit 0
fi

# deb-src lines for the system's own Debian archive: the entries whose suites
# are this release's (bookworm, bookworm-updates, bookworm-security).
system_source_lines() {
    local codename
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && uris != "")
                    for (s = 1; s <= split(suites, list, " "); ++s)
                        if (list[s] == codename || index(list[s], codename "-") == 1)
                            for (u = 1; u <= split(uris, ulist, " "); ++u)
                                printf "deb-src %s %s %s %s\n", signed, ulist[u], list[s], components
                types = uris = suites = components = signed = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            { key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ /, "") }
            key == "Types" { types = $0 }
            key == "URIs" { uris = $0 }
            key == "Suites" { suites = $0 }
            key == "Components" { components = $0 }
            key == "Signed-By" { signed = "[signed-by=" $0 "]" }
            END { flush() }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v codename="$codename" '
            $1 != "deb" { next }
            { options = ""; i = 2 }
            $2 ~ /^\[/ { while ($i !~ /\]$/) options = options $(i++) " "; options = options $(i++) }
            $(i + 1) == codename || index($(i + 1), codename "-") == 1 {
                line = "deb-src " options; for (j = i; j <= NF; ++j) line = line " " $j; print line }' "$f"
    done
}

fetch_sources() {
    local apt_dir="$work/apt"
    mkdir -p "$apt_dir/parts" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" "$work/src"
    system_source_lines > "$apt_dir/sources.list"
    [ -s "$apt_dir/sources.list" ] || { echo "build-windows-deps: no Debian archive in the system's apt sources" >&2; exit 1; }
    local apt=(apt-get -q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
               -o "Dir::State=$apt_dir/state" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
    "${apt[@]}" update
    rm -rf "$work/src" && mkdir -p "$work/src"
    (cd "$work/src" && "${apt[@]}" source libpng1.6 libjpeg-turbo expat)
}

# The folder dpkg-source unpacked a source package into.
unpacked() {
    find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1
}

build_jpeg() {
    local src
    src="$(unpacked libjpeg-turbo)"
    # No SIMD: it needs nasm, and the C decoder gives the same pixels.
    cmake -S "$src" -B "$work/build-jpeg" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF -DWITH_JAVA=OFF
    cmake --build "$work/build-jpeg" -j "$jobs"
    cmake --install "$work/build-jpeg"
    # JUCE's loader defines JPEG_INTERNALS, which includes jpegint.h.
    install -m 644 "$src/jpegint.h" "$prefix/include/"
    # The Windows jconfig.h leaves boolean to rpcndr.h once windows.h is in,
    # but JUCE includes jpeglib.h inside a namespace of its own and takes
    # boolean from there: define it always (the same unsigned char).
    sed -i 's|^#ifndef __RPCNDR_H__.*$|#if 1 /* boolean always, for JUCE (scripts/build-windows-deps.sh) */|' "$prefix/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"
}

build_png() {
    local src
    src="$(unpacked libpng1.6)"
    cmake -S "$src" -B "$work/build-png" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DSKIP_INSTALL_PROGRAMS=ON
    cmake --build "$work/build-png" -j "$jobs"
    cmake --install "$work/build-png"
}

build_expat() {
    # As Debian builds it: XML_GE=1 for its allocation limits. Its security
    # patches test "XML_DTD == 1", which configure defines and CMake leaves empty.
    # The library lives in a folder of its own inside the source package.
    cmake -S "$(unpacked expat)/expat" -B "$work/build-expat" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_C_FLAGS=-DXML_GE=1 -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
        -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON
    sed -i 's|^#define XML_DTD$|#define XML_DTD 1|' "$work/build-expat/expat_config.h"
    grep -q '^#define XML_DTD 1$' "$work/build-expat/expat_config.h"
    cmake --build "$work/build-expat" -j "$jobs"
    cmake --install "$work/build-expat"
}

build_gtest() {
    cmake -S /usr/src/googletest -B "$work/build-gtest" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON
    cmake --build "$work/build-gtest" -j "$jobs"
    cmake --install "$work/build-gtest"
}

fetch_sources
build_jpeg
build_png
build_expat
build_gtest
complete || { echo "build-windows-deps: $prefix is incomplete after the build" >&2; exit 1; }
echo "build-windows-deps: built into $prefix"
