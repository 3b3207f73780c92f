# Front door of the project: `make demo` and `make test` set up what they need.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=

BUILD_PACKAGES := cmake ninja-build g++ libgtest-dev libbenchmark-dev nlohmann-json3-dev \
	pybind11-dev python3-dev python3-numpy
TEST_PACKAGES := python3 python3-pytest python3-networkx python3-matplotlib python3-igraph python3-yaml snakemake \
	python3-pip python3-setuptools python3-wheel python3-venv chromium chromium-driver python3-selenium \
	python3-pandas python3-tqdm python3-leidenalg python3-hypothesis
# A single-node Slurm that tests/python/test_slurm.py starts for itself. It
# needs root, so these are installed only when the set-up runs as root (as in
# CI); elsewhere that test skips itself.
SLURM_PACKAGES := slurm-wlm slurm-client munge
PYTHON := /usr/bin/python3

.PHONY: all configure build demo python test screenshots bench fuzz clean deps test-deps slurm-deps

all: build

deps:
	@scripts/ensure_packages.sh $(BUILD_PACKAGES)

test-deps: deps
	@scripts/ensure_packages.sh $(TEST_PACKAGES)
	@if [ "$$(id -u)" -eq 0 ]; then scripts/ensure_packages.sh $(SLURM_PACKAGES); fi

slurm-deps:
	@scripts/ensure_packages.sh $(SLURM_PACKAGES)

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

# The demo runs the binary only, so only the binary is built (no tests, no benchmarks).
demo: configure
	@cmake --build $(BUILD_DIR) --target commpare
	@PYTHON=$(PYTHON) scripts/demo.sh $(BUILD_DIR)/src/commpare

# The binary and the Python module (commpare._core, into build/python/commpare/), no tests.
python: configure
	@cmake --build $(BUILD_DIR) --target commpare commpare_python

test: build test-deps
	@cd $(BUILD_DIR) && ctest --output-on-failure -j2
	@COMMPARE=$(abspath $(BUILD_DIR))/src/commpare COMMPARE_BUILD_DIR=$(abspath $(BUILD_DIR)) \
		COMMPARE_BINARY=$(abspath $(BUILD_DIR))/src/commpare $(PYTHON) -m pytest -q tests/python

# The explorer's pictures in docs/ (and the README), taken by its browser tests.
screenshots: build test-deps
	@COMMPARE=$(abspath $(BUILD_DIR))/src/commpare COMMPARE_BUILD_DIR=$(abspath $(BUILD_DIR)) \
		COMMPARE_BINARY=$(abspath $(BUILD_DIR))/src/commpare COMMPARE_SCREENSHOTS=$(abspath docs) \
		$(PYTHON) -m pytest -q tests/python/test_explore.py

bench: build
	@cmake --build $(BUILD_DIR) --target benchmarks
	@bench/run_benchmarks.sh $(BUILD_DIR)

# Runs every fuzz target on every core, FUZZ_SECONDS in all (clang and libFuzzer).
FUZZ_SECONDS ?= 60
fuzz:
	@fuzz/fuzz.sh $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR)
