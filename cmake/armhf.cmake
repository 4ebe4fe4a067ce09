# Cross build for 32-bit ARM Linux (Raspberry Pi OS) with Debian's arm-linux-gnueabihf cross
# compiler; the tests run under qemu-arm.
set(GRIXZARN_TRIPLE arm-linux-gnueabihf)
set(GRIXZARN_QEMU arm)
set(CMAKE_SYSTEM_PROCESSOR arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
