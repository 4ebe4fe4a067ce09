# What every cross build for Linux shares, for a toolchain file that has set GRIXZARN_TRIPLE
# (Debian's name of the cross compiler), GRIXZARN_QEMU (qemu-user's name of the machine) and
# CMAKE_SYSTEM_PROCESSOR: the compiler, the target's libraries under /usr/<triple>, and
# qemu-user to run the tests with, which names itself to them in GRIXZARN_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${GRIXZARN_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${GRIXZARN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env GRIXZARN_EMULATOR=qemu-${GRIXZARN_QEMU} qemu-${GRIXZARN_QEMU} -L /usr/${GRIXZARN_TRIPLE})
