#!/usr/bin/env bash
# The command line as a user meets it: help, versions, parse errors, exit
# statuses, and the fatal report's format on standard error.
source "$(dirname "$0")/../common.sh" "$@"
unset TESSA_PATH TESSA_SIGK TESSA_ALG TESSA_DEBUG TESSA_USR TESSA_GRP TESSA_OCT
STAMP='^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} '

run_iso -h
expect_eq "help status" 0 "$RC"
expect_match "help usage" "^Usage:$" "$(head -1 <<<"$OUT")"
expect_match "help usage line" "^  tessaly \[OPTIONS\] \[/PATH/TO/ARTIFACTS/DIR\]$" "$(sed -n 2p <<<"$OUT")"
expect_eq "help stderr" "" "$ERR"
[[ ! -e "$T/varlog/tessaly" ]] || fail "help opened the log"

run_iso -v
expect_eq "-v status" 0 "$RC"
expect_eq "-v lines" 1 "$(wc -l <"$T/out")"
SHORT=$OUT
run_iso -v -V
expect_eq "-v wins over -V" "$SHORT" "$OUT"
run_iso -A -v
expect_eq "-v wins over -A" "$SHORT" "$OUT"
run_iso -V
expect_eq "-V status" 0 "$RC"
expect_eq "-V first line" "$SHORT" "$(head -1 "$T/out")"
expect_eq "-V ends with an empty line" "" "$(tail -1 "$T/out")"
[[ ! -e "$T/varlog/tessaly" ]] || fail "-V opened the log"

# Parse errors: the parser's message, then the dated fatal report; status 2.
while IFS='|' read -r args msg; do
  read -ra words <<<"$args"
  run_iso "${words[@]}"
  expect_eq "status for $args" 2 "$RC"
  expect_eq "message for $args" "$msg" "$(head -1 "$T/err")"
  expect_match "fatal report for $args" "${STAMP}$(sed 's/[][\\.*^$()+?{}|]/\\&/g' <<<"$msg")\$" "$(sed -n 2p "$T/err")"
  expect_eq "stdout for $args" "" "$OUT"
done <<'CASES'
-v --bogus|unknown flag `bogus'
-x|unknown flag `x'
-a|expected argument for flag `-a, --algo'
-a -d|expected argument for flag `-a, --algo', but got option `-d'
--version=yes|bool flag `-v, --version' cannot have an argument
-m 0o9|invalid argument for flag `-m, --mode' (expected uint32): strconv.ParseUint: parsing "0o9": invalid syntax
CASES

# No path anywhere: normalisation fails with "empty path", logged with ''.
run_iso
expect_eq "empty path status" 2 "$RC"
expect_match "empty path report" "${STAMP}empty path\$" "$ERR"
if [[ -d "$T/varlog" ]]; then
  expect_match "empty path logged" "\[ERROR\] main: Received error when normalizing directory path '': empty path$" \
    "$(cat "$T/varlog/tessaly/tessaly.log")"
fi

# -A needs neither path nor keys; the log shows the version and "Creating" lines.
run_iso -A
expect_eq "-A status" 0 "$RC"
expect_eq "-A first row" "	* blake2b-256 (blake2b256)" "$(sed -n 5p "$T/out")"
if [[ -d "$T/varlog" ]]; then
  LOG=$(cat "$T/varlog/tessaly/tessaly.log")
  grep -qxF -- "$(grep -m1 'main: Tessaly version' <<<"$LOG" | cut -c21-)" <<<"Tessaly [INFO] main: Tessaly version $SHORT" ||
    fail "-A version line: $(grep -m1 'main: Tessaly version' <<<"$LOG")"
  expect_match "-A creating line" "main: Creating hashes/checksums and signatures for file\(s\) at/under ''\.$" "$LOG"
fi

# A path but no keys: validation names Args.Keys; nothing is written.
mkdir -p "$T/dist"
echo data >"$T/dist/a.bin"
run_iso "$T/dist"
expect_eq "no keys status" 2 "$RC"
expect_match "no keys report" "${STAMP}Key: 'Args.Keys' Error:Field validation for 'Keys' failed on the 'required' tag\$" "$ERR"
expect_eq "no keys wrote nothing" "a.bin" "$(ls "$T/dist")"

# The path from TESSA_PATH when the positional word is empty.
TESSA_PATH="$T/dist" run_iso ""
expect_match "TESSA_PATH used" "Args.Keys" "$ERR"

# A missing artifact path fails validation with the dir|file rule.
run_iso -k /nonexistent/key.asc "$T/missing"
expect_eq "missing path status" 2 "$RC"
expect_match "missing path rule" "Key: 'Args.PositionalArgs.Path' Error:Field validation for 'Path' failed on the 'dir\|file' tag" "$ERR"

finish
