# pcxkit: the build wrapped in a few words. `make demo` and `make test` are all a new user needs.
BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE ?= OFF
SECONDS  ?= 60
CMAKE_FLAGS ?=
PREFIX   ?= /usr/local

.PHONY: all build configure deps test demo fuzz bench install package clean

all: build

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DPCXKIT_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@scripts/deps.sh

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

demo: deps build
	@scripts/demo.sh $(BUILD)

fuzz: deps
	@scripts/fuzz.sh $(SECONDS)

bench: deps build
	@scripts/bench.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/pcxkit_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
