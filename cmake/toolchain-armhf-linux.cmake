# Cross build for 32-bit ARM Linux with hardware floating point (Debian's
# armhf, the 32-bit Raspberry Pi OS) with Debian's g++-arm-linux-gnueabihf;
# the programs it builds run under qemu-user (qemu-arm) with the target's
# libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Libraries from the cross compiler's folder only: its loader would look
# in the multiarch folder /usr/lib/arm-linux-gnueabihf first, where the target's
# own libc6 may be installed (for dpkg-shlibdeps) in another version than
# the loader's, and the two do not mix (threads hang or crash).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabihf -E LD_LIBRARY_PATH=/usr/arm-linux-gnueabihf/lib)
