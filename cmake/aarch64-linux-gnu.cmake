# Cross build for 64-bit Arm (Debian arm64) on another Debian machine, with
# Debian's cross compiler (crossbuild-essential-arm64) and the multiarch
# :arm64 development packages (scripts/setup-arm64.sh installs both).
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Tests, and the programs the build itself runs, execute under user-mode
# emulation with the multiarch :arm64 libraries from the root. The dynamic
# loader must come from the same glibc build as libc.so.6: the cross
# toolchain's own copy (/usr/aarch64-linux-gnu) is an older build whose private
# loader data is laid out differently, and with it the first pthread_create
# spins forever in libc's stack cache.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /)

# pkg-config must report the arm64 libraries, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# JUCE's modules are architecture-independent sources, but its CMake package
# comes with juceaide, which the build runs: take the build machine's.
if(NOT JUCE_DIR)
    execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
        OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(GLOB JUCE_DIR "/usr/lib/${build_multiarch}/cmake/JUCE-*")
endif()
