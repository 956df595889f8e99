#!/usr/bin/env bash
# Builds the fuzzers with clang 16 and runs each for a while.
#
#   fuzz/run.sh [SECONDS] [TARGET...]     default: 60 seconds, every target
#
# Seeds: tests/fixtures/keys for "keys", fuzz/corpus/TARGET or
# fuzz/seeds/TARGET for the others.
# The growing corpus lives in fuzz/corpus-work/TARGET (not committed);
# crashes are written to fuzz/corpus-work/crashes/. Exit status 77 when
# clang++-16 is missing, 1 when a fuzzer found a problem.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then targets=(keys options version); fi
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

if ! command -v clang++-16 >/dev/null; then
  echo "fuzz/run.sh: clang++-16 is missing (install clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev)" >&2
  exit 77
fi

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

status=0
for t in "${targets[@]}"; do
  corpus=$here/corpus-work/$t
  crashes=$here/corpus-work/crashes
  mkdir -p "$corpus" "$crashes"
  seeds=$here/seeds/$t
  [[ -d $here/corpus/$t ]] && seeds=$here/corpus/$t
  [[ $t == keys ]] && seeds=$root/tests/fixtures/keys
  dict=()
  [[ -f $here/$t.dict ]] && dict=(-dict="$here/$t.dict")
  echo "fuzz/run.sh: fuzz_$t for ${seconds}s"
  if ! "$build/fuzz_$t" "$corpus" "$seeds" "${dict[@]}" -max_total_time="$seconds" -max_len=65536 \
      -rss_limit_mb=2048 -timeout=20 -artifact_prefix="$crashes/$t-" -print_final_stats=1; then
    echo "fuzz/run.sh: fuzz_$t found a problem; see $crashes" >&2
    status=1
  fi
done
exit $status
