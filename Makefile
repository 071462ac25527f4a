# The two commands of the README, and the benchmarks.
#   make run    install what is missing, build, start the program on the stand-in data service
#   make test   install what is missing, build with sanitizers, run every test
#   make bench  install what is missing, build optimised, run the benchmarks into build/bench/results.txt
.PHONY: all deps run test bench build-test build-release clean

export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)
CTEST_ARGS ?=

all: build-release

deps:
	@scripts/install-deps

build-test: deps
	@cmake --preset debug-asan >/dev/null
	@cmake --build --preset debug-asan

build-release: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release

test: build-test
	@ctest --preset debug-asan $(CTEST_ARGS)

run: build-release
	@scripts/run-tolva build/release

bench: build-release
	@bench/run-all build/release build/bench/results.txt

clean:
	rm -rf build
