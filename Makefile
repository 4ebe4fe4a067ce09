# Quick start: `make run` builds and starts the program here; `make test` builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test test-sanitize fuzz bench clean install package

all: build

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/grixzarn

# The end-to-end tests also drive GNU screen and terminals whose terminfo entries a base system
# lacks; the set-up step installs them where it may (see tests/tools/install_test_tools.sh).
test: build
	tests/tools/install_test_tools.sh
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Bytes on the wire in tmux (against a lower bound and ncurses) step by step on tmux-256color
# and in total on each of BENCH_TERMS, a burst of keys on a slow line, start-up time, memory,
# and the CPU benchmarks; in a build of its own, so `test` never runs them.
BENCH_DIR ?= build-bench
BENCH_TERMS ?= tmux-256color screen xterm-256color linux rxvt-unicode-256color st-256color putty vt100 vt220
bench:
	cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DGRIXZARN_BENCH=ON -DBUILD_TESTING=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_DIR) -j $(JOBS) --target grixzarn ncurses_replay cpu_bench presenter_bench
	python3 bench/measure.py --program $(BENCH_DIR)/grixzarn --replay $(BENCH_DIR)/bench/ncurses_replay $(BENCH_ARGS)
	python3 bench/measure.py --program $(BENCH_DIR)/grixzarn --replay $(BENCH_DIR)/bench/ncurses_replay --summary $(BENCH_TERMS:%=--term %)
	python3 bench/slow_line.py --program $(BENCH_DIR)/grixzarn
	$(BENCH_DIR)/bench/cpu_bench
	$(BENCH_DIR)/bench/presenter_bench

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_BUILD_DIR) build-fuzz

# Install and package. PREFIX and DESTDIR work as usual: make install PREFIX=$HOME/.local
PREFIX ?= /usr/local

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package lands in $(BUILD_DIR): grixzarn_<version>_<arch>.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer. Every report
# fails the run: the first one stops the process, and reports land in one folder that must
# stay empty (a report from the program inside a terminal would not reach ctest's output).
SANITIZE_BUILD_DIR ?= build-sanitize
SANITIZE_REPORTS = $(abspath $(SANITIZE_BUILD_DIR))/sanitizer-reports
test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIXZARN_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZE_BUILD_DIR) -j $(JOBS)
	rm -rf $(SANITIZE_REPORTS) && mkdir -p $(SANITIZE_REPORTS)
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1:log_path=$(SANITIZE_REPORTS)/asan \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$(SANITIZE_REPORTS)/ubsan \
	LSAN_OPTIONS=log_path=$(SANITIZE_REPORTS)/lsan \
	  ctest --test-dir $(SANITIZE_BUILD_DIR) --output-on-failure -j $(JOBS)
	@if [ -n "$$(ls -A $(SANITIZE_REPORTS))" ]; then cat $(SANITIZE_REPORTS)/*; echo "sanitizer reports above"; exit 1; fi

# Every fuzz target for FUZZ_SECONDS each (see fuzz/run.sh), in a clang build of its own.
FUZZ_SECONDS ?= 60
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh
