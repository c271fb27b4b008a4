# A thin layer over the CMake presets in CMakePresets.json.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEMO_DIR := build/demo
FUZZ_SECONDS ?= 60
FUZZ_DIR := $(CURDIR)/build/fuzz

BENCH_POSITIONS ?= 20 10000 100000 1000000
# The two sizes whose runs under callgrind give the program's instructions per position:
# the difference of their counts over the difference of their positions.
BENCH_INSTRUCTIONS ?= 20 10000
BENCH_DATA := build/bench/data
# A tmpfs, where the invoice is written in the rounds that measure the program's own
# work (a sync costs nothing there); the disk's rounds write it beside the tables.
BENCH_TMPFS ?= /dev/shm
# Another build of the program to time beside this one, e.g. an earlier commit's
# build/release/invoice-export; none by default.
BENCH_AGAINST ?=

PREFIX ?= /usr/local

.PHONY: all release test demo install package fuzz bench lint deps clean windows test-windows \
  package-windows msi

all: release

# The optimised, statically linked program at build/release/invoice-export.
release:
	scripts/install-deps release
	cmake --preset release
	cmake --build --preset release --parallel $(JOBS)

# Every test, built with AddressSanitizer and UndefinedBehaviorSanitizer. The first
# test builds the release program, which the package and valgrind tests use.
test:
	scripts/install-deps release test
	cmake --preset sanitize
	cmake --build --preset sanitize --parallel $(JOBS)
	ctest --preset sanitize --parallel $(JOBS)

# Exports the sample invoice in examples/ and shows it (the file itself is code page
# 852 with CR LF line ends; it is shown converted to UTF-8).
demo: release
	@mkdir -p $(DEMO_DIR)
	cd examples && ../build/release/invoice-export ../$(DEMO_DIR)/faktura.txt
	@echo "--- $(DEMO_DIR)/faktura.txt:"
	@iconv -f CP852 -t UTF-8 $(DEMO_DIR)/faktura.txt | tr -d '\r'

# Installs the program, man page and documents under PREFIX (bin/, share/man/man1/,
# share/doc/invoice-export/).
install: release
	cmake --install build/release --prefix $(PREFIX) --strip

# A Debian package in build/release, installed with dpkg -i.
package: release
	cd build/release && cpack -G DEB

# The Windows programs, cross-compiled with mingw-w64: build/windows/invoice-export.exe
# and, for 32-bit Windows, build/windows/invoice-export-x86.exe beside it.
windows:
	scripts/install-deps windows
	cmake --preset windows
	cmake --build --preset windows --parallel $(JOBS)
	cmake --preset windows-x86
	cmake --build --preset windows-x86 --parallel $(JOBS)

# The Windows programs' tests, each under its own Wine (64-bit, and 32-bit Wine for the
# 32-bit program): the unit tests and the Windows-only end-to-end tests
# (cross-compiled), then the end-to-end tests against the .exe; last, the zip's README
# followed word for word in an empty Wine, and the installer installed, upgraded and
# uninstalled in another.
test-windows: msi
	scripts/install-deps windows windows-test test
	cmake --preset windows-test
	cmake --build --preset windows-test --parallel $(JOBS)
	cmake --preset windows-x86-test
	cmake --build --preset windows-x86-test --parallel $(JOBS)
	cmake --preset sanitize
	cmake --build --preset sanitize --parallel $(JOBS) --target program_tests
	scripts/test-windows

# A zip for Windows users: build/windows/invoice-export-<version>-windows.zip, one
# folder invoice-export with both programs, the batch file, the licence, the documents
# for Windows and the sample tables.
package-windows: windows
	cd build/windows && cpack -G ZIP

# The installer for 64-bit Windows, build/windows/invoice-export-<version>-x64.msi, from
# the zip's files (scripts/make-msi, with wixl and msibuild).
msi: package-windows
	scripts/install-deps msi
	cmake --build --preset windows --target msi

# Runs the libFuzzer target for FUZZ_SECONDS, starting from seeds made of the sample
# and writer tables plus whatever earlier runs kept in build/fuzz/corpus. A crash,
# sanitizer report, leak or hang is saved as build/fuzz/crash-*, leak-* or timeout-*
# and fails the run.
fuzz:
	scripts/install-deps fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz --parallel $(JOBS)
	rm -rf $(FUZZ_DIR)/seeds
	fuzz/make_seeds $(FUZZ_DIR)/seeds
	mkdir -p $(FUZZ_DIR)/corpus
	$(FUZZ_DIR)/fuzz/export_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	  -max_len=16384 -close_fd_mask=3 -print_final_stats=1 -artifact_prefix=$(FUZZ_DIR)/ \
	  $(FUZZ_DIR)/corpus $(FUZZ_DIR)/seeds

# The export against its I/O floor (bench/io_floor) for each BENCH_POSITIONS, the
# invoice written to BENCH_TMPFS and to the disk in turn, with BENCH_AGAINST beside it
# if given; after each size's times, the system calls of a run of each (strace), and
# last the instructions per position between the BENCH_INSTRUCTIONS (callgrind); then
# the same for the invoice converted into UTF-8, and the microbenchmarks. Tables are
# generated once per size under build/bench/data.
bench:
	scripts/install-deps bench
	cmake --preset bench
	cmake --build --preset bench --parallel $(JOBS)
	@for n in $(sort $(BENCH_POSITIONS) $(BENCH_INSTRUCTIONS)); do \
	  [ -f $(BENCH_DATA)/$$n/dtowar.dbf ] || build/bench/bench/make_tables $(BENCH_DATA)/$$n $$n; \
	done
	@[ "$$(stat -f -c %T $(BENCH_TMPFS))" = tmpfs ] || \
	  { echo "make bench: $(BENCH_TMPFS) is no tmpfs; give one as BENCH_TMPFS=DIR" >&2; exit 1; }
	build/bench/bench/compare_with_floor $(CURDIR)/build/bench/invoice-export \
	  $(CURDIR)/build/bench/bench/io_floor $(BENCH_DATA) $(BENCH_TMPFS) $(BENCH_POSITIONS) \
	  --instructions $(BENCH_INSTRUCTIONS) \
	  $(if $(BENCH_AGAINST),--against $(abspath $(BENCH_AGAINST)))
	@echo "The same, the invoice converted from code page 852 into UTF-8:"
	build/bench/bench/compare_with_floor $(CURDIR)/build/bench/invoice-export \
	  $(CURDIR)/build/bench/bench/io_floor $(BENCH_DATA) $(BENCH_TMPFS) $(BENCH_POSITIONS) \
	  --instructions $(BENCH_INSTRUCTIONS) -- --from-code=cp852 --to-code=utf-8
	build/bench/bench/micro_bench

# Formatting of every C++ file, and clang-tidy over the program's sources; both must
# be clean.
lint:
	scripts/install-deps lint
	cmake --preset release
	JOBS=$(JOBS) scripts/lint

# Installs what building, testing, fuzzing and benchmarking need, when it is missing
# (Debian, as root).
deps:
	scripts/install-deps release test fuzz bench lint windows msi windows-test

clean:
	rm -rf build
