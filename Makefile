# pcxkit: the build wrapped in a few words. `make demo` and `make test` are all a new user needs.
BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE ?= OFF
SECONDS  ?= 60
CMAKE_FLAGS ?=
PREFIX   ?= /usr/local

.PHONY: all build configure deps test demo web web-build web-check fuzz bench install package clean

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

# The browser edition in build/web/; `make web` also serves it at http://127.0.0.1:8000/.
web-build: deps
	@PCXKIT_NATIVE_BUILD=$(BUILD) scripts/web.sh build

web: deps
	@PCXKIT_NATIVE_BUILD=$(BUILD) scripts/web.sh serve 8000

web-check: deps
	@PCXKIT_NATIVE_BUILD=$(BUILD) scripts/web_check.sh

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
