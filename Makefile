# The two set-up commands of the README: `make test` and `make demo`.
# Each one installs what is missing, builds, and runs.

JOBS        ?= $(shell nproc)
TEST_BUILD  ?= build/test
TSAN_BUILD  ?= build/tsan
DEMO_BUILD  ?= build/demo
PREFIX      ?= /usr/local
CMAKE_GEN   ?= -G Ninja

.PHONY: all deps test tsan demo build-test build-tsan build-demo install fuzz bench clean

all: build-demo

deps:
	scripts/install-deps

build-test: deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DGRIDWATCH_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-test
	scripts/run-tests $(TEST_BUILD)

# ThreadSanitizer build of the tests that start threads (see scripts/run-tsan).
build-tsan: deps
	cmake -S . -B $(TSAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DGRIDWATCH_SANITIZE_THREAD=ON -DGRIDWATCH_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS)

tsan: build-tsan
	scripts/run-tsan $(TSAN_BUILD)

build-demo: deps
	cmake -S . -B $(DEMO_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(DEMO_BUILD) -j $(JOBS)

demo: build-demo
	scripts/demo $(DEMO_BUILD)

install: build-demo
	cmake --install $(DEMO_BUILD)

fuzz: deps
	scripts/run-fuzz

bench: build-demo
	scripts/run-bench $(DEMO_BUILD)

clean:
	rm -rf build
