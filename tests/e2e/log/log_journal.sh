#!/usr/bin/env bash
# The journal destination against a real systemd-journald: fields,
# priorities and identifier as journalctl reads them back, a multi-line
# message as one entry, entries too large for a datagram, nothing written to
# a log file while the journal is reachable, and 20,000 debug entries from 8
# threads, every one received once and whole.
#
# Uses the machine's journald when one is running; otherwise starts
# /lib/systemd/systemd-journald itself (volatile storage, rate limit off)
# and removes its sockets, files and configuration afterwards.
source "$(dirname "$0")/../common.sh" "$@"
# Parts of this test run the program under strace; LeakSanitizer cannot
# work under ptrace, so leak checks are off here (AddressSanitizer stays on).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
PROBE=${LOG_PROBE:?LOG_PROBE names the log probe program}
JOURNALD=/lib/systemd/systemd-journald
CONF_DIR=/run/systemd/journald.conf.d
CONF=$CONF_DIR/zz-tessaly-e2e.conf

[[ $(id -u) -eq 0 ]] || skip "needs root to start systemd-journald"
[[ -x $JOURNALD ]] || skip "$JOURNALD is missing (package systemd)"
command -v journalctl >/dev/null || skip "journalctl is missing (package systemd)"
command -v jq >/dev/null || skip "jq is missing (package jq)"

OURS=0 JPID=
had_journal_dir=0 had_run_log=0 had_conf_dir=0
[[ -e /run/systemd/journal ]] && had_journal_dir=1
[[ -e /run/log ]] && had_run_log=1
[[ -e $CONF_DIR ]] && had_conf_dir=1

cleanup() {
  if ((OURS)); then
    kill "$JPID" 2>/dev/null && wait "$JPID" 2>/dev/null
    rm -f "$CONF"
    ((had_conf_dir)) || rmdir "$CONF_DIR" 2>/dev/null
    ((had_journal_dir)) || rm -rf /run/systemd/journal
    ((had_run_log)) || rm -rf /run/log
  fi
  rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 143' TERM INT  # a timeout still stops the services started here

kind_now() { "$PROBE" --file "$T/probe.log" open | sed -n 's/^kind=//p'; }

if [[ $(kind_now) != "*diaglog.journalLogger" ]]; then
  mkdir -p "$CONF_DIR"
  printf '[Journal]\nStorage=volatile\nRateLimitIntervalSec=0\nRateLimitBurst=0\n' >"$CONF"
  OURS=1
  "$JOURNALD" >"$T/journald.out" 2>&1 &
  JPID=$!
  for _ in $(seq 100); do
    [[ $(kind_now) == "*diaglog.journalLogger" ]] && break
    kill -0 "$JPID" 2>/dev/null || break
    sleep 0.1
  done
  [[ $(kind_now) == "*diaglog.journalLogger" ]] ||
    skip "systemd-journald could not be started: $(cat "$T/journald.out")"
fi
echo "journald: $( ((OURS)) && echo "started here, pid $JPID" || echo "already running, used as is")"
rm -f "$T/probe.log"

# journal_entries PID: the entries of that process as JSON lines.
journal_entries() { journalctl --all -o json --no-pager _PID="$1" SYSLOG_IDENTIFIER=Tessaly; }
# wait_entries PID N: has journald store what it received, then waits until it
# holds N entries of PID (the count reads one short field per entry).
wait_entries() {
  journalctl --sync 2>/dev/null || true
  for _ in $(seq 300); do
    (($(journalctl -o json --output-fields=PRIORITY --no-pager _PID="$1" | wc -l) >= $2)) && return 0
    sleep 0.2
  done
}

# Larger than any datagram the socket can take (libsystemd forces an 8 MiB
# send buffer, which the kernel doubles): sent through a memfd.
wmem=$(cat /proc/sys/net/core/wmem_max 2>/dev/null || echo 0)
HUGE=$((16 * 1024 * 1024 + 300 * 1024))
((2 * wmem + 300 * 1024 > HUGE)) && HUGE=$((2 * wmem + 300 * 1024))

# --- Fields, priorities, multi-line, large entries, no log file ---
M=tessaly-e2e-$$-$RANDOM
home_log=$(getent passwd "$(id -u)" | cut -d: -f6)/logs/tessaly.log
before_var=$(ls -la /var/log/tessaly 2>&1 || true)
before_home=$(ls -la "$home_log" 2>&1 || true)
"$PROBE" --debug entries "$M" 307200 "$HUGE" >"$T/out"
PID=$(sed -n 's/^pid=//p' "$T/out")
expect_eq "kind" "*diaglog.journalLogger" "$(sed -n 's/^kind=//p' "$T/out")"
expect_eq "no /var/log/tessaly change" "$before_var" "$(ls -la /var/log/tessaly 2>&1 || true)"
expect_eq "no ~/logs/tessaly.log change" "$before_home" "$(ls -la "$home_log" 2>&1 || true)"
wait_entries "$PID" 10
journal_entries "$PID" >"$T/entries.json"
expect_eq "entry count" 10 "$(wc -l <"$T/entries.json")"
got=$(jq -c 'select((.MESSAGE | length) < 1000)
             | [.PRIORITY, .MESSAGE, .SYSLOG_IDENTIFIER, .SYSLOG_FACILITY, .DOCUMENTATION]' "$T/entries.json")
doc='"Tessaly","1","man:tessaly(1)"'
want=$(cat <<W
["7","logger initialized of type *diaglog.journalLogger with prefix Tessaly",$doc]
["7","$M debug 7",$doc]
["6","$M info",$doc]
["4","$M warning w",$doc]
["3","$M error",$doc]
["7","$M multi:\\nline 2\\nline 3\\n",$doc]
["6","$M ends with a line feed\\n",$doc]
["6","$M verbatim 100%s",$doc]
W
)
expect_eq "fields" "$want" "$got"
# Every entry holds our five fields and nothing else that a client sets
# (fields starting with "_" are the journal's own).
expect_eq "field names" "$(for _ in $(seq 10); do
  echo '["DOCUMENTATION","MESSAGE","PRIORITY","SYSLOG_FACILITY","SYSLOG_IDENTIFIER"]'
done)" "$(jq -c '[keys[] | select(startswith("_") | not)]' "$T/entries.json")"
for size in 307200 "$HUGE"; do
  sel='select(.MESSAGE | type == "string" and startswith($p))'
  jq -r --arg p "$M big $size " "$sel | .MESSAGE | ltrimstr(\$p)" "$T/entries.json" >"$T/big"
  expect_eq "entry of $size bytes: priority" 6 "$(jq -r --arg p "$M big $size " "$sel | .PRIORITY" "$T/entries.json")"
  expect_eq "entry of $size bytes: length" $((size + 1)) "$(wc -c <"$T/big")"
  expect_eq "entry of $size bytes: content" "" "$(tr -d b <"$T/big")"
done

# --- On the wire, as strace sees the datagrams: PRIORITY and MESSAGE first,
# a value with a line feed in the length-prefixed form ---
if strace -f -o /dev/null true 2>/dev/null; then
  W=$M-wire
  strace -f -e trace=sendmsg -s 300 -o "$T/strace" "$PROBE" --debug entries "$W" >/dev/null
  iov() { grep -F "$1" "$T/strace" | grep -o 'msg_iov=\[.*\], msg_iovlen' |
    sed -E 's/\{iov_base="(\\.|[^"\\])*", iov_len=8\}/{LENGTH}/'; }
  nl='{iov_base="\n", iov_len=1}'
  tail="$nl, {iov_base=\"SYSLOG_IDENTIFIER=Tessaly\", iov_len=25}, $nl, \
{iov_base=\"SYSLOG_FACILITY=1\", iov_len=17}, $nl, \
{iov_base=\"DOCUMENTATION=man:tessaly(1)\", iov_len=28}, $nl], msg_iovlen"
  one="MESSAGE=$W debug 7"
  expect_eq "wire form, one line" \
    "msg_iov=[{iov_base=\"PRIORITY=7\", iov_len=10}, $nl, {iov_base=\"$one\", iov_len=${#one}}, $tail" \
    "$(iov "$W debug 7")"
  multi="$W multi:\\nline 2\\nline 3\\n"
  expect_eq "wire form, several lines" \
    "msg_iov=[{iov_base=\"PRIORITY=7\", iov_len=10}, $nl, {iov_base=\"MESSAGE\", iov_len=7}, $nl, \
{LENGTH}, {iov_base=\"$multi\", iov_len=$((${#W} + 22))}, $tail" "$(iov "$W multi:")"
else
  echo "note: strace cannot trace here; the wire form is checked by the fields read back only"
fi

# --- Debug off: no debug entry ---
M3=$M-nodebug
"$PROBE" entries "$M3" >"$T/out"
PID=$(sed -n 's/^pid=//p' "$T/out")
wait_entries "$PID" 5
expect_eq "priorities without debug" "6 4 3 6 6" "$(journal_entries "$PID" | jq -r .PRIORITY | xargs)"

# --- Under load: 20,000 debug entries from 8 threads ---
THREADS=8 PER=2500
if ((!OURS)); then
  # A journald not started here keeps its own rate limit (10,000 entries per
  # 30 s by default), which would drop entries that were delivered.
  PER=250
  echo "note: the machine's journald is used; load reduced to $((THREADS * PER)) entries"
fi
SENT=$((THREADS * PER))
M2=$M-load
"$PROBE" --debug load "$M2" "$THREADS" "$PER" >"$T/out"
PID=$(sed -n 's/^pid=//p' "$T/out")
wait_entries "$PID" $((SENT + 1))
journal_entries "$PID" | jq -r 'select(.MESSAGE | startswith("logger initialized") | not) | .MESSAGE' >"$T/load"
received=$(wc -l <"$T/load")
distinct=$(sort -u "$T/load" | wc -l)
malformed=$(grep -Evc "^$M2 t=[0-7] i=[0-9]+\$" "$T/load" || true)
for t in $(seq 0 $((THREADS - 1))); do seq -f "$M2 t=$t i=%.0f" 0 $((PER - 1)); done | sort >"$T/want"
missing=$(sort -u "$T/load" | comm -23 "$T/want" - | wc -l)
echo "journal load: sent $SENT, received $received, distinct $distinct, missing $missing, malformed $malformed"
expect_eq "load received" "$SENT" "$received"
expect_eq "load distinct" "$SENT" "$distinct"
expect_eq "load missing" 0 "$missing"
expect_eq "load malformed" 0 "$malformed"

finish
