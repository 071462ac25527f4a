# The two commands of the README, and the benchmarks.
#   make run    install what is missing, build, start the program on the stand-in data service
#   make test   install what is missing, build with sanitizers, run every test
#   make bench  install what is missing, build optimised, run the benchmarks into build/bench/results.txt
#   make tsan   the service threads' tests under ThreadSanitizer (a build of its own, not part of test)
#   make gallery  every document in CZ and EN as PDF and page pictures, checked, in build/gallery/index.html
#   make fuzz     every fuzz target of tests/fuzz under clang's libFuzzer for FUZZ_SECONDS each (not part of test)
.PHONY: all deps run test bench build-test build-release tsan gallery fuzz clean

export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR := $(CURDIR)
CTEST_ARGS ?=
# Test programs run side by side on every core, and at least four at once:
# the window and journey tests spend much of their time waiting.
CTEST_JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 4); [ "$$n" -gt 4 ] && echo "$$n" || echo 4)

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
	@tools/check-test-locale build/debug-asan
	@ctest --preset debug-asan -j $(CTEST_JOBS) $(CTEST_ARGS)

run: build-release
	@scripts/run-tolva build/release

bench: build-release
	@bench/run-all build/release build/bench/results.txt

# The client's tests and the end-to-end tests of its threads against the stand-in.
TSAN_E2E := ServiceClientEndToEnd.*:ServiceOperations.*:FileDownloads.*:PendingSave.*
# The web server's tests that run requests on its threads at once.
TSAN_WEB := WebServer.*:WebServerWithMaker.*:KeptAnswerSockets.*:HostileRequests.*:WebApiOverTheService.*
tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan --target test_client test_dataservice tolva-dataservice test_webapi
	@ctest --preset tsan -R '^test_client$$'
	@cd build/tsan && QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp" \
		tests/test_dataservice --gtest_brief=1 --gtest_filter='$(TSAN_E2E)'
	@cd build/tsan && QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp" \
		tests/test_webapi --gtest_brief=1 --gtest_filter='$(TSAN_WEB)'

gallery: build-test
	@tools/document-gallery/document-gallery --check build/debug-asan build/gallery

FUZZ_SECONDS ?= 600
# No function sanitizer: clang 14 cannot assemble its checks beside ASan and the
# fuzzer's coverage in the service's HTTP code ("difference across sections").
fuzz:
	@scripts/install-deps --fuzz
	@cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVA_SANITIZE=ON -DTOLVA_FUZZ=ON -DTOLVA_BUILD_TESTS=OFF \
		-DTOLVA_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fno-sanitize=function" >/dev/null
	@cmake --build build/fuzz --target fuzz_targets
	@tests/fuzz/run-fuzz build/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
