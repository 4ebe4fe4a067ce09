#!/usr/bin/env bash
# What a make command needs, checked before it starts: for each thing missing, one line with
# the Debian packages that bring it, then a failure. Silent when all is there. The README's
# "What each command needs" lists the same packages.
#   tests/tools/needs.sh COMMAND...   (build, run, test, test-sanitize, fuzz, bench, package,
#                                     test-libcxx, cross-TARGET, release-TARGET, windows,
#                                     test-windows)
set -u

missing=0
lack() {  # lack WHAT PACKAGES
  echo "make $command needs $1: apt-get install $2" >&2
  missing=1
}
have() { command -v "$1" >/dev/null 2>&1; }

# A header the C++ compiler finds, or a program that compiler and flags can link.
compiles() { printf '#include <%s>\n' "$1" | "$cxx" -std=c++20 -x c++ -E - >/dev/null 2>&1; }
links_fuzzer() {
  local folder status
  folder="$(mktemp -d)" || return 1
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) {return 0;}\n' \
    >"$folder/probe.cpp"
  "${FUZZ_CXX:-clang++}" -fsanitize=fuzzer,address,undefined "$folder/probe.cpp" \
    -o "$folder/probe" >/dev/null 2>&1
  status=$?
  rm -rf "$folder"
  return $status
}

build_tools() {
  have cmake || lack cmake cmake
  have "$cxx" || lack "a C++ compiler ($cxx)" g++
}
test_tools() {
  build_tools
  have "$cxx" && ! compiles gtest/gtest.h && lack GoogleTest libgtest-dev
  have python3 || lack python3 python3
  have tmux || lack tmux tmux
}

check() {
  command="$1"
  cxx="${CXX:-c++}"
  case "$command" in
    build|run) build_tools ;;
    test|test-sanitize) test_tools ;;
    fuzz)
      have cmake || lack cmake cmake
      if ! have "${FUZZ_CXX:-clang++}"; then
        lack clang++ "clang libclang-rt-14-dev"
      elif ! links_fuzzer; then
        lack "libFuzzer and the sanitizers' runtimes for clang" libclang-rt-14-dev
      fi
      cxx="${FUZZ_CXX:-clang++}"
      have "$cxx" && ! compiles gtest/gtest.h && lack GoogleTest libgtest-dev
      ;;
    bench)
      build_tools
      have python3 || lack python3 python3
      have tmux || lack tmux tmux
      have pkg-config || lack pkg-config pkg-config
      have "$cxx" && ! compiles ncurses.h && lack ncurses libncurses-dev
      have "$cxx" && ! compiles benchmark/benchmark.h && lack "Google Benchmark" libbenchmark-dev
      ;;
    test-libcxx)  # clang over LLVM's C++ library, GoogleTest built from its sources
      cxx="${CLANG_CXX:-clang++}"
      have cmake || lack cmake cmake
      have "$cxx" || lack "$cxx" clang
      have python3 || lack python3 python3
      have tmux || lack tmux tmux
      have "$cxx" && ! printf '#include <vector>\n' |
        "$cxx" -std=c++20 -stdlib=libc++ -x c++ -E - >/dev/null 2>&1 && lack libc++ "libc++-dev libc++abi-dev"
      [ -f /usr/src/googletest/CMakeLists.txt ] || lack "GoogleTest's sources" libgtest-dev
      ;;
    release-*)  # a static release binary of a target: its compiler, the machine's own or a cross one
      local target="${command#release-}" triple
      command=release
      have cmake || lack cmake cmake
      if [ "$target" = "$(uname -m)" ]; then
        build_tools
      else
        case "$target" in
          x86_64) triple=x86_64-linux-gnu ;;
          armhf) triple=arm-linux-gnueabihf ;;
          aarch64) triple=aarch64-linux-gnu ;;
          *) echo "make release: RELEASE_TARGETS are among x86_64, aarch64, armhf" >&2; exit 2 ;;
        esac
        have "$triple-g++" || lack "$triple-g++" "g++-${triple//_/-}"
      fi
      ;;
    cross-*)  # the unit tests of another target, under qemu-user
      local target="${command#cross-}" triple qemu
      case "$target" in
        armhf) triple=arm-linux-gnueabihf qemu=arm ;;
        aarch64) triple=aarch64-linux-gnu qemu=aarch64 ;;
        i386) triple=i686-linux-gnu qemu=i386 ;;
        s390x) triple=s390x-linux-gnu qemu=s390x ;;
        *) echo "make cross: TARGET is one of armhf, aarch64, i386, s390x" >&2; exit 2 ;;
      esac
      command=cross
      have cmake || lack cmake cmake
      have python3 || lack python3 python3
      have "$triple-g++" || lack "$triple-g++" "g++-$triple"
      have "qemu-$qemu" || lack "qemu-$qemu" qemu-user
      [ -f /usr/src/googletest/CMakeLists.txt ] || lack "GoogleTest's sources" libgtest-dev
      ;;
    package)
      build_tools
      have dpkg-deb || lack dpkg-deb dpkg
      ;;
    windows)
      have cmake || lack cmake cmake
      have x86_64-w64-mingw32-g++-posix || lack "MinGW-w64's C++ compiler" g++-mingw-w64-x86-64
      ;;
    test-windows)
      test_tools
      have x86_64-w64-mingw32-g++-posix || lack "MinGW-w64's C++ compiler" g++-mingw-w64-x86-64
      [ -f /usr/src/googletest/googletest/CMakeLists.txt ] ||
        lack "GoogleTest's sources" googletest
      have wine || lack wine "wine wine64"
      ;;
    *) echo "usage: $0 build|run|test|test-sanitize|fuzz|bench|package|test-libcxx|cross-TARGET|release-TARGET|windows|test-windows..." >&2
       exit 2 ;;
  esac
}

[ $# -gt 0 ] || check ""
for command in "$@"; do check "$command"; done
exit "$missing"
