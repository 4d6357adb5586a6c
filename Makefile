# Front door: `make` builds build/fbrenew, `make test` builds and runs every
# test through ctest.
SHELL := /bin/bash
BUILD ?= build
CMAKE ?= cmake
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build program tests test demo bench clean install package package-test windows test-windows

DEMO = $(BUILD)/demo

all: build

# The program alone: a fresh build directory is configured without the tests,
# so `make` and `make demo` need only a compiler, cmake and the program's own
# libraries. tools/install-deps installs what is missing (as root) or stops
# with the line that would.
build: program

program:
	tools/install-deps program
	@[ -f $(BUILD)/CMakeCache.txt ] || \
	  $(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFBRENEW_BUILD_TESTS=OFF
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target fbrenew

# The program and every test program.
tests:
	tools/install-deps test
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFBRENEW_BUILD_TESTS=ON >/dev/null
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test: tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The main job on a copy of the shipped example: the nodelist entry is
# replaced as each new nodelist arrives. Status 1 means the list was written.
demo: program
	@mkdir -p $(DEMO)
	@cp examples/files.bbs $(DEMO)/files.bbs
	@echo "== before: $(DEMO)/files.bbs"
	@cat $(DEMO)/files.bbs | tr -d '\r'
	@echo "== $(BUILD)/fbrenew $(DEMO)/files.bbs nodelist.001 nodelist.008 Nodelist for day 8"
	@$(BUILD)/fbrenew $(DEMO)/files.bbs nodelist.001 nodelist.008 Nodelist for day 8 | tr -d '\r'; \
	  status=$${PIPESTATUS[0]}; echo "== exit status $$status"; [ $$status -le 1 ]
	@echo "== after:"
	@cat $(DEMO)/files.bbs | tr -d '\r'; echo

# The library benchmarks, in an optimised build of their own (not part of
# `make test`). bench/compare.sh compares whole runs with sed, cp and mv.
BENCH_BUILD ?= build-bench

bench:
	tools/install-deps bench
	$(CMAKE) -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DFBRENEW_BUILD_BENCH=ON -DFBRENEW_BUILD_TESTS=OFF
	$(CMAKE) --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/fbrenew_bench $(BENCH_ARGS)

# Installs the program and its manual page under PREFIX (bin/, share/man/man1/).
PREFIX ?= /usr/local

install: program
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/fbrenew_<version>_<arch>.deb, and its check.
package: program
	tools/install-deps package
	cd $(BUILD) && cpack -G DEB

package-test: package
	tests/package/check_package.sh $(BUILD)

# The Windows program, cross-built with mingw-w64: $(WINDOWS_BUILD)/fbrenew.exe.
WINDOWS_BUILD ?= build-windows

$(WINDOWS_BUILD)/CMakeCache.txt:
	tools/install-deps windows
	$(CMAKE) -S . -B $(WINDOWS_BUILD) \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release

windows: $(WINDOWS_BUILD)/CMakeCache.txt
	tools/install-deps windows
	$(CMAKE) --build $(WINDOWS_BUILD) -j $(JOBS) --target fbrenew

# Under wine: the unit tests built for Windows (the in-process fault tests
# among them), then the end-to-end tests of the Linux build run against
# fbrenew.exe.
test-windows: tests windows
	$(CMAKE) --build $(WINDOWS_BUILD) -j $(JOBS) --target fbrenew_unit_tests hold_open
	tests/windows/run_e2e_under_wine.sh $(BUILD) $(WINDOWS_BUILD)

# Every test again with AddressSanitizer (LeakSanitizer on) and
# UndefinedBehaviorSanitizer, in a build of its own.
ASAN_BUILD ?= build-asan

test-asan:
	tools/install-deps asan
	$(CMAKE) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFBRENEW_SANITIZE=ON
	$(CMAKE) --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets (clang), and a short run of each from its seed
# corpus that prints how many inputs it tried.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

fuzz:
	tools/install-deps fuzz
	CC=clang CXX=clang++ $(CMAKE) -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DFBRENEW_BUILD_FUZZERS=ON -DFBRENEW_BUILD_TESTS=OFF -DBUILD_TESTING=OFF
	$(CMAKE) --build $(FUZZ_BUILD) -j $(JOBS) --target list_file_fuzzer list_edit_fuzzer description_fuzzer

fuzz-run: fuzz
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

.PHONY: test-asan fuzz fuzz-run

clean:
	rm -rf $(BUILD)
