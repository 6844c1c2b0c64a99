# SPDX-License-Identifier: MIT
# Thin driver over CMake. `make demo` builds the library and tavix-grep (no tests) and runs it;
# `make test` builds and runs every test; `make sanitize` and `make tsan` run the tests under sanitizers; `make memcheck`
# runs the file access and file-search tests under valgrind.
# Parallel jobs: JOBS from the environment or the command line, else one per processor.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE ?= cmake
# Debian packages the build and the tests need; `make deps` installs the missing ones.
DEPS_PACKAGES := cmake g++ make pkg-config libgtest-dev libgmock-dev libpcre2-dev

# Optimised, with assertions kept: the tests check internal invariants.
TEST_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g"
ASAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
TSAN_FLAGS := -fsanitize=thread

# Test programs `make memcheck` runs under valgrind: every tests/*file*_test.cpp.
MEMCHECK_TESTS ?= $(sort $(basename $(notdir $(wildcard tests/*file*_test.cpp))))
MEMCHECK_FLAGS := --error-exitcode=1 --leak-check=full --quiet

.PHONY: all deps configure build demo bench-grep bench-grep-deps test sanitize tsan memcheck release install package \
  package-check clean

all: build

deps:
	@missing=""; \
	for p in $(DEPS_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo=sudo; fi; \
	  $$sudo apt-get update && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y $$missing; \
	fi

configure: deps
	$(CMAKE) -S . -B build $(TEST_FLAGS)

build: configure
	$(CMAKE) --build build -j $(JOBS)

# The lines of the library's own sources that throw a standard exception, found by tavix-grep
# through the library's wildcard matching, with line numbers and colour.
DEMO_GREP := ./build/tools/tavix-grep --color=always -n 'throw\s+std::\w+' 'src/*.cpp'

demo: configure
	$(CMAKE) --build build -j $(JOBS) --target tavix-grep
	@echo "$$ $(subst ./build/tools/,,$(DEMO_GREP))"
	@$(DEMO_GREP)

# tavix-grep against GNU grep (-E, -P), ripgrep and ugrep on a file of 200 MB and on the system's
# header and documentation trees; prints the tables of times and speed-ups. The peers come from
# Debian's packages, installed here only (never needed by `make test`).
GREP_BENCH_PACKAGES := grep ripgrep ugrep

bench-grep-deps:
	@$(MAKE) --no-print-directory deps DEPS_PACKAGES="$(GREP_BENCH_PACKAGES)"

bench-grep: bench-grep-deps
	$(CMAKE) -S . -B build-bench-grep -DCMAKE_BUILD_TYPE=Release -DTAVIX_REGEX_BUILD_TESTS=OFF \
	  -DTAVIX_REGEX_BUILD_EXAMPLES=OFF
	$(CMAKE) --build build-bench-grep -j $(JOBS) --target tavix-grep
	sh bench/grep_bench.sh ./build-bench-grep/tools/tavix-grep

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	$(CMAKE) -S . -B build-asan $(TEST_FLAGS) -DTAVIX_REGEX_SANITIZED=ON \
	  -DCMAKE_CXX_FLAGS="$(ASAN_FLAGS)" -DCMAKE_C_FLAGS="$(ASAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(ASAN_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(ASAN_FLAGS)"
	$(CMAKE) --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

tsan: deps
	$(CMAKE) -S . -B build-tsan $(TEST_FLAGS) -DTAVIX_REGEX_SANITIZED=ON \
	  -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(TSAN_FLAGS)"
	$(CMAKE) --build build-tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -R _threads

memcheck: build
	@dpkg -s valgrind >/dev/null 2>&1 || $(MAKE) --no-print-directory deps DEPS_PACKAGES=valgrind
	@for t in $(MEMCHECK_TESTS); do \
	  echo "valgrind: $$t"; \
	  valgrind $(MEMCHECK_FLAGS) ./build/tests/$$t --gtest_brief=1 || exit 1; \
	done

# The release tree: optimised, without the tests and their hooks in the library.
RELEASE_FLAGS := -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
  -DTAVIX_REGEX_BUILD_TESTS=OFF -DTAVIX_REGEX_BUILD_EXAMPLES=OFF

release: deps
	$(CMAKE) -S . -B build-release $(RELEASE_FLAGS)
	$(CMAKE) --build build-release -j $(JOBS)

install: release
	$(CMAKE) --install build-release

# build-release/packages/: the .deb (library, headers, package files, tavix-grep) and the source
# tarball. package-check unpacks the .deb into a scratch root and builds and runs a consumer
# against it, and lists the tarball.
package: release
	cd build-release && cpack -B packages && cpack --config CPackSourceConfig.cmake -B packages

package-check: package
	CC=cc CXX=c++ CMAKE_GENERATOR="Unix Makefiles" sh tests/package/package_test.sh release-packages \
	  $(CURDIR) $(CURDIR)/build-release/package-check

clean:
	rm -rf build build-asan build-tsan build-release build-bench-grep

# Fuzzing: libFuzzer targets in tests/fuzz/, built with clang under ASan+UBSan into build-fuzz/,
# apart from the test build. `make fuzz` runs each target for FUZZ_TIME seconds (default 300),
# `make fuzz-ci` for FUZZ_CI_TIME (default 60) from the fixed seed FUZZ_CI_SEED, so that a CI run
# explores the same inputs as the developer's run before it. Working corpora live in build-fuzz/corpus/,
# seeded from the checked-in tests/fuzz/corpus/; crashes land in build-fuzz/artifacts/.
FUZZ_PACKAGES := clang libclang-rt-14-dev cmake make
FUZZ_TIME ?= 300
FUZZ_CI_TIME ?= 60
FUZZ_CI_SEED ?= 1
FUZZ_TARGETS = $(sort $(patsubst tests/fuzz/fuzz_%.cpp,%,$(wildcard tests/fuzz/fuzz_*.cpp)))
FUZZ_OPTS ?= -max_len=2048 -timeout=25 -rss_limit_mb=2048 -dict=tests/fuzz/regex.dict

.PHONY: fuzz-deps fuzz-build fuzz fuzz-ci

fuzz-deps:
	@$(MAKE) --no-print-directory deps DEPS_PACKAGES="$(FUZZ_PACKAGES)"

fuzz-build: fuzz-deps
	$(CMAKE) -S tests/fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++
	$(CMAKE) --build build-fuzz -j 4

fuzz fuzz-ci: fuzz-build
	@secs=$(if $(filter fuzz-ci,$@),$(FUZZ_CI_TIME),$(FUZZ_TIME)); \
	seed=$(if $(filter fuzz-ci,$@),-seed=$(FUZZ_CI_SEED),); \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t build-fuzz/artifacts/$$t; \
	  echo "fuzz: $$t for $$secs s"; \
	  ./build-fuzz/fuzz_$$t $(FUZZ_OPTS) $$seed -max_total_time=$$secs -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/artifacts/$$t/ build-fuzz/corpus/$$t tests/fuzz/corpus/$$t \
	    > build-fuzz/fuzz_$$t.log 2>&1 || { tail -n 60 build-fuzz/fuzz_$$t.log; exit 1; }; \
	  grep -E '^stat::number_of_executed_units' build-fuzz/fuzz_$$t.log | sed "s/^/fuzz: $$t /"; \
	done

# ---- Benchmarks (bench/) ----------------------------------------------------------------------
# `make bench` installs the peers from Debian's packages (bench-deps), builds an optimised tree in
# build-bench/ and prints the tables; `make bench-report` also writes bench/results.md and the
# chart bench/results.svg. `make test` never needs any of this. Extra arguments for the benchmark
# program go in BENCH_ARGS, e.g. BENCH_ARGS=--benchmark_filter=search/words.
BENCH_PACKAGES := cmake g++ make pkg-config libbenchmark-dev libpcre2-dev libre2-dev gnuplot-nox \
  $(if $(filter amd64,$(shell dpkg --print-architecture 2>/dev/null)),libhyperscan-dev)
BENCH_FLAGS := -DCMAKE_BUILD_TYPE=Release -DTAVIX_REGEX_BUILD_BENCH=ON \
  -DTAVIX_REGEX_BUILD_TESTS=OFF -DTAVIX_REGEX_BUILD_EXAMPLES=OFF
BENCH_ARGS ?=

.PHONY: bench bench-deps bench-build bench-report

bench-deps:
	@missing=""; \
	for p in $(BENCH_PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo=sudo; fi; \
	  $$sudo apt-get update && DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y $$missing; \
	fi

bench-build: bench-deps
	$(CMAKE) -S . -B build-bench $(BENCH_FLAGS)
	$(CMAKE) --build build-bench -j $(JOBS) --target tavix_bench

bench: bench-build
	./build-bench/bench/tavix_bench $(BENCH_ARGS)

bench-report: bench-build
	./build-bench/bench/tavix_bench --markdown=bench/results.md \
	  --chart_data=build-bench/bench/results.dat $(BENCH_ARGS)
	gnuplot -e "datafile='build-bench/bench/results.dat'; outfile='bench/results.svg'" \
	  bench/chart.gp

# ---- Unicode data ------------------------------------------------------------------------------
# `make unicode-data` regenerates src/unicode_data_tables.cpp (and its private header) from the
# Unicode Character Database of Debian's unicode-data package, installed here when missing. The
# generated files are committed: a build never needs the package.
UCD_DIR ?= /usr/share/unicode
.PHONY: unicode-data

unicode-data:
	@$(MAKE) --no-print-directory deps DEPS_PACKAGES="unicode-data python3"
	python3 tools/gen_unicode_data.py $(UCD_DIR) src/unicode_data_tables.cpp

# ---- API reference (docs/) ----------------------------------------------------------------------
# `make docs` installs Doxygen from Debian's packages when it is missing and writes the HTML API
# reference, generated from the public headers' comments, to build-docs/html/index.html. Not part
# of `make test`.
.PHONY: docs

docs:
	@$(MAKE) --no-print-directory deps DEPS_PACKAGES=doxygen
	TAVIX_REGEX_VERSION="$$(sed -n 's/^#define TAVIX_REGEX_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)$$/\2/p' \
	  include/tavix/regex/config.hpp | paste -sd.)" doxygen docs/Doxyfile
	@echo "API reference: build-docs/html/index.html"
