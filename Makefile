# Marrowgate: `make run` and `make test` do all the set-up on a fresh Debian 12 machine.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

MAKEFLAGS += --no-print-directory

.PHONY: all setup configure build run test screenshot bench clean

all: build

setup:
	@scripts/setup.sh

configure: setup
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The program and its English module only: no tests to wait for.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target MRGT english_module
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
		echo "make run: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)"; exit 1; fi
	$(BUILD)/MRGT $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

screenshot: build
	scripts/screenshot.sh $(BUILD)

bench: build
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
