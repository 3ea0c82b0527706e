# The two everyday commands: `make run` plays, `make test` checks. Both install what a fresh Debian
# machine lacks (as root), configure and build.

# Every Debian package the build, the tests and the tools need: the one list.
PACKAGES := cmake ninja-build g++ make python3 pkg-config \
	libgtest-dev libgmock-dev googletest libbenchmark-dev \
	libsdl2-dev zlib1g-dev libfreetype-dev libfontconfig-dev fonts-liberation

BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := -G Ninja

.PHONY: run test deps

run: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS) --target tovrank run-folder
	$(BUILD)/tovrank $(BUILD)/run-folder

test: deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTOVRANK_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
		echo "installing:$$missing"; \
		apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
