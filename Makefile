# make run: build the ddc tool and the component only and run the host's main job, ddc describe
# against the simulated device; make test: build and run every test, then again built by clang
# under the address and undefined-behaviour sanitizers, then a bounded run of every fuzzer from
# that same build;
# make bench; make install PREFIX=...; make package (Debian packages in the build folder).
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# -O2 without debug information: the build every test, benchmark and package uses. (GCC 12's
# -O3 warns falsely about overlapping string copies.)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DDDC_WERROR=ON
# One clang build for the sanitizer pass and the fuzzers: everything under the address and
# undefined-behaviour sanitizers, instrumented for libFuzzer; at -O1, as the sanitizers advise: the
# checks stay, and the tests and fuzzers run about six times faster than unoptimised code.
SANITIZE_FLAGS ?= -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g -O1" "-DCMAKE_C_FLAGS_DEBUG=-g -O1" \
                  -DDDC_WERROR=ON -DDDC_SANITIZE=ON -DDDC_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
DDC = $(BUILD_DIR)/tools/ddc/ddc

.PHONY: all build run test sanitize fuzz bench install package clean

all: build

# Each target installs the package sets it needs (scripts/bootstrap.sh), then configures. Without
# -D options the build folder keeps what it had: tests are built once `make test` switched them
# on, or where GoogleTest is installed.
bootstrap = @scripts/bootstrap.sh
configure = cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
configure_sanitize = cmake -S . -B $(SANITIZE_DIR) $(SANITIZE_FLAGS)

build:
	$(bootstrap) build
	$(configure)
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the tool and the component it loads.
run:
	$(bootstrap) build
	$(configure)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ddc
	$(DDC) describe

test:
	$(bootstrap) build test
	$(configure) -DDDC_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) sanitize
	$(MAKE) fuzz

sanitize:
	$(bootstrap) build test clang
	$(configure_sanitize) -DDDC_TESTS=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# A bounded run of each fuzzer.
fuzz:
	$(bootstrap) build clang
	$(configure_sanitize)
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target ddc_fuzzers
	scripts/run_fuzzers.sh $(SANITIZE_DIR) $(FUZZ_SECONDS)

bench:
	$(bootstrap) build bench
	$(configure) -DDDC_BENCH=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target ddc_bench
	$(BUILD_DIR)/bench/ddc_bench

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	$(bootstrap) package
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
