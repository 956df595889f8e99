# ThreadSanitizer runs. The checksum and signature stages run on worker
# pools that share the log, the generators and the signers; these targets
# build everything with -fsanitize=thread and run the tests that drive
# those stages. A race report makes the program exit non-zero and puts the
# report on standard error, where every end-to-end script would see it.
#
#   make test-tsan        unit tests and the end-to-end tests of the
#                         concurrent stages (the part `make test` runs)
#   make test-tsan-full   every test, the large and many-file runs included
TSAN_BUILD ?= build-tsan
# Not concurrent or not ours to race: packaging, log services, fuzzers; and
# the large and many-file runs, which take long under the sanitizer.
TSAN_SKIP  ?= ^e2e_packaging_|^log_|^fuzz_|^robust_scale$$|^robust_sparse$$
TSAN_ENV   ?= TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"

.PHONY: test-tsan test-tsan-full tsan-build

tsan-build:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSALY_SANITIZE=thread $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS)

test-tsan: tsan-build
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) -E '$(TSAN_SKIP)'

test-tsan-full: tsan-build
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS)
