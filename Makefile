# `make run` builds and starts the program, `make test` builds and runs every
# test; both install what is missing first. On a system without make yet,
# ./run.sh and ./test.sh install it and then do the same.

BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc)

.PHONY: all setup build run test test-build bench soak fuzz pictures clean

all: build

setup:
	sh scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCURVANA_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./curvana

test-build: setup
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_COMPILER=clang++ -DCURVANA_SANITIZE=ON -DCURVANA_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: test-build
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

# Longer fuzzing runs: FUZZ_SECONDS per target (default 600).
FUZZ_SECONDS ?= 600
fuzz: test-build
	for t in $(TEST_BUILD)/tests/fuzz/*_fuzz; do \
	    name=$$(basename $$t); mkdir -p $(TEST_BUILD)/tests/fuzz/corpus/$$name; \
	    $$t -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	        $(TEST_BUILD)/tests/fuzz/corpus/$$name tests/fuzz/corpus/$$name || exit 1; \
	done

# Plotting, the screen build and presenting a frame, then the real program
# under Xvfb beside gnuplot's x11 terminal: idle for IDLE_SECONDS in each
# waiting screen, START_RUNS starts to the first frame.
IDLE_SECONDS ?= 10
START_RUNS ?= 9
bench: build
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	$(BUILD)/bench/curvana-bench
	$(BUILD)/bench/curvana-present-bench
	sh bench/window.sh $(BUILD) $(IDLE_SECONDS) $(START_RUNS)

# A long run of the monkey test: MONKEY_KEYS random keys from MONKEY_SEED.
MONKEY_KEYS ?= 1000000
MONKEY_SEED ?= 7
soak: test-build
	CURVANA_MONKEY_KEYS=$(MONKEY_KEYS) CURVANA_MONKEY_SEED=$(MONKEY_SEED) \
	    $(TEST_BUILD)/tests/monkey_test

# The README's pictures, re-made from their key scripts.
pictures: build
	sh scripts/make-pictures.sh $(BUILD)/curvana-replay

clean:
	rm -rf $(BUILD) $(TEST_BUILD)
