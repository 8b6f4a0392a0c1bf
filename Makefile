# make build | test | faults | demo | bench | screenshots | setup | format | fuzz | fuzz-smoke
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
# The native fuzzing build of the parsers, and seconds per harness.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_SMOKE_SECONDS ?= 8

.PHONY: all build configure test faults demo bench screenshots setup format check-format clean fuzz fuzz-smoke

all: build

setup:
	@scripts/setup

configure:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake $(CMAKE_FLAGS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: setup build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure

# Every file call of every export that writes a set failing in turn (ctest
# fails a spread of them), and openssl checking what the sets left sign.
faults: setup build
	@TARVO_FAULTS_ALL=1 tests/operations/engine/verify.sh $(BUILD)/bin/storage_faults_test.exe

demo: setup build
	@scripts/demo

bench: setup build
	@scripts/bench

screenshots: setup build
	@BUILD=$(abspath $(BUILD)) scripts/screenshots

fuzz: setup
	@fuzz/run --build $(FUZZ_BUILD) --seconds $(FUZZ_SECONDS)

fuzz-smoke: setup
	@fuzz/run --build $(FUZZ_BUILD) --seconds $(FUZZ_SMOKE_SECONDS)

format:
	@git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format -i

check-format:
	@git ls-files '*.c' '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	@rm -rf $(BUILD) $(FUZZ_BUILD)
