#!/usr/bin/env bash
# Runs the command-line and build-information fuzzers for 20 seconds each
# under ASan and UBSan, in the one fuzz build shared by the fuzz tests
# (they take the CTest lock "fuzz_build", so builds never race). Skipped
# (77) without clang 16.
set -euo pipefail
root=${TESSALY_SOURCE_ROOT:?}
if ! command -v clang++-16 >/dev/null; then
  echo "SKIP: clang++-16 is missing; the fuzzers cannot be built" >&2
  exit 77
fi
export FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build-fuzz}
exec "$root/fuzz/run.sh" "${FUZZ_SECONDS:-20}" options version
