#!/usr/bin/env bash
# Builds the libraries the Windows build needs that Debian has no MinGW build
# of: libpng 1.6 and libjpeg-turbo (JUCE's image loaders) and expat (the
# saved-state reader), from Debian's own source packages, and GoogleTest from
# Debian's libgtest-dev sources (/usr/src/googletest), and Google Benchmark
# (the engine benchmark) from Debian's source package, as static libraries with
# the MinGW toolchain, into PREFIX (by default build-windows/deps). And glibc's
# single-precision maths (sinf, cosf, powf, exp2f, expf, logf, log10f), from
# Debian's glibc source: MinGW's round the double result instead, which
# differs in the last bit about once in a hundred calls, and the renders are
# to be bit for bit those of Linux. The sources come through an apt configuration of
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
    for f in lib/libpng16.a lib/libjpeg.a lib/libexpat.a lib/libgtest.a lib/libbenchmark.a lib/libglibcmathf.a include/png.h include/jpeglib.h include/jpegint.h include/jconfig.h; do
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
    (cd "$work/src" && "${apt[@]}" source libpng1.6 libjpeg-turbo expat glibc benchmark)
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

# Its own tests and GoogleTest stay out; the library alone, as Debian builds it
# (which names the version itself: the source package has no git history).
build_benchmark() {
    local src
    src="$(unpacked benchmark)"
    cmake -S "$src" -B "$work/build-benchmark" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DGIT_VERSION="${src##*/benchmark-}" -DBUILD_SHARED_LIBS=OFF -DBENCHMARK_ENABLE_TESTING=OFF \
        -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF
    cmake --build "$work/build-benchmark" -j "$jobs"
    cmake --install "$work/build-benchmark"
}

# The few internal headers glibc's float maths include, reduced to what those files use.
write_glibc_shim() {
    local shim="$1"
    mkdir -p "$shim"
    cat > "$shim/prelude.h" <<'SHIM'
#include <stdint.h>
#include <string.h>
#define attribute_hidden
#define __glibc_likely(c) __builtin_expect ((c), 1)
#define __glibc_unlikely(c) __builtin_expect ((c), 0)
#define strong_alias(from, to)
#define versioned_symbol(lib, local, symbol, version)
#define libm_alias_float(from, to)
#define libm_alias_float_other(from, to)
#define libm_alias_finite(from, to)
static inline int shim_issignalingf (float x) { uint32_t u; memcpy (&u, &x, 4); return (u & 0x7fc00000) == 0x7f800000 && (u & 0x003fffff) != 0; }
#define issignaling(x) shim_issignalingf (x)
SHIM
    cat > "$shim/math_private.h" <<'SHIM'
#define GET_FLOAT_WORD(i, d) do { float f_ = (d); uint32_t u_; memcpy (&u_, &f_, 4); (i) = u_; } while (0)
#define SET_FLOAT_WORD(d, i) do { uint32_t u_ = (i); float f_; memcpy (&f_, &u_, 4); (d) = f_; } while (0)
SHIM
    cat > "$shim/math-barriers.h" <<'SHIM'
#define math_opt_barrier(x) ({ __typeof (x) x_ = (x); __asm ("" : "+x" (x_)); x_; })
#define math_force_eval(x) ({ __typeof (x) x_ = (x); __asm __volatile ("" : : "x" (x_)); })
SHIM
    echo '#define math_narrow_eval(x) (x)' > "$shim/math-narrow-eval.h"
    echo '#define HIGH_ORDER_BIT_IS_SET_FOR_SNAN 0' > "$shim/nan-high-order-bit.h"
    echo '#define FIX_INT_FP_CONVERT_ZERO 0' > "$shim/fix-int-fp-convert-zero.h"
    : > "$shim/libm-alias-float.h"
    : > "$shim/libm-alias-finite.h"
    # GCC joins sin and cos of one argument into sincos. MinGW's sincos is x87
    # code in the same object as its sincosf, which would then clash with
    # glibc's: here it is the two functions it stands for, as in glibc.
    cat > "$shim/sincos.c" <<'SHIM'
#include <math.h>
void sincos (double x, double* s, double* c) { *s = sin (x); *c = cos (x); }
SHIM
}

# Built as glibc builds them for x86-64's baseline (no FMA), under the C names.
build_glibc_maths() {
    local src objects=()
    src="$(unpacked glibc)/sysdeps/ieee754/flt-32"
    write_glibc_shim "$work/glibc-shim"
    mkdir -p "$work/build-glibcmathf"
    local names=(-D__sinf=sinf -D__cosf=cosf -D__sincosf=sincosf -D__powf=powf -D__exp2f=exp2f -D__expf=expf
                 -D__logf=logf -D__ieee754_logf=logf -D__ieee754_log10f=log10f)
    local f
    for f in s_sinf s_cosf s_sincosf s_sincosf_data e_powf e_powf_log2_data e_exp2f e_exp2f_data e_expf \
             e_logf e_logf_data e_log10f math_errf; do
        x86_64-w64-mingw32-gcc-posix -O2 -std=gnu11 -ffp-contract=off -include "$work/glibc-shim/prelude.h" \
            -I"$work/glibc-shim" -I"$src" "${names[@]}" -c "$src/$f.c" -o "$work/build-glibcmathf/$f.o"
        objects+=("$work/build-glibcmathf/$f.o")
    done
    # No builtins: GCC would join the two calls back into sincos.
    x86_64-w64-mingw32-gcc-posix -O2 -fno-builtin -c "$work/glibc-shim/sincos.c" -o "$work/build-glibcmathf/sincos.o"
    objects+=("$work/build-glibcmathf/sincos.o")
    mkdir -p "$prefix/lib"
    rm -f "$prefix/lib/libglibcmathf.a"
    x86_64-w64-mingw32-ar rcs "$prefix/lib/libglibcmathf.a" "${objects[@]}"
}

fetch_sources
build_glibc_maths
build_jpeg
build_png
build_expat
build_gtest
build_benchmark
complete || { echo "build-windows-deps: $prefix is incomplete after the build" >&2; exit 1; }
echo "build-windows-deps: built into $prefix"
