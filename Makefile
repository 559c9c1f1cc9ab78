# The two set-up commands of the README: `make test` and `make demo`.
# Each one installs what is missing, builds, and runs.

JOBS        ?= $(shell nproc)
TEST_BUILD  ?= build/test
DEMO_BUILD  ?= build/demo
PREFIX      ?= /usr/local
CMAKE_GEN   ?= -G Ninja

.PHONY: all deps test demo build-test build-demo install fuzz bench clean

all: build-demo

deps:
	scripts/install-deps

build-test: deps
	cmake -S . -B $(TEST_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DGRIDWATCH_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-test
	scripts/run-tests $(TEST_BUILD)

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
