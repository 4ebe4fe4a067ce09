# The calls that differ between the POSIX systems the program runs on, each taken the way this
# system has it, found when the build is configured. Each can also be forced to a portable way
# (-DGRIXZARN_RANDOM=urandom, say), so that the ways other systems take are built and tested
# on Linux too: `make test-portable` forces them all.
#
#   GRIXZARN_RANDOM   getrandom | arc4random | urandom    unpredictable numbers for file names
#   GRIXZARN_XATTR    linux | darwin | none               extended attributes of open files
#   GRIXZARN_PIPE     pipe2 | fcntl                       the signal wake-up pipe's flags
#   GRIXZARN_WAIT     poll | select                       waiting on the terminal (macOS's poll
#                                                         does not take devices)
#   GRIXZARN_REALTIME_SIGNALS  ON | OFF                   watching SIGRTMIN to SIGRTMAX
#
# grixzarn_platform_ways(TARGET) gives a target the choices as compile definitions; only the
# platform files of console/files and console/terminal read them.
include(CheckCXXSourceCompiles)
include(CheckCXXSymbolExists)

set(GRIXZARN_RANDOM "" CACHE STRING "getrandom, arc4random or urandom (empty: found)")
set(GRIXZARN_XATTR "" CACHE STRING "linux, darwin or none (empty: found)")
set(GRIXZARN_PIPE "" CACHE STRING "pipe2 or fcntl (empty: found)")
set(GRIXZARN_WAIT "" CACHE STRING "poll or select (empty: found)")
set(GRIXZARN_REALTIME_SIGNALS "" CACHE STRING "ON or OFF (empty: found)")

if(GRIXZARN_RANDOM STREQUAL "")
  check_cxx_symbol_exists(getrandom sys/random.h GRIXZARN_HAS_GETRANDOM)
  check_cxx_symbol_exists(arc4random_buf stdlib.h GRIXZARN_HAS_ARC4RANDOM)
  if(GRIXZARN_HAS_GETRANDOM)
    set(GRIXZARN_RANDOM_WAY getrandom)
  elseif(GRIXZARN_HAS_ARC4RANDOM)
    set(GRIXZARN_RANDOM_WAY arc4random)
  else()
    set(GRIXZARN_RANDOM_WAY urandom)
  endif()
else()
  set(GRIXZARN_RANDOM_WAY ${GRIXZARN_RANDOM})
endif()

if(GRIXZARN_XATTR STREQUAL "")
  check_cxx_source_compiles("
    #include <sys/types.h>
    #include <sys/xattr.h>
    int main() { return static_cast<int>(flistxattr(0, nullptr, 0)); }"
    GRIXZARN_HAS_LINUX_XATTR)
  check_cxx_source_compiles("
    #include <sys/xattr.h>
    int main() { return static_cast<int>(flistxattr(0, nullptr, 0, XATTR_NOFOLLOW)); }"
    GRIXZARN_HAS_DARWIN_XATTR)
  if(GRIXZARN_HAS_LINUX_XATTR)
    set(GRIXZARN_XATTR_WAY linux)
  elseif(GRIXZARN_HAS_DARWIN_XATTR)
    set(GRIXZARN_XATTR_WAY darwin)
  else()
    set(GRIXZARN_XATTR_WAY none)
  endif()
else()
  set(GRIXZARN_XATTR_WAY ${GRIXZARN_XATTR})
endif()

if(GRIXZARN_PIPE STREQUAL "")
  check_cxx_source_compiles("
    #include <fcntl.h>
    #include <unistd.h>
    int main() { int fds[2]; return pipe2(fds, O_CLOEXEC | O_NONBLOCK); }"
    GRIXZARN_HAS_PIPE2)
  if(GRIXZARN_HAS_PIPE2)
    set(GRIXZARN_PIPE_WAY pipe2)
  else()
    set(GRIXZARN_PIPE_WAY fcntl)
  endif()
else()
  set(GRIXZARN_PIPE_WAY ${GRIXZARN_PIPE})
endif()

if(GRIXZARN_WAIT STREQUAL "")
  if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
    set(GRIXZARN_WAIT_WAY select)
  else()
    set(GRIXZARN_WAIT_WAY poll)
  endif()
else()
  set(GRIXZARN_WAIT_WAY ${GRIXZARN_WAIT})
endif()

if(GRIXZARN_REALTIME_SIGNALS STREQUAL "")
  check_cxx_symbol_exists(SIGRTMIN signal.h GRIXZARN_HAS_REALTIME_SIGNALS)
  if(GRIXZARN_HAS_REALTIME_SIGNALS)
    set(GRIXZARN_REALTIME_SIGNALS_WAY ON)
  else()
    set(GRIXZARN_REALTIME_SIGNALS_WAY OFF)
  endif()
else()
  set(GRIXZARN_REALTIME_SIGNALS_WAY ${GRIXZARN_REALTIME_SIGNALS})
endif()

foreach(way RANDOM:getrandom|arc4random|urandom XATTR:linux|darwin|none PIPE:pipe2|fcntl
            WAIT:poll|select REALTIME_SIGNALS:ON|OFF)
  string(REPLACE ":" ";" parts ${way})
  list(GET parts 0 name)
  list(GET parts 1 allowed)
  string(REPLACE "|" ";" allowed ${allowed})
  if(NOT GRIXZARN_${name}_WAY IN_LIST allowed)
    message(FATAL_ERROR "GRIXZARN_${name} is one of ${allowed}, not ${GRIXZARN_${name}_WAY}")
  endif()
endforeach()
message(STATUS "Platform ways: random ${GRIXZARN_RANDOM_WAY}, attributes ${GRIXZARN_XATTR_WAY}, "
               "pipe ${GRIXZARN_PIPE_WAY}, wait ${GRIXZARN_WAIT_WAY}, "
               "real-time signals ${GRIXZARN_REALTIME_SIGNALS_WAY}")

function(grixzarn_platform_ways target)
  string(TOUPPER "${GRIXZARN_RANDOM_WAY};${GRIXZARN_XATTR_WAY};${GRIXZARN_PIPE_WAY}" ways)
  list(GET ways 0 random)
  list(GET ways 1 xattr)
  list(GET ways 2 pipe)
  string(TOUPPER ${GRIXZARN_WAIT_WAY} wait)
  target_compile_definitions(${target} PRIVATE
    GRIXZARN_RANDOM_${random}=1 GRIXZARN_XATTR_${xattr}=1 GRIXZARN_PIPE_${pipe}=1
    GRIXZARN_WAIT_${wait}=1 GRIXZARN_REALTIME_SIGNALS_${GRIXZARN_REALTIME_SIGNALS_WAY}=1)
endfunction()
