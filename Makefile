# Two commands do all the set-up: `make run` builds and starts the program,
# `make test` builds and runs every test. Both install what is missing first.

BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)

.PHONY: all setup build run test bench fuzz clean

all: build

setup:
	sh scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCURVANA_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./curvana

test: setup
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_COMPILER=clang++ -DCURVANA_SANITIZE=ON -DCURVANA_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	$(BUILD)/bench/curvana-bench

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
