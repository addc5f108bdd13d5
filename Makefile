# Thin driver over CMake. SAN=1 builds and tests in build-san/ with ASan+UBSan.
SAN ?= 0
ifeq ($(SAN),1)
BUILD := build-san
CMAKE_OPTS := -DSAN=ON
else
BUILD := build
CMAKE_OPTS :=
endif
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo fuzz fuzz-campaign bench install clean
all: build

deps:
	@bash cmake/deps.sh

configure:
	@cmake -S . -B $(BUILD) $(CMAKE_OPTS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: deps build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: deps build
	@bash examples/demo.sh $(BUILD)

# libFuzzer programs in build-fuzz/fuzz/ (clang); see fuzz/README.md.
fuzz: deps
	@cmake -S . -B build-fuzz -DFUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $$(cd fuzz && ls *_fuzz.cc | sed 's/\.cc$$//')

# Every fuzz target in parallel for FUZZ_RUNS executions or FUZZ_TIME seconds
# each, then the corpora merged and capped; one line of totals per target.
FUZZ_TIME ?= 600
fuzz-campaign: fuzz
	@FUZZ_TIME=$(FUZZ_TIME) FUZZ_JOBS=$(JOBS) bash fuzz/campaign.sh build-fuzz

bench: deps build
	@bash bench/run.sh $(BUILD)

# make install [PREFIX=<prefix>] [DESTDIR=<staging folder>]; the prefix
# defaults to the configured one, /usr/local unless CMAKE_INSTALL_PREFIX says.
install: build
	@cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build build-san build-fuzz
