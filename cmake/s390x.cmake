# Cross build for s390x Linux, big-endian with Debian's s390x-linux-gnu cross compiler; the tests
# run under qemu-s390x.
set(GRIXZARN_TRIPLE s390x-linux-gnu)
set(GRIXZARN_QEMU s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross_linux.cmake)
