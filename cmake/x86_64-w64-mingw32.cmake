# Cross build for Windows x64 on Debian amd64, with Debian's MinGW-w64 (posix
# threads) and the libraries scripts/build-windows-deps.sh builds into the
# build folder's deps/ (scripts/setup-windows.sh installs the rest).
#   cmake -S . -B build-windows --toolchain cmake/x86_64-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The GCC runtime, the C++ library and winpthread go inside each binary: a
# plug-in DLL imports nothing a user's Windows lacks.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endforeach()

if(NOT VELMORA_WINDOWS_DEPS)
    set(VELMORA_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps")
endif()
set(CMAKE_FIND_ROOT_PATH "${VELMORA_WINDOWS_DEPS}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORA_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Tests, and the programs the build itself runs, run under Wine, in a Wine
# prefix (its own C: drive and user folders) inside the build folder, without
# Wine's offers to install Mono and Gecko, which nothing here needs.
set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine" WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml=" wine)

# JUCE's modules are sources, but its CMake package comes with juceaide, which
# the build runs: take the build machine's.
if(NOT JUCE_DIR)
    execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
        OUTPUT_VARIABLE build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(GLOB JUCE_DIR "/usr/lib/${build_multiarch}/cmake/JUCE-*")
endif()
