# The two everyday commands: `make run` plays, `make test` checks. Both install what a fresh Debian
# machine lacks (as root), configure and build. `make windows` cross-builds the Windows programs;
# `make fuzz SECONDS=n` runs every fuzz target for n seconds (see fuzz/README.md); `make soak` plays
# the demo for 100,000 frames under the leak checker; `make bench` builds the benchmarks in release
# form and runs them side by side with their peers, each ratio printed beside its goal. `make format`
# rewrites the C++ sources in the style of .clang-format; `make test` first checks that style
# (`make format-check`) and the Python tools' (`make lint-python`, flake8), builds with warnings as
# errors, and runs clang-tidy over src/ (`make lint`) before the tests.
# Each build's settings are a configure preset in CMakePresets.json (run, test, windows, fuzz, bench).

# Every Debian package the build, the tests and the tools need: the one list.
PACKAGES := cmake ninja-build g++ make python3 pkg-config \
	libgtest-dev libgmock-dev googletest libbenchmark-dev \
	libsdl2-dev libx11-dev libhidapi-dev libstb-dev zlib1g-dev libfreetype-dev libfontconfig-dev \
	fonts-liberation \
	g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 \
	xvfb x11-xkb-utils xdotool imagemagick openbox x11-utils sox espeak-ng ffmpeg genisoimage xorriso \
	clang clang-tidy libclang-rt-14-dev libcups2-dev cups-daemon poppler-utils \
	lua5.4 clang-format flake8

# The build folders, one for each preset (the presets name the same folders; a folder given here
# replaces the preset's).
BUILD      ?= build
TEST_BUILD ?= build-test
# The builds `make test` checks treat warnings as errors.
WERROR     := -DTOVRANK_WERROR=ON
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# The Windows cross build (static .exe files; its tests run under Wine).
WIN_BUILD  ?= build-win
# The libFuzzer programs (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and their run.
FUZZ_BUILD ?= build-fuzz
SECONDS    ?= 60
FUZZ_JOBS  ?= 2
# The benchmarks (release build; ratios measured side by side in one run).
BENCH_BUILD ?= build-bench
# The C++ sources whose layout .clang-format decides.
FORMAT_DIRS := src tests bench fuzz demo

# clang-tidy over every source file of src/ with the test build's compile commands; any finding fails.
LINT := run-clang-tidy -quiet -j $(JOBS) -p $(TEST_BUILD) '$(CURDIR)/src/.*\.cpp$$'

.PHONY: run test windows soak fuzz bench deps format format-check lint lint-python

run: deps
	cmake --preset run -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target tovrank demo
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		$(BUILD)/tovrank $(BUILD)/demo/game; \
	else \
		demo/playthrough.sh $(BUILD)/tovrank $(BUILD)/demo/game $(BUILD)/demo-shots; \
		echo "No display: played the demo game headless; screenshots in $(abspath $(BUILD))/demo-shots/"; \
	fi

test: deps format-check lint-python
	cmake --preset test -B $(TEST_BUILD) $(WERROR)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	$(LINT)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS) -LE soak
	cmake --preset windows -B $(WIN_BUILD) $(WERROR)
	cmake --build $(WIN_BUILD) -j $(JOBS)
	cd $(WIN_BUILD) && ctest --output-on-failure -j $(JOBS)

lint: deps
	cmake --preset test -B $(TEST_BUILD)
	$(LINT)

# The demo played headless for 100,000 frames under AddressSanitizer and LeakSanitizer (long; not in
# `make test`), memory measured with the release program.
soak: deps
	cmake --preset test -B $(TEST_BUILD)
	cmake --build $(TEST_BUILD) -j $(JOBS) --target tovrank demo
	cmake --preset run -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS) --target tovrank demo
	python3 tests/soak/demo_soak.py $(TEST_BUILD)/tovrank $(TEST_BUILD)/demo/game --memory-tovrank $(BUILD)/tovrank

# The programs are linked stripped, their debug information in a .debug file beside each (kept with
# the release, not shipped to players): `x86_64-w64-mingw32-addr2line -f -C -e tovrank.exe ADDRESS`
# reads a crash address with it.
windows: deps
	cmake --preset windows -B $(WIN_BUILD)
	cmake --build $(WIN_BUILD) -j $(JOBS) --target tovrank tovrank-inspect
	cmake -P cmake/CheckWindowsImports.cmake $(WIN_BUILD)/tovrank.exe $(WIN_BUILD)/tovrank-inspect.exe
	cmake -P cmake/CheckDebugLink.cmake $(WIN_BUILD)/tovrank.exe $(WIN_BUILD)/tovrank-inspect.exe
	@echo "Windows programs (no DLL needed beside them), each with its debug information beside it:"
	@ls -l $(WIN_BUILD)/tovrank.exe $(WIN_BUILD)/tovrank-inspect.exe \
		$(WIN_BUILD)/tovrank.exe.debug $(WIN_BUILD)/tovrank-inspect.exe.debug

fuzz: deps
	cmake --preset fuzz -B $(FUZZ_BUILD)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	python3 fuzz/run_fuzzers.py --build $(FUZZ_BUILD) --seconds $(SECONDS) --jobs $(FUZZ_JOBS)

bench: deps
	cmake --preset bench -B $(BENCH_BUILD)
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	python3 bench/run_benchmarks.py $(BENCH_BUILD)

# Every C++ file whose layout differs from .clang-format's is named; none may differ.
format-check: deps
	@report=$$(find $(FORMAT_DIRS) \( -name '*.cpp' -o -name '*.h' \) -print0 | \
		xargs -0 -r clang-format --dry-run --Werror 2>&1 >/dev/null); status=$$?; \
	differ=$$(printf '%s\n' "$$report" | sed -n 's/^\([^ :][^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u); \
	if [ -n "$$differ" ]; then \
		echo "$$differ"; \
		echo "clang-format: $$(echo "$$differ" | wc -l) files differ from .clang-format (make format rewrites them)"; \
		exit 1; \
	elif [ $$status -ne 0 ]; then \
		printf '%s\n' "$$report"; exit 1; \
	fi

format: deps
	find $(FORMAT_DIRS) \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 -n 20 -P $(JOBS) clang-format -i

lint-python: deps
	flake8 --config tools/moviekit/setup.cfg tools

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		echo "installing:$$missing"; \
		apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
