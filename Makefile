# Thin front end over CMake + Ninja. `make run` starts the server, `make run-viewer` the viewer,
# `make run-okarin` the browser control, `make run-zeltremote` the monitoring client and
# `make run-noticedesk` the alarm notice receiver, `make test` runs the test suite in both
# sanitizer trees (and the Qt-side thread tests in a third, ThreadSanitizer with Qt),
# `make bench` runs the benchmarks (BENCH_ARGS go to each benchmark program), `make fuzz`
# runs every fuzz target for FUZZ_SECONDS each. `make deps` installs what the programs need to build
# and run; `make test-deps` adds what the tests, the fuzz tree and the benchmarks need (test
# libraries, clang, the peers the tests talk to).
BUILD   ?= build
WERROR  := $(if $(CI),ON,OFF)
JOBS    ?= $(shell nproc)
# The AddressSanitizer tests run one more than the cores: while a test waits (for its port
# lock, a peer, a timer) another runs.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) + 1 )))
CMAKE_COMMON := -G Ninja -DKOVA_WERROR=$(WERROR)
# The sanitizer trees keep line tables only and link with gold: their stack traces lose
# nothing and the suite builds faster.
SANITIZER_TREE := -DCMAKE_BUILD_TYPE=Debug -DKOVA_DEBUG_INFO=-g1 -DKOVA_LINKER=gold
# The sanitizer and fuzz trees compile each library and test program in batches of sources
# (about half the time): most of a file's compile time is its headers and templates.
UNITY := -DKOVA_UNITY_BUILD=ON
# The fuzz tree: clang with libFuzzer, ASan and UBSan, the Qt-free libraries and the targets.
FUZZ_SECONDS ?= 60
FUZZ_TREE := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
             -DKOVA_DEBUG_INFO=-g1 -DKOVA_SANITIZE=address -DKOVA_FUZZ=ON -DKOVA_WITH_QT=OFF \
             -DKOVA_TESTS=OFF -DKOVA_BENCH=OFF $(UNITY)

.PHONY: run run-noticedesk run-okarin run-zeltremote test bench deps test-deps release asan tsan tsan-qt fuzz-tree fuzz clean

deps:
	@bash scripts/install-deps

test-deps:
	@bash scripts/install-deps --tests

# The benchmarks are built only by `make bench`, which installs their library first.
release: deps
	cmake -S . -B $(BUILD)/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DKOVA_TESTS=OFF -DKOVA_BENCH=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

run: release
	@bash scripts/run-server $(BUILD)

run-noticedesk: release
	@bash scripts/run-noticedesk $(BUILD)

# FILE=<day file> opens that recording; default: the newest one under build/run.
.PHONY: run-viewer
run-viewer: release
	@bash scripts/run-viewer $(BUILD) $(FILE)

# Registers the browser control for the user and opens the page of the server `make run`
# started (SERVER=<address> for another).
.PHONY: run-okarin
run-okarin: release
	@bash scripts/run-okarin $(BUILD) $(or $(SERVER),127.0.0.1)

run-zeltremote: release
	@bash scripts/run-zeltremote $(BUILD)

asan: test-deps
	cmake -S . -B $(BUILD)/asan $(CMAKE_COMMON) $(SANITIZER_TREE) -DKOVA_SANITIZE=address $(UNITY)
	cmake --build $(BUILD)/asan -j $(JOBS)

tsan: test-deps
	cmake -S . -B $(BUILD)/tsan $(CMAKE_COMMON) $(SANITIZER_TREE) -DKOVA_SANITIZE=thread -DKOVA_WITH_QT=OFF -DKOVA_BENCH=OFF $(UNITY)
	cmake --build $(BUILD)/tsan -j $(JOBS)

# The monitoring client's Qt side (sockets, window, its tick and writer threads, started and
# stopped against the real remote servers), the window layer under it (calls posted to the
# UI thread from workers) and the server core's tick beside its setup pages under
# ThreadSanitizer: Qt, test_monitor, test_ui and test_setup_tick only.
tsan-qt: test-deps
	cmake -S . -B $(BUILD)/tsanqt $(CMAKE_COMMON) $(SANITIZER_TREE) -DKOVA_SANITIZE=thread -DKOVA_WITH_QT=ON -DKOVA_BENCH=OFF $(UNITY)
	cmake --build $(BUILD)/tsanqt -j $(JOBS) --target test_monitor test_ui test_setup_tick

fuzz-tree: test-deps
	cmake -S . -B $(BUILD)/fuzz $(CMAKE_COMMON) $(FUZZ_TREE)
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target fuzzers

# Crashing inputs land in $(BUILD)/fuzz/crashes/<target>/; corpora grow in $(BUILD)/fuzz/corpus/.
fuzz: fuzz-tree
	@bash scripts/run-fuzz $(BUILD)/fuzz $(FUZZ_SECONDS) 2

# The test run fuzzes each target briefly, two at a time: a target that no longer builds or
# that crashes fails the run.
test: asan tsan tsan-qt fuzz-tree
	cd $(BUILD)/asan && ctest --output-on-failure -j $(TEST_JOBS)
	cd $(BUILD)/tsan && KOVA_TEST_NO_ASLR=1 ctest --output-on-failure -j $(JOBS)
	cd $(BUILD)/tsanqt && KOVA_TEST_NO_ASLR=1 ctest -L '^(test_monitor|test_ui|test_setup_tick)$$' --output-on-failure -j $(JOBS)
	bash scripts/run-fuzz $(BUILD)/fuzz 10 2

bench: release
	@bash scripts/install-deps --tests
	cmake -S . -B $(BUILD)/release -DKOVA_BENCH=ON
	cmake --build $(BUILD)/release -j $(JOBS)
	@bash scripts/run-benchmarks $(BUILD)/release $(BENCH_ARGS)

clean:
	rm -rf $(BUILD)
