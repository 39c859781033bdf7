# Marrowgate: `make run` and `make test` do all the set-up on a fresh Debian 12 machine.
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local

MAKEFLAGS += --no-print-directory

# ccache, when it is there, for every Linux build folder; paths below this folder are hashed
# relative to it, so a fresh clone elsewhere (CI) still finds what another clone compiled.
LAUNCHER = $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR := $(CURDIR)
# The sanitizer builds: -O1 keeps the reports' stacks whole and compiles 10-35% faster than -O2.
SANITIZE_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" $(LAUNCHER)

.PHONY: all setup configure build run test test-asan test-tsan screenshot bench install uninstall package clean \
	windows-toolchain windows-configure windows test-windows screenshot-windows

all: build

setup:
	@scripts/setup.sh

configure: setup
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The program and its English module only: no tests to wait for.
run: configure
	cmake --build $(BUILD) -j$(JOBS) --target MRGT english_module
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && [ -z "$$QT_QPA_PLATFORM" ]; then \
		echo "make run: no display to show the window on (DISPLAY and WAYLAND_DISPLAY are unset)"; exit 1; fi
	$(BUILD)/MRGT $(ARGS)

# The whole suite, then again under AddressSanitizer and UndefinedBehaviorSanitizer, then
# the engine's tests under ThreadSanitizer (README: Tests).
test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)
	$(MAKE) test-asan
	$(MAKE) test-tsan

test-asan: setup
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) $(SANITIZE_CONFIG) -DMRGT_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

# Only the tests labelled "engine" (tests/CMakeLists.txt) and what they need. GCC 12's
# ThreadSanitizer cannot place its memory when the kernel randomises more than 28 bits of
# addresses ("unexpected memory mapping"): there the tests run without address randomisation.
TSAN_RUN = $(shell [ "$$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ] && echo setarch $$(uname -m) -R)
test-tsan: setup
	@test -f $(TSAN_BUILD)/CMakeCache.txt || cmake -S . -B $(TSAN_BUILD) $(SANITIZE_CONFIG) -DMRGT_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target engine_tests
	cd $(TSAN_BUILD) && $(TSAN_RUN) ctest --output-on-failure -j$(JOBS) -L engine

screenshot: build
	scripts/screenshot.sh $(BUILD)

bench: build
	bench/run.sh $(BUILD)

# Installs under PREFIX (through sudo when you cannot write there) and keeps the list of
# installed files in $(BUILD)/installed_files.txt for `make uninstall`; `make package` and
# the tests install too, and overwrite CMake's own install_manifest.txt.
install: configure
	cmake --build $(BUILD) -j$(JOBS) --target MRGT marrowgate-cli cli_manual program_manual english_module package_changelog
	@folder="$(PREFIX)"; while [ ! -e "$$folder" ]; do folder=$$(dirname "$$folder"); done; \
	sudo=; [ -w "$$folder" ] || sudo=sudo; \
	set -x; $$sudo cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	@{ awk 1 $(BUILD)/install_manifest.txt; [ ! -f $(BUILD)/installed_files.txt ] || cat $(BUILD)/installed_files.txt; } \
		| sort -u > $(BUILD)/installed_files.tmp && mv $(BUILD)/installed_files.tmp $(BUILD)/installed_files.txt

# Removes every file `make install` installed from this build folder.
uninstall:
	@manifest=$(BUILD)/installed_files.txt; \
	if [ ! -s "$$manifest" ]; then echo "make uninstall: nothing was installed by make install from $(BUILD)"; exit 1; fi; \
	folder=$$(dirname "$$(head -n 1 "$$manifest")"); sudo=; [ -w "$$folder" ] || sudo=sudo; \
	$$sudo cmake -DMANIFEST="$$manifest" -P packaging/Uninstall.cmake && rm -f "$$manifest"

# The Debian packages, from one build: $(BUILD)/marrowgate_VERSION_ARCH.deb (the window
# program) and $(BUILD)/marrowgate-cli_VERSION_ARCH.deb (the tool).
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)

# Windows, cross-built with MinGW-w64 and tested under Wine (README: Windows).
WINDOWS_BUILD ?= build-windows
WINDOWS_QT = $$(scripts/windows-toolchain.sh --print-qt)

windows-toolchain:
	@scripts/windows-toolchain.sh

windows-configure: windows-toolchain
	@test -f $(WINDOWS_BUILD)/CMakeCache.txt || cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=packaging/windows/mingw-w64-x86_64.cmake -DMRGT_WINDOWS_QT="$(WINDOWS_QT)"

# MRGT.exe, marrowgate-cli.exe, MRGT.ENU, the portable folder, its zip
# $(WINDOWS_BUILD)/Marrowgate-VERSION-win64.zip and the installer
# $(WINDOWS_BUILD)/Marrowgate-VERSION-win64-setup.exe (README: Windows).
windows: windows-configure
	cmake --build $(WINDOWS_BUILD) -j$(JOBS)

# The Wine prefix is made once, before the tests start side by side.
test-windows: windows
	cmake --build $(WINDOWS_BUILD) -j$(JOBS) --target windows_tests
	@test -f $(WINDOWS_BUILD)/wine/system.reg || { echo "Making the Wine prefix $(WINDOWS_BUILD)/wine"; \
		mkdir -p $(WINDOWS_BUILD)/wine && WINEPREFIX=$$(cd $(WINDOWS_BUILD) && pwd)/wine WINEDEBUG=-all \
		WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1; }
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j$(JOBS)

screenshot-windows: windows
	MRGT_WINDOWS_QT="$(WINDOWS_QT)" scripts/screenshot-windows.sh $(WINDOWS_BUILD)
