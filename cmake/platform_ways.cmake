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

# grixzarn_take_way(NAME CHECK WAY CHECK WAY ... FALLBACK): GRIXZARN_<NAME>_WAY becomes
# GRIXZARN_<NAME> where that is set, else the WAY of the first CHECK that passed, else FALLBACK.
function(grixzarn_take_way name)
  set(ways ${ARGN})
  list(POP_BACK ways way)
  set(allowed ${way})
  while(ways)
    list(POP_BACK ways candidate check)
    list(APPEND allowed ${candidate})
    if(${check})
      set(way ${candidate})
    endif()
  endwhile()
  if(NOT GRIXZARN_${name} STREQUAL "")
    set(way ${GRIXZARN_${name}})
  endif()
  if(NOT way IN_LIST allowed)
    message(FATAL_ERROR "GRIXZARN_${name} is one of ${allowed}, not ${way}")
  endif()
  set(GRIXZARN_${name}_WAY ${way} PARENT_SCOPE)
endfunction()

check_cxx_symbol_exists(getrandom sys/random.h GRIXZARN_HAS_GETRANDOM)
check_cxx_symbol_exists(arc4random_buf stdlib.h GRIXZARN_HAS_ARC4RANDOM)
grixzarn_take_way(RANDOM GRIXZARN_HAS_GETRANDOM getrandom GRIXZARN_HAS_ARC4RANDOM arc4random
                  urandom)

check_cxx_source_compiles("
  #include <sys/types.h>
  #include <sys/xattr.h>
  int main() { return static_cast<int>(flistxattr(0, nullptr, 0)); }" GRIXZARN_HAS_LINUX_XATTR)
check_cxx_source_compiles("
  #include <sys/xattr.h>
  int main() { return static_cast<int>(flistxattr(0, nullptr, 0, XATTR_NOFOLLOW)); }"
  GRIXZARN_HAS_DARWIN_XATTR)
grixzarn_take_way(XATTR GRIXZARN_HAS_LINUX_XATTR linux GRIXZARN_HAS_DARWIN_XATTR darwin none)

check_cxx_source_compiles("
  #include <fcntl.h>
  #include <unistd.h>
  int main() { int fds[2]; return pipe2(fds, O_CLOEXEC | O_NONBLOCK); }" GRIXZARN_HAS_PIPE2)
grixzarn_take_way(PIPE GRIXZARN_HAS_PIPE2 pipe2 fcntl)

# Whether poll takes terminals shows only when it runs; macOS's does not.
if(CMAKE_SYSTEM_NAME STREQUAL "Darwin")
  set(GRIXZARN_POLL_TAKES_TERMINALS OFF)
else()
  set(GRIXZARN_POLL_TAKES_TERMINALS ON)
endif()
grixzarn_take_way(WAIT GRIXZARN_POLL_TAKES_TERMINALS poll select)

check_cxx_symbol_exists(SIGRTMIN signal.h GRIXZARN_HAS_REALTIME_SIGNALS)
grixzarn_take_way(REALTIME_SIGNALS GRIXZARN_HAS_REALTIME_SIGNALS ON OFF)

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
