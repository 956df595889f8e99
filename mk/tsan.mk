# ThreadSanitizer run, part of `make test`. The checksum and signature
# stages run on worker pools that share the log, the generators, the
# signers and, for large files, one read; this target builds everything with
# -fsanitize=thread and runs every test against that build. A race report
# makes the program exit non-zero and puts the report on standard error,
# where every end-to-end script would see it.
#
#   make test-tsan        every test but the fuzz runs (they build their own
#                         clang + libFuzzer binaries, which this build does
#                         not instrument)
#   make test-tsan-full   every test
TSAN_BUILD ?= build-tsan
TSAN_SKIP  ?= ^fuzz_
# Address-space randomisation off (setarch -R, inherited by every process
# the tests start): the ThreadSanitizer of g++ 12 cannot map its shadow
# memory on kernels that randomise with more bits than it expects.
TSAN_ENV   ?= TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" setarch $$(uname -m) -R

.PHONY: test-tsan test-tsan-full tsan-build

tsan-build:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSALY_SANITIZE=thread $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS)

test-tsan: tsan-build
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) -E '$(TSAN_SKIP)'

test-tsan-full: tsan-build
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS)
