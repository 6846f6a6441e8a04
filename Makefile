# Thin wrapper over CMake. `make run` starts the program, after installing
# the Debian packages building and running need; `make test` runs every
# test, after installing those the tests need too. `make test-sanitize` runs
# the tests again under AddressSanitizer and UndefinedBehaviorSanitizer,
# `make fuzz` runs each fuzz target for FUZZ_SECONDS seconds (clang,
# libFuzzer). `make install` installs what `make build` built into PREFIX
# (DESTDIR honoured) and builds nothing, so that it can run as root on a
# tree built as the user; `make package` builds a Debian package in BUILD.
MAKEFLAGS += --no-print-directory
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local

.PHONY: all deps test-deps configure build run test test-sanitize fuzz install package format clean

all: build

deps:
	@scripts/install-deps.sh

test-deps:
	@scripts/install-deps.sh --tests

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/nibora

# The test packages first, so that CMake finds what the tests need.
test: test-deps build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-sanitize: test-deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIBORA_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# The fuzz targets under the sanitizers, each for FUZZ_SECONDS seconds from the
# seeds in tests/fuzz/corpus; inputs found stay in $(FUZZ_BUILD)/tests/fuzz/corpus.
fuzz: test-deps
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DNIBORA_SANITIZE=ON -DNIBORA_FUZZ=ON -DNIBORA_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target nibora_fuzzers
	cd $(FUZZ_BUILD) && ctest -V -L fuzz -j 2

# A PREFIX given as ~/... is expanded here too, for shells that leave it.
install:
	@test -f $(BUILD)/cmake_install.cmake || { echo "make install: nothing built in $(BUILD); run make first" >&2; exit 1; }
	@prefix='$(PREFIX)'; case "$$prefix" in "~"/*) prefix="$$HOME/$${prefix#"~/"}";; esac; \
		DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix "$$prefix"

package: test-deps build
	cd $(BUILD) && cpack -G DEB

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
