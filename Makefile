# The entry points. `make` builds build/tessaly; `make demo` and `make test`
# first install whatever is missing (scripts/setup.sh), then run the demo or
# every test (a release build, then an AddressSanitizer + UBSan build, then a
# ThreadSanitizer build).
BUILD      ?= build
ASAN_BUILD ?= build-asan
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc)
CMAKE_FLAGS ?=
ifneq ($(CI),)
CMAKE_FLAGS += -DTESSALY_WERROR=ON
endif

.PHONY: all deps build demo test test-release test-asan install clean

all: build

deps:
	@scripts/setup.sh

build:
	@if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null; then scripts/setup.sh; fi
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: deps build
	scripts/demo.sh $(BUILD)/tessaly

test: deps test-release test-asan test-tsan

test-release:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSALY_SANITIZE=address,undefined $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Further targets (Debian package, the ThreadSanitizer run) live in mk/.
-include $(wildcard mk/*.mk)
