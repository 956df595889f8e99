#!/usr/bin/env bash
# A tree of 20,000 files under `ulimit -n 64`: the run finishes, every file
# is listed once in each checksum file, and coreutils agrees with them.
source "$(dirname "$0")/../common.sh" "$@"
unset TESSA_PATH TESSA_SIGK TESSA_ALG TESSA_DEBUG TESSA_USR TESSA_GRP TESSA_OCT
KEY=$TESSALY_SOURCE_ROOT/tests/fixtures/keys/ed25519.asc
[[ -f $KEY ]] || skip "fixture key $KEY missing"

D=$T/many
mkdir -p "$D"
for ((i = 0; i < 20000; i++)); do
  printf -v sub 'd%02d' $((i % 50))
  ((i < 50)) && mkdir "$D/$sub"
  printf '%d' "$i" >"$D/$sub/f$i"
done
ulimit -n 64
run_iso -k "$KEY" -a md5 -a sha256 "$D"
expect_eq "status" 0 "$RC"
expect_eq "stderr" "" "$ERR"
expect_eq "md5 lines" 20000 "$(wc -l <"$D/CHECKSUMS.md5")"
(cd "$D" && md5sum --quiet --strict -c CHECKSUMS.md5 && sha256sum --quiet --strict -c CHECKSUMS.sha256.bsd) >"$T/check" 2>&1 ||
  fail "coreutils check: $(head -5 "$T/check")"
expect_file "$D/d07/f7.asc"
finish
