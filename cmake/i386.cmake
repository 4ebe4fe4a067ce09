# Cross build for i386 Linux with Debian's i686-linux-gnu cross compiler; the tests run under
# qemu-i386.
set(GRIXZARN_TRIPLE i686-linux-gnu)
set(GRIXZARN_QEMU i386)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
