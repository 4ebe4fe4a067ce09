# Cross build for x86-64 Linux with Debian's x86-64-linux-gnu cross compiler, for a release
# made on another machine; the tests run under qemu-user (qemu-x86_64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR env;GRIXZARN_EMULATOR=qemu-x86_64;qemu-x86_64;-L;/usr/x86_64-linux-gnu)
