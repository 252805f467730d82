# Top-level entry points. `make run` and `make test` do all the set-up on a fresh Debian 12 machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_GEN  := -G Ninja
PREFIX     ?= /usr/local
DESTDIR    ?=

.PHONY: all build deps ensure-deps ensure-bench-deps run test tsan fuzz bench screenshots install install-vm-tools deb package-check clean

all: build

deps:
	@scripts/deps install

ensure-deps:
	@scripts/deps check >/dev/null 2>&1 || scripts/deps install

ensure-bench-deps:
	@scripts/deps check bench >/dev/null 2>&1 || scripts/deps install bench

$(BUILD)/build.ninja: | ensure-deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: ensure-deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# On a desktop (DISPLAY set) the agent runs there; without one, or with QUORVA_BACKEND=virtual, the
# scripted demo on the virtual machine.
run: build
	@if [ -n "$$DISPLAY" ] && [ "$$QUORVA_BACKEND" != virtual ]; then scripts/run-live $(BUILD); else scripts/run-demo $(BUILD); fi

$(ASAN_BUILD)/build.ninja: | ensure-deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUORVA_SANITIZE=ON

test: ensure-deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 --label-exclude '^package$$'

# The package's own tests (tests/package/: contents, lintian, dpkg round trip), in the plain build.
package-check: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 --label-regex '^package$$'

# The installed tree (cmake/Install.cmake); the virtual machine's programs are a component of their own.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --component quorva

install-vm-tools: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --component vm-tools

# The Debian package, into $(BUILD)/package/ (cmake/Package.cmake).
deb: build
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/package

# The whole suite under ThreadSanitizer, in a tree of its own (not part of make test).
$(TSAN_BUILD)/build.ninja: | ensure-deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQUORVA_THREAD_SANITIZE=ON -DQUORVA_BENCH=OFF

tsan: ensure-deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# libFuzzer targets (clang, ASan+UBSan), each run for FUZZ_SECONDS; any finding fails.
$(FUZZ_BUILD)/build.ninja: | ensure-deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVA_FUZZ=ON \
	  -DQUORVA_TESTS=OFF -DQUORVA_BENCH=OFF

fuzz: ensure-deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target quorva-fuzzers
	@scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: build ensure-bench-deps
	@scripts/run-benchmarks $(BUILD)
	@scripts/bench-summary $(BUILD)

screenshots: build
	@scripts/screenshots $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD)
