# Quick start: `make run` builds the program and starts it here; `make test` builds and runs
# every test. Each command first says what it lacks on this machine (tests/tools/needs.sh).
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
NEEDS = tests/tools/needs.sh

.PHONY: all build configure run test test-sanitize fuzz bench clean install package \
        windows test-windows

all: build

configure:
	@$(NEEDS) $(if $(filter run,$(MAKECMDGOALS)),run,build)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program: the tests are built by `make test`.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target grixzarn
	$(BUILD_DIR)/grixzarn

# ctest in the build folder $(1), with the environment $(2); every test that skips records its
# reason, and one summary of them closes the run, whether it passed or not.
define run_ctest
	@rm -rf $(1)/skipped && mkdir -p $(1)/skipped
	GRIXZARN_SKIP_DIR=$(abspath $(1))/skipped $(2) ctest --test-dir $(1) --output-on-failure \
	  --no-tests=error -j $(JOBS); status=$$?; \
	  python3 tests/tools/skip_summary.py $(1)/skipped; exit $$status
endef

# The end-to-end tests also drive GNU screen and terminals whose terminfo entries a base system
# lacks, and the manual page and the package have checkers of their own; the set-up step
# installs them where it may (see tests/tools/install_test_tools.sh).
test:
	@$(NEEDS) test
	tests/tools/install_test_tools.sh
	$(MAKE) --no-print-directory build
	$(call run_ctest,$(BUILD_DIR))

# Bytes on the wire in tmux (against a lower bound and ncurses) step by step on tmux-256color
# and in total on each of BENCH_TERMS, a burst of keys on a slow line, start-up time, memory,
# and the CPU benchmarks; in a build of its own, so `test` never runs them.
BENCH_DIR ?= build-bench
BENCH_TERMS ?= tmux-256color screen xterm-256color linux rxvt-unicode-256color st-256color putty vt100 vt220 ansi
bench:
	@$(NEEDS) bench
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DGRIXZARN_BENCH=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_DIR) -j $(JOBS) --target grixzarn ncurses_replay cpu_bench presenter_bench
	python3 bench/measure.py --program $(BENCH_DIR)/grixzarn --replay $(BENCH_DIR)/bench/ncurses_replay $(BENCH_ARGS)
	python3 bench/measure.py --program $(BENCH_DIR)/grixzarn --replay $(BENCH_DIR)/bench/ncurses_replay --summary $(BENCH_TERMS:%=--term %)
	python3 bench/slow_line.py --program $(BENCH_DIR)/grixzarn
	$(BENCH_DIR)/bench/cpu_bench
	$(BENCH_DIR)/bench/presenter_bench

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_BUILD_DIR) build-fuzz $(WINDOWS_BUILD_DIR)

# The Windows console program, cross-built with MinGW-w64: $(WINDOWS_BUILD_DIR)/grixzarn.exe,
# one file that needs no DLL beside it. Its tests run under wine, in a scratch prefix: the
# unit tests of the shared and the Windows rooms, piped sessions compared byte for byte with
# the program built here, and a session in tmux.
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_CMAKE = cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_BUILD_TYPE=Release \
	-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	-DGRIXZARN_HOST_PROGRAM=$(abspath $(BUILD_DIR))/grixzarn $(CMAKE_FLAGS) >/dev/null
windows:
	@$(NEEDS) windows
	$(WINDOWS_CMAKE)
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS) --target grixzarn

test-windows:
	@$(NEEDS) test-windows
	$(MAKE) --no-print-directory build
	$(WINDOWS_CMAKE)
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)
	$(call run_ctest,$(WINDOWS_BUILD_DIR),tests/tools/with_wine_prefix.sh)

# Install and package. PREFIX and DESTDIR work as usual: make install PREFIX=$HOME/.local
PREFIX ?= /usr/local

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package lands in $(BUILD_DIR): grixzarn_<version>_<arch>.deb
package:
	@$(NEEDS) package
	$(MAKE) --no-print-directory build
	cd $(BUILD_DIR) && cpack -G DEB

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer. Every report
# fails the run: the first one stops the process, and reports land in one folder that must
# stay empty (a report from the program inside a terminal would not reach ctest's output).
SANITIZE_BUILD_DIR ?= build-sanitize
SANITIZE_REPORTS = $(abspath $(SANITIZE_BUILD_DIR))/sanitizer-reports
SANITIZE_OPTIONS = \
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:log_path=$(SANITIZE_REPORTS)/asan \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SANITIZE_REPORTS)/ubsan \
	LSAN_OPTIONS=log_path=$(SANITIZE_REPORTS)/lsan
test-sanitize:
	@$(NEEDS) test-sanitize
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIXZARN_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	rm -rf $(SANITIZE_REPORTS) && mkdir -p $(SANITIZE_REPORTS)
	$(call run_ctest,$(SANITIZE_BUILD_DIR),$(SANITIZE_OPTIONS))
	@if [ -n "$$(ls -A $(SANITIZE_REPORTS))" ]; then cat $(SANITIZE_REPORTS)/*; echo "sanitizer reports above"; exit 1; fi

# Every fuzz target for FUZZ_SECONDS each (see fuzz/run.sh), in a clang build of its own.
FUZZ_SECONDS ?= 60
fuzz:
	@$(NEEDS) fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh

# ---- Other targets, compilers and C++ libraries --------------------------------------------
# make cross TARGET=armhf|aarch64|i386|s390x: the program and its unit tests with Debian's cross
# compiler, the tests run under qemu-user, in build-$(TARGET) (cmake/$(TARGET).cmake). The
# end-to-end tests drive the host's terminals and are left to the native build.
.PHONY: cross test-clang test-libcxx test-portable release clean-other-builds
TARGET ?= armhf
cross:
	@$(NEEDS) cross-$(TARGET)
	cmake -S . -B build-$(TARGET) -DCMAKE_TOOLCHAIN_FILE=cmake/$(TARGET).cmake \
	  -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build build-$(TARGET) -j $(JOBS) --target grixzarn grixzarn_tests
	$(call run_ctest,build-$(TARGET))

# make test-clang: the whole suite built with clang over libstdc++, in build-clang; make
# test-libcxx: with clang over LLVM's libc++ (as FreeBSD and macOS have it), in build-libcxx.
CLANG_CXX ?= clang++
test-clang:
	@CXX=$(CLANG_CXX) $(NEEDS) test
	cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CLANG_CXX) \
	  $(CMAKE_FLAGS) >/dev/null
	cmake --build build-clang -j $(JOBS)
	$(call run_ctest,build-clang)

test-libcxx:
	@CLANG_CXX=$(CLANG_CXX) $(NEEDS) test-libcxx
	cmake -S . -B build-libcxx -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(CLANG_CXX) \
	  -DGRIXZARN_LIBCXX=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build build-libcxx -j $(JOBS)
	$(call run_ctest,build-libcxx)

# make test-portable: the whole suite with every portable way forced (cmake/platform_ways.cmake:
# the ways macOS and the BSDs take, where Linux has its own), in build-portable.
PORTABLE_FLAGS = -DGRIXZARN_RANDOM=urandom -DGRIXZARN_XATTR=none -DGRIXZARN_PIPE=fcntl \
  -DGRIXZARN_WAIT=select -DGRIXZARN_REALTIME_SIGNALS=OFF
test-portable:
	@$(NEEDS) test
	cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release $(PORTABLE_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build build-portable -j $(JOBS)
	$(call run_ctest,build-portable)

# `make clean` also removes the build folders of the other targets, compilers and releases.
clean: clean-other-builds
clean-other-builds:
	rm -rf build-armhf build-aarch64 build-i386 build-s390x build-clang build-libcxx \
	  build-portable build-release build-release-*

# make release: for each of RELEASE_TARGETS one binary that runs on any glibc Linux of that
# architecture without the C++ runtime installed (linked statically, stripped), named
# grixzarn-<version>-linux-<target>, with their SHA-256 checksums and the licence, in
# build-release/. A target other than the machine's own is cross-compiled (cmake/<target>.cmake).
RELEASE_TARGETS ?= x86_64 aarch64 armhf
VERSION := $(shell sed -n 's/^project.grixzarn VERSION //p' CMakeLists.txt | cut -d' ' -f1)
HOST_ARCH := $(shell uname -m)
release:
	@$(NEEDS) $(foreach t,$(RELEASE_TARGETS),release-$(t))
	rm -rf build-release && mkdir -p build-release
	@set -e; for target in $(RELEASE_TARGETS); do \
	  toolchain=; [ "$$target" = "$(HOST_ARCH)" ] || \
	    toolchain=-DCMAKE_TOOLCHAIN_FILE=cmake/$$target.cmake; \
	  echo "release for $$target"; rm -rf build-release-$$target; \
	  cmake -S . -B build-release-$$target $$toolchain -DCMAKE_BUILD_TYPE=Release \
	    -DBUILD_TESTING=OFF -DGRIXZARN_STATIC=ON $(CMAKE_FLAGS) >/dev/null; \
	  cmake --build build-release-$$target -j $(JOBS) --target grixzarn; \
	  cp build-release-$$target/grixzarn build-release/grixzarn-$(VERSION)-linux-$$target; \
	done
	cp docs/copyright build-release/copyright
	cd build-release && sha256sum grixzarn-$(VERSION)-linux-* > SHA256SUMS && cat SHA256SUMS
