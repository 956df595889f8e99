#!/usr/bin/env bash
# The syslog destination against a real rsyslogd listening on a socket of
# the test's own: record layout with tag, pid and priorities 11, 12, 14, 15,
# the line-feed rule, no debug records without debug, a socket that accepts
# nothing, and 20,000 debug entries from 8 threads, every one received once
# and whole.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/rsyslog.inc"
PROBE=${LOG_PROBE:?LOG_PROBE names the log probe program}
trap 'stop_rsyslog; rm -rf "$T"' EXIT
trap 'exit 143' TERM INT  # a timeout still stops the service started here

SOCK=$T/log.sock
OUT=$T/records.log
start_rsyslog "$SOCK" "$OUT"
probe() { "$PROBE" --no-journal --syslog "$SOCK" --file "$T/logs/tessaly.log" "$@"; }

# --- Records of every level ---
M=tessaly-e2e-$$-$RANDOM
probe --debug entries "$M" >"$T/out"
PID=$(sed -n 's/^pid=//p' "$T/out")
expect_eq "kind" "*diaglog.syslogLogger" "$(sed -n 's/^kind=//p' "$T/out")"
wait_lines "$OUT" "Tessaly\[$PID\]" 8
want=$(cat <<W
<15>TS Tessaly[$PID]: logger initialized of type *diaglog.syslogLogger with prefix Tessaly
<15>TS Tessaly[$PID]: $M debug 7
<14>TS Tessaly[$PID]: $M info
<12>TS Tessaly[$PID]: $M warning w
<11>TS Tessaly[$PID]: $M error
<15>TS Tessaly[$PID]: $M multi:#012line 2#012line 3
<14>TS Tessaly[$PID]: $M ends with a line feed
<14>TS Tessaly[$PID]: $M verbatim 100%s
W
)
expect_eq "records" "$want" "$(stamped "$OUT" "Tessaly\[$PID\]")"
expect_no_file "$T/logs"

# --- Debug off ---
probe entries "$M-nodebug" >"$T/out"
PID=$(sed -n 's/^pid=//p' "$T/out")
wait_lines "$OUT" "Tessaly\[$PID\]" 5
expect_eq "priorities without debug" "<14> <12> <11> <14> <14>" \
  "$(grep "Tessaly\[$PID\]" "$OUT" | cut -d'>' -f1 | sed 's/$/>/' | xargs)"

# --- Under load: 20,000 debug entries from 8 threads ---
THREADS=8 PER=2500 SENT=20000
M2=$M-load
probe --debug load "$M2" "$THREADS" "$PER" >"$T/out"
PID=$(sed -n 's/^pid=//p' "$T/out")
wait_lines "$OUT" "Tessaly\[$PID\]: $M2 " "$SENT"
stamped "$OUT" "Tessaly\[$PID\]: $M2 " >"$T/load"
received=$(wc -l <"$T/load")
distinct=$(sort -u "$T/load" | wc -l)
malformed=$(grep -Evc "^<15>TS Tessaly\[$PID\]: $M2 t=[0-7] i=[0-9]+\$" "$T/load" || true)
for t in $(seq 0 $((THREADS - 1))); do
  seq -f "<15>TS Tessaly[$PID]: $M2 t=$t i=%.0f" 0 $((PER - 1))
done | sort >"$T/want"
missing=$(sort -u "$T/load" | comm -23 "$T/want" - | wc -l)
echo "syslog load: sent $SENT, received $received, distinct $distinct, missing $missing, malformed $malformed"
expect_eq "load received" "$SENT" "$received"
expect_eq "load distinct" "$SENT" "$distinct"
expect_eq "load missing" 0 "$missing"
expect_eq "load malformed" 0 "$malformed"

# --- A socket that accepts nothing ---
stop_rsyslog
"$PROBE" deadsocket "$T/dead.sock"
set +e
"$PROBE" --no-journal --syslog "$T/dead.sock" --file "$T/logs/tessaly.log" --debug open >"$T/out" 2>"$T/err"
rc=$?
set -e
expect_eq "dead socket status" 2 "$rc"
expect_eq "dead socket error" "$(printf 'Unix syslog delivery error\n%.0s' 1 2 3 4 5 6 7 8)" "$(cat "$T/err")"
expect_no_file "$T/logs"

finish
