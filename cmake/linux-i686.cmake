# Builds 32-bit x86 Linux programs with the host's gcc and Debian's multilib
# packages (gcc-multilib, g++-multilib): 32-bit size_t and the limits of a
# 4 GB address space, tested on a 64-bit machine.
#
# Naming the system makes this a cross build, so the tests build GoogleTest
# from its sources instead of linking the host's 64-bit library. Programs are
# static, so they need no 32-bit shared libraries: they run natively where the
# kernel runs 32-bit code, and under qemu-i386 (set as
# CMAKE_CROSSCOMPILING_EMULATOR, as the linux32-qemu preset does) elsewhere.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32 -static")
