#!/usr/bin/env bash
# Runs the key-file fuzzer for 20 seconds under ASan and UBSan: every
# reading of armor, packets and keys must survive hostile input. Skipped
# (77) without clang 16.
set -euo pipefail
root=${TESSALY_SOURCE_ROOT:?}
if ! command -v clang++-16 >/dev/null; then
  echo "SKIP: clang++-16 is missing; the fuzzer cannot be built" >&2
  exit 77
fi
# One fuzz build for every fuzz test (they take the CTest lock "fuzz_build").
export FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$root/build-fuzz}
exec "$root/fuzz/run.sh" 20 keys
