# The two everyday commands: `make run` plays, `make test` checks. Both install what a fresh Debian
# machine lacks (as root), configure and build. `make windows` cross-builds the Windows programs;
# `make fuzz SECONDS=n` runs every fuzz target for n seconds (see fuzz/README.md); `make soak` plays
# the demo for 100,000 frames under the leak checker; `make bench` builds the benchmarks in release
# form and runs them side by side with their peers, each ratio printed beside its goal; `make lint` runs
# clang-tidy (the checks of .clang-tidy) over src/.

# Every Debian package the build, the tests and the tools need: the one list.
PACKAGES := cmake ninja-build g++ make python3 pkg-config \
	libgtest-dev libgmock-dev googletest libbenchmark-dev \
	libsdl2-dev libx11-dev libhidapi-dev libstb-dev zlib1g-dev libfreetype-dev libfontconfig-dev \
	fonts-liberation \
	g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 \
	xvfb x11-xkb-utils xdotool imagemagick openbox x11-utils sox espeak-ng ffmpeg genisoimage xorriso \
	clang clang-tidy libclang-rt-14-dev libcups2-dev cups-daemon poppler-utils \
	lua5.4

BUILD      ?= build
TEST_BUILD ?= build-test
# The test builds treat warnings as errors.
TEST_CMAKE := -DCMAKE_BUILD_TYPE=Debug -DTOVRANK_SANITIZE=ON -DTOVRANK_BUILD_FUZZERS=ON -DTOVRANK_WERROR=ON
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := -G Ninja
# The Windows cross build (static .exe files; its tests run under Wine).
WIN_BUILD  ?= build-win
WIN_CMAKE  := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake
WIN_TEST_CMAKE := $(WIN_CMAKE) -DTOVRANK_WERROR=ON
# The libFuzzer programs (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and their run.
FUZZ_BUILD ?= build-fuzz
SECONDS    ?= 60
FUZZ_JOBS  ?= 2
# The benchmarks (release build; ratios measured side by side in one run).
BENCH_BUILD ?= build-bench

# clang-tidy over every source file of src/ with the test build's compile commands; any finding fails.
LINT := run-clang-tidy -quiet -j $(JOBS) -p $(TEST_BUILD) '$(CURDIR)/src/.*\.cpp$$'

.PHONY: run test lint windows soak fuzz bench deps

run: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target tovrank demo
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/tovrank $(BUILD)/demo/game; \
	else \
		demo/playthrough.sh $(BUILD)/tovrank $(BUILD)/demo/game $(BUILD)/demo-shots; \
		echo "No display: played the demo game headless; screenshots in $(abspath $(BUILD))/demo-shots/"; \
	fi

test: deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) $(TEST_CMAKE)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	$(LINT)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) -LE soak
	cmake -S . -B $(WIN_BUILD) $(CMAKE_GEN) $(WIN_TEST_CMAKE)
	cmake --build $(WIN_BUILD) -j $(JOBS)
	cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS)

lint: deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) $(TEST_CMAKE)
	$(LINT)

# The demo played headless for 100,000 frames under AddressSanitizer and LeakSanitizer (long; not in
# `make test`), memory measured with the release program.
soak: deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) $(TEST_CMAKE)
	cmake --build $(TEST_BUILD) -j $(JOBS) --target tovrank demo
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target tovrank demo
	python3 tests/soak/demo_soak.py $(TEST_BUILD)/tovrank $(TEST_BUILD)/demo/game --memory-tovrank $(BUILD)/tovrank

windows: deps
	cmake -S . -B $(WIN_BUILD) $(CMAKE_GEN) $(WIN_CMAKE)
	cmake --build $(WIN_BUILD) -j $(JOBS) --target tovrank tovrank-inspect
	cmake -P cmake/CheckWindowsImports.cmake $(WIN_BUILD)/tovrank.exe $(WIN_BUILD)/tovrank-inspect.exe
	@echo "Windows programs (no DLL needed beside them):"
	@echo "  $(abspath $(WIN_BUILD))/tovrank.exe"
	@echo "  $(abspath $(WIN_BUILD))/tovrank-inspect.exe"

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DTOVRANK_BUILD_FUZZERS=ON -DTOVRANK_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	python3 fuzz/run_fuzzers.py --build $(FUZZ_BUILD) --seconds $(SECONDS) --jobs $(FUZZ_JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTOVRANK_BUILD_BENCHMARKS=ON \
		-DTOVRANK_BUILD_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run_benchmarks.py $(BENCH_BUILD)

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		echo "installing:$$missing"; \
		apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
