# make run: build and run the ddc host's main job, ddc describe against the simulated device;
# make test: build and run every test, then again under the address and undefined-behaviour
# sanitizers, then a bounded run of every fuzzer; make bench; make install PREFIX=...;
# make package (Debian packages in the build folder).
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDDC_WERROR=ON
DDC = $(BUILD_DIR)/tools/ddc/ddc

.PHONY: all bootstrap build run test sanitize fuzz bench install package clean

all: build

bootstrap:
	@scripts/bootstrap.sh

build: bootstrap
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(DDC) describe

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) sanitize
	$(MAKE) fuzz

sanitize: bootstrap
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DDDC_WERROR=ON -DDDC_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# clang with libFuzzer, address and undefined-behaviour sanitizers; a bounded run of each target.
fuzz: bootstrap
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDDC_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target ddc_fuzzers
	scripts/run_fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ddc_bench
	$(BUILD_DIR)/bench/ddc_bench

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
