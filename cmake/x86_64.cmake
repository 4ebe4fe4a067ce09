# Cross build for x86-64 Linux, for a release made on another machine (Debian's package
# g++-x86-64-linux-gnu); the tests run under qemu-x86_64.
set(GRIXZARN_TRIPLE x86_64-linux-gnu)
set(GRIXZARN_QEMU x86_64)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
