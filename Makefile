# pcxkit: the build wrapped in a few words. `make demo` and `make test` are all a new user needs.
# Options given here (SANITIZE=ON|OFF, CMAKE_FLAGS=...) reach cmake on every run, so they take
# effect on an existing build directory too; one left out keeps what that directory has.
BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE ?=
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
PREFIX   ?= /usr/local

CMAKE_OPTIONS := $(if $(SANITIZE),-DPCXKIT_SANITIZE=$(SANITIZE)) $(CMAKE_FLAGS)
# Each target installs only the Debian packages its own task needs (scripts/deps.sh lists them).
DEPS := scripts/deps.sh
SUBMAKE := $(MAKE) --no-print-directory

.PHONY: all build configure deps test demo web web-build web-check fuzz bench install package clean

all: build

# cmake is idempotent: rerunning it on a configured directory applies new options and finds
# packages installed since, and rewrites nothing that did not change.
configure:
	@$(DEPS) build
	cmake -S . -B $(BUILD) $(CMAKE_OPTIONS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Every package of every task, as CI wants them.
deps:
	@$(DEPS) all

test:
	@$(DEPS) build test
	@$(SUBMAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

demo: build
	@scripts/demo.sh $(BUILD)

# The browser edition in build/web/; `make web` also serves it at http://127.0.0.1:8000/.
web-build:
	@$(DEPS) build web
	@PCXKIT_NATIVE_BUILD=$(BUILD) scripts/web.sh build

web:
	@$(DEPS) build web
	@PCXKIT_NATIVE_BUILD=$(BUILD) scripts/web.sh serve 8000

web-check:
	@$(DEPS) build web
	@PCXKIT_NATIVE_BUILD=$(BUILD) scripts/web_check.sh

fuzz:
	@$(DEPS) build fuzz
	@scripts/fuzz.sh $(FUZZ_SECONDS)

# The benchmarks are found when cmake runs, so their packages come before the build.
bench:
	@$(DEPS) build bench
	@$(SUBMAKE) build
	@scripts/bench.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/pcxkit_<version>_<arch>.deb.
package: build
	@$(DEPS) package
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
