#!/usr/bin/env bash
# Puts on the machine, where it can, what the tests drive and check with beyond the README's
# base packages: GNU screen; the terminfo entries that Debian keeps in ncurses-term (st,
# rxvt-unicode, putty, vte, konsole) and kitty's own (kitty-terminfo, xterm-kitty); the code
# page 437 locale's sources (locales); mandoc and groff, which check the manual page.
# Installs only as root with apt-get, saying in one line what; otherwise, or when the packages
# cannot be fetched, it says so and the tests that need them are skipped (the skip summary at
# the end of `make test` names them). Never fails the build.
#
#   tests/tools/install_test_tools.sh        what `make test` drives and checks with
#   tests/tools/install_test_tools.sh ci     and what `.ci/run` builds and runs the other
#                                            targets with: clang, libc++ and the fuzzers'
#                                            runtime, the armhf and s390x cross compilers
#                                            with qemu-user, MinGW-w64 with wine, valgrind,
#                                            lintian and dpkg-dev
#
# apt-get runs with no terminal at all: in a session of its own, input from /dev/null. Under
# `timeout` alone it would sit in a background process group of the user's terminal, where
# the first thing that touches the terminal stops it until the timeout kills it.
set -u

missing=()
command -v screen >/dev/null 2>&1 || missing+=(screen)
infocmp st-256color >/dev/null 2>&1 || missing+=(ncurses-term)
infocmp xterm-kitty >/dev/null 2>&1 || missing+=(kitty-terminfo)
[ -e /usr/share/i18n/charmaps/IBM437.gz ] || missing+=(locales)
command -v mandoc >/dev/null 2>&1 || missing+=(mandoc)
command -v groff >/dev/null 2>&1 || missing+=(groff-base)
if [ "${1:-}" = ci ]; then
  command -v clang++ >/dev/null 2>&1 || missing+=(clang)
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a' >/dev/null ||
    missing+=(libclang-rt-14-dev)
  [ -e /usr/lib/llvm-14/include/c++/v1/vector ] || [ -e /usr/include/c++/v1/vector ] ||
    missing+=(libc++-dev libc++abi-dev)
  command -v qemu-arm >/dev/null 2>&1 || missing+=(qemu-user)
  command -v arm-linux-gnueabihf-g++ >/dev/null 2>&1 || missing+=(g++-arm-linux-gnueabihf)
  command -v s390x-linux-gnu-g++ >/dev/null 2>&1 || missing+=(g++-s390x-linux-gnu)
  command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1 || missing+=(g++-mingw-w64-x86-64)
  command -v wine >/dev/null 2>&1 || missing+=(wine wine64)
  command -v valgrind >/dev/null 2>&1 || missing+=(valgrind)
  command -v lintian >/dev/null 2>&1 || missing+=(lintian)
  command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=(dpkg-dev)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
  echo "note: ${missing[*]} not installed (as root: apt-get install ${missing[*]});" \
       "the tests that need them are skipped" >&2
  exit 0
fi

detached() {  # runs a command with no terminal, for at most a quarter of an hour
  if command -v setsid >/dev/null 2>&1; then
    setsid -w timeout 900 "$@" </dev/null >/dev/null 2>&1
  else
    timeout --foreground 900 "$@" </dev/null >/dev/null 2>&1
  fi
}
install() {
  # Waits for another apt-get that holds the lock rather than failing at once.
  detached env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=120 "${missing[@]}"
}
echo "make test: apt-get install ${missing[*]}" >&2
if ! install; then
  detached apt-get update -q -o DPkg::Lock::Timeout=120
  install || echo "note: could not install ${missing[*]}; the tests that need them are skipped" >&2
fi
exit 0
