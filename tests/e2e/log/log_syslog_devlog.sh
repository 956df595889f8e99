#!/usr/bin/env bash
# The syslog destination on the production path "/dev/log", chosen by the
# program's own selection when no journal is reachable: records reach a real
# rsyslogd listening there, no log file is written, and a "/dev/log" that
# accepts nothing makes opening the log fail with eight "Unix syslog delivery
# error" lines.
#
# Runs only where "/dev/log" is absent, creates it for the test and removes
# it afterwards, so the machine is left as it was.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/rsyslog.inc"
PROBE=${LOG_PROBE:?LOG_PROBE names the log probe program}

[[ $(id -u) -eq 0 ]] || skip "needs root to create /dev/log"
[[ ! -e /dev/log && ! -L /dev/log ]] || skip "/dev/log exists on this machine; it is not touched"
for p in /var/run/syslog /var/run/log; do [[ ! -e $p ]] || skip "$p exists on this machine"; done
kind=$("$PROBE" --file "$T/probe.log" open | sed -n 's/^kind=//p')
[[ $kind != "*diaglog.journalLogger" ]] || skip "a journal is reachable, so syslog is never chosen"
rm -f "$T/probe.log"

MADE_DEVLOG=0
cleanup() {
  stop_rsyslog
  ((MADE_DEVLOG)) && rm -f /dev/log
  rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 143' TERM INT  # a timeout still stops the service started here

MADE_DEVLOG=1
start_rsyslog /dev/log "$T/records.log"

M=tessaly-e2e-$$-$RANDOM
"$PROBE" --file "$T/logs/tessaly.log" entries "$M" >"$T/out"
PID=$(sed -n 's/^pid=//p' "$T/out")
expect_eq "kind" "*diaglog.syslogLogger" "$(sed -n 's/^kind=//p' "$T/out")"
wait_lines "$T/records.log" "Tessaly\[$PID\]" 5
want=$(cat <<W
<14>TS Tessaly[$PID]: $M info
<12>TS Tessaly[$PID]: $M warning w
<11>TS Tessaly[$PID]: $M error
<14>TS Tessaly[$PID]: $M ends with a line feed
<14>TS Tessaly[$PID]: $M verbatim 100%s
W
)
expect_eq "records" "$want" "$(stamped "$T/records.log" "Tessaly\[$PID\]")"
expect_no_file "$T/logs"

stop_rsyslog
rm -f /dev/log
"$PROBE" deadsocket /dev/log
set +e
"$PROBE" --debug --file "$T/logs/tessaly.log" open >"$T/out" 2>"$T/err"
rc=$?
set -e
expect_eq "dead /dev/log status" 2 "$rc"
expect_eq "dead /dev/log error" "$(printf 'Unix syslog delivery error\n%.0s' 1 2 3 4 5 6 7 8)" "$(cat "$T/err")"
expect_no_file "$T/logs"
rm -f /dev/log

finish
