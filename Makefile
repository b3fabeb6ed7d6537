# Thin front end over CMake + Ninja. `make run` starts the server, `make run-noticedesk` the
# alarm notice receiver, `make test` runs the test suite in both sanitizer trees, `make bench`
# runs the benchmarks.
BUILD   ?= build
WERROR  := $(if $(CI),ON,OFF)
JOBS    ?= $(shell nproc)
CMAKE_COMMON := -G Ninja -DKOVA_WERROR=$(WERROR)
# The sanitizer trees keep line tables only and link with gold: their stack traces lose
# nothing and the suite builds faster.
SANITIZER_TREE := -DCMAKE_BUILD_TYPE=Debug -DKOVA_DEBUG_INFO=-g1 -DKOVA_LINKER=gold

.PHONY: run run-noticedesk test bench deps release asan tsan clean

deps:
	@bash scripts/install-deps

release: deps
	cmake -S . -B $(BUILD)/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DKOVA_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

run: release
	@bash scripts/run-server $(BUILD)

run-noticedesk: release
	@bash scripts/run-noticedesk $(BUILD)

asan: deps
	cmake -S . -B $(BUILD)/asan $(CMAKE_COMMON) $(SANITIZER_TREE) -DKOVA_SANITIZE=address
	cmake --build $(BUILD)/asan -j $(JOBS)

tsan: deps
	cmake -S . -B $(BUILD)/tsan $(CMAKE_COMMON) $(SANITIZER_TREE) -DKOVA_SANITIZE=thread -DKOVA_WITH_QT=OFF -DKOVA_BENCH=OFF
	cmake --build $(BUILD)/tsan -j $(JOBS)

test: asan tsan
	cd $(BUILD)/asan && ctest --output-on-failure -j $(JOBS)
	cd $(BUILD)/tsan && KOVA_TEST_NO_ASLR=1 ctest --output-on-failure -j $(JOBS)

bench: release
	cmake -S . -B $(BUILD)/release -DKOVA_BENCH=ON
	cmake --build $(BUILD)/release -j $(JOBS)
	@bash scripts/run-benchmarks $(BUILD)/release

clean:
	rm -rf $(BUILD)
