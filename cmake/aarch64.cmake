# Cross build for 64-bit ARM Linux with Debian's aarch64-linux-gnu cross compiler; the tests run
# under qemu-aarch64.
set(GRIXZARN_TRIPLE aarch64-linux-gnu)
set(GRIXZARN_QEMU aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
