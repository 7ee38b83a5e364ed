# `make run` builds and starts the program, `make test` builds and runs every
# test; each target first installs the Debian packages of its own job that
# are missing (scripts/setup.sh; nothing runs when all are there). On a
# system without make yet, ./run.sh and ./test.sh install it and then do the
# same.

BUILD       ?= build
TEST_BUILD  ?= build-test
GCC_BUILD   ?= build-gcc
BENCH_BUILD ?= build-bench
JOBS        ?= $(shell nproc)
SETUP       = sh scripts/setup.sh

.PHONY: all setup-run setup-test setup-web setup-deb setup-bench setup-pictures \
        build run test test-build test-gcc web serve bench soak fuzz pictures deb clean

all: build

setup-run:
	$(SETUP) run
setup-test:
	$(SETUP) test
setup-web:
	$(SETUP) web
setup-deb:
	$(SETUP) deb
setup-bench:
	$(SETUP) bench
setup-pictures:
	$(SETUP) pictures

# The program and its tools only: running it needs no benchmark library.
# `make web` configures this folder the same way, so the two share it.
CONFIGURE_BUILD = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCURVANA_BENCH=OFF
build: setup-run
	$(CONFIGURE_BUILD)
	cmake --build $(BUILD) -j $(JOBS)

# ARGS go to the program: make run ARGS=--whole-factors
run: build
	cd $(BUILD) && ./curvana $(ARGS)

# BROWSER_TESTS=OFF leaves the web page unbuilt, and its tests skip.
BROWSER_TESTS ?= ON
test-build: setup-test
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_COMPILER=clang++ -DCURVANA_SANITIZE=ON -DCURVANA_TESTS=ON \
	      -DCURVANA_BROWSER_TESTS=$(BROWSER_TESTS)
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: test-build
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

# The suite built with g++ at full optimisation and no sanitizers, warnings
# still errors. The web page is the clang build's concern.
test-gcc: setup-test
	cmake -S . -B $(GCC_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
	      -DCURVANA_TESTS=ON -DCURVANA_BROWSER_TESTS=OFF
	cmake --build $(GCC_BUILD) -j $(JOBS)
	ctest --test-dir $(GCC_BUILD) --output-on-failure -j $(JOBS)

# The program as a web page in $(WEB), built with Debian's emscripten in
# $(WEB_BUILD); the fonts come from the converter of the program's build.
# Debian's emscripten under a newer Node finds its acorn only through
# NODE_PATH.
WEB       ?= build-web
WEB_BUILD ?= build-emscripten
PORT      ?= 8000
EM_ENV    = NODE_PATH=/usr/share/nodejs:/usr/lib/nodejs
web: setup-web
	$(CONFIGURE_BUILD)
	cmake --build $(BUILD) --target curvana_fontdata curvana_web_icons -j $(JOBS)
	$(EM_ENV) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	      -DCURVANA_FONTDATA=$(abspath $(BUILD))/tools/fontgen/fontdata.cpp \
	      -DCURVANA_WEB_ICONS=$(abspath $(BUILD))/web-icons \
	      -DCURVANA_WEB_DIR=$(abspath $(WEB))
	$(EM_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the page on http://127.0.0.1:$(PORT)/ with a plain static server.
serve: web
	node scripts/serve-web.mjs $(WEB) $(PORT)

# Longer fuzzing runs: FUZZ_SECONDS per target (default 600).
FUZZ_SECONDS ?= 600
fuzz: test-build
	for t in $(TEST_BUILD)/tests/fuzz/*_fuzz; do \
	    name=$$(basename $$t); mkdir -p $(TEST_BUILD)/tests/fuzz/corpus/$$name; \
	    $$t -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	        $(TEST_BUILD)/tests/fuzz/corpus/$$name tests/fuzz/corpus/$$name || exit 1; \
	done

# Plotting, the screen build and presenting a frame, six curves to a PNG
# beside gnuplot's, then the real program under Xvfb beside gnuplot's x11
# terminal: idle for IDLE_SECONDS in each
# waiting screen, START_RUNS starts to the first frame. Built in a folder
# of its own, so the program's build never takes the benchmarks in.
IDLE_SECONDS ?= 10
START_RUNS ?= 9
bench: setup-bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCURVANA_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	cmake --build $(BENCH_BUILD) --target benchmarks -j $(JOBS)
	$(BENCH_BUILD)/bench/curvana-bench
	$(BENCH_BUILD)/bench/curvana-present-bench
	bash bench/graph_vs_gnuplot.sh $(BENCH_BUILD)
	sh bench/window.sh $(BENCH_BUILD) $(IDLE_SECONDS) $(START_RUNS)

# A long run of the monkey test: MONKEY_KEYS random keys from MONKEY_SEED.
MONKEY_KEYS ?= 1000000
MONKEY_SEED ?= 7
soak: test-build
	CURVANA_MONKEY_KEYS=$(MONKEY_KEYS) CURVANA_MONKEY_SEED=$(MONKEY_SEED) \
	    $(TEST_BUILD)/tests/monkey_test

# The documentation's pictures, made again: the screens from their key
# scripts by the replay tool, the web page's in a headless Chromium.
pictures: setup-pictures build web
	cmake --build $(BUILD) --target curvana-web-picture -j $(JOBS)
	sh scripts/make-pictures.sh $(BUILD)/curvana-replay $(BUILD)/curvana-web-picture $(WEB)

# The Debian package, built in DEB_BUILD and checked by lintian.
DEB_BUILD ?= build-deb
deb: setup-deb
	JOBS=$(JOBS) sh scripts/make-deb.sh $(DEB_BUILD)
	lintian --fail-on error,warning $(DEB_BUILD)/curvana_*.deb

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(GCC_BUILD) $(BENCH_BUILD) $(DEB_BUILD) $(WEB) $(WEB_BUILD)
