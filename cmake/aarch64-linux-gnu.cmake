# Cross build for 64-bit ARM Linux (the `arm64` preset): Debian 12's aarch64 cross compiler
# (g++-aarch64-linux-gnu) against the arm64 builds of the libraries installed through multiarch
# (libspng-dev:arm64, ...; tools/arm64.sh installs them). Programs run through qemu's user-mode
# emulation, so ctest runs the tests as it does on the build machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# GCC notes each std::pair<float, float> passed by value that GCC 10 changed the ABI of; everything
# here is built by the one compiler, so the note says nothing about this build.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# Multiarch keeps the arm64 libraries in /usr/lib/aarch64-linux-gnu beside the build machine's:
# CMake's find_library and find_package look under lib/<arch> for this architecture only, and the
# compiler's own search list already has /usr/include/aarch64-linux-gnu before /usr/include.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config would otherwise hand out the x86-64 .pc files (whose -L paths the cross linker
# rejects, or worse, silently mixes); arch-independent ones (header-only libraries) stay visible.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# The programs run on the arm64 C library that multiarch installed with the libraries (libc6:arm64,
# /lib/ld-linux-aarch64.so.1), so qemu needs no -L: `-L /usr/aarch64-linux-gnu` would start them on
# the cross toolchain's loader, which finds multiarch's libc.so.6 of another Debian revision, and a
# loader and libc that differ hang at the first thread's exit (its thread_local destructors).
find_program(TS_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TS_QEMU_AARCH64})
