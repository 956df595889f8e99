#!/usr/bin/env bash
# Files that change under a running program.
#
# Between discovery and hashing: strace holds the program for a few seconds
# right after it opened the key file (after discovery, before any artifact
# is read), and the script removes or truncates an artifact in that pause.
# A removed file fails the checksum stage with its open error; a truncated
# one is hashed and signed as it now is, so checksums and signatures agree.
#
# During hashing: strace holds the program right after its first read of
# an artifact, and the script truncates or extends the file in that pause.
# The checksums would describe bytes that never were the file, so the
# checksum stage fails on it.
#
# Between hashing and signing: strace holds every open of an artifact for
# three seconds, and the script changes it as soon as the combined checksum
# file is written. The signing phase fails on it (a truncated file too: its
# signature would not match its checksum), so no signature file of the run
# is written.
#
# A named pipe, or a link to an endless device, put in a file's place is
# refused as not a regular file: neither may hang the run.
source "$(dirname "$0")/../common.sh" "$@"
# Parts of this test run the program under strace; LeakSanitizer cannot
# work under ptrace, so leak checks are off here (AddressSanitizer stays on).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
source "$(dirname "$0")/lib.sh"
need_root
need_gpg
REAL=$BIN

# holds PATH PID-DIR: the program running on PID-DIR has PATH open.
holds() {
  local pid fd
  pid=$(pid_of "$2")
  [[ -n $pid ]] || return 1
  for fd in /proc/"$pid"/fd/*; do
    [[ $fd -ef $1 ]] && return 0
  done
  return 1
}

# change HOW FILE: removes FILE, truncates or extends it, or puts a link to
# an endless device or a named pipe in its place.
change() {
  case $1 in
    remove) rm "$2" ;;
    truncate) truncate -s 3 "$2" ;;
    extend) printf 'more\n' >>"$2" ;;
    zero-link) rm "$2" && ln -s /dev/zero "$2" ;;
    fifo) rm "$2" && mkfifo "$2" ;;
  esac
}
TIMEOUT=$(command -v timeout)

# change_during READY HOW FILE STRACE-ARGS...: runs strace with STRACE-ARGS
# (the program and its arguments last) in the background, waits until the
# command READY succeeds, changes FILE by HOW, and waits for the run to end;
# sets RC and ERR as run_iso does.
change_during() {
  local ready=$1 how=$2 file=$3
  shift 3
  (BIN=$TIMEOUT run_iso 120 "$STRACE" -f -o /dev/null "$@"; echo "$RC" >"$T/rc") &
  if wait_for 60 "$ready"; then change "$how" "$file"; else fail "$ready: never true"; fi
  wait
  RC=$(cat "$T/rc")
  ERR=$(cat "$T/err")
}

# Between discovery and hashing. Cases: how|exit status|fatal report.
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
  STRACE=$(command -v strace)
  while IFS='|' read -r how want report; do
    d=$T/before-hash-$how
    mkdir -p "$d"
    printf 'kept\n' >"$d/kept"
    head -c 10000 /dev/urandom >"$d/victim"
    key_opened() { holds "$KEY" "$d"; }
    change_during key_opened "$how" "$d/victim" -e trace=openat -P "$KEY" \
      -e inject=openat:delay_exit=5000000 "$REAL" -a sha256 -k "$KEY" "$d"
    expect_eq "exit status, $how before hashing (124: it hung): $ERR" "$want" "$RC"
    if ((want == 0)); then
      (cd "$d" && sha256sum --quiet -c CHECKSUMS.sha256) >"$T/c.out" 2>&1 ||
        fail "sha256sum -c after $how: $(cat "$T/c.out")"
      verify "$d/victim" "$d/kept"
    else
      expect_eq "fatal report, $how before hashing" "${report//DIR/$d}" "$(fatal_lines)"
      expect_eq "signature files, $how before hashing" "" "$(sig_files "$d")"
      expect_eq "combined checksum file, $how before hashing" 0 "$(stat -c %s "$d/CHECKSUMS.combined.bsd")"
    fi
  done <<'CASES'
remove|2|open DIR/victim: no such file or directory
truncate|0|
zero-link|2|read DIR/victim: not a regular file
fifo|2|read DIR/victim: not a regular file
CASES

  # During hashing. Cases: how.
  for how in truncate extend; do
    d=$T/during-hash-$how
    mkdir -p "$d"
    head -c 10000 /dev/urandom >"$d/victim"
    # open, then a second for the first read to reach its pause
    victim_in_read() { holds "$d/victim" "$d" && sleep 1; }
    change_during victim_in_read "$how" "$d/victim" -e trace=read -P "$d/victim" \
      -e inject=read:delay_exit=5000000:when=1 "$REAL" -a sha256 -k "$KEY" "$d"
    expect_eq "exit status, $how during hashing (124: it hung): $ERR" 2 "$RC"
    expect_eq "fatal report, $how during hashing" "read $d/victim: file changed while it was read" "$(fatal_lines)"
    expect_eq "signature files, $how during hashing" "" "$(sig_files "$d")"
  done

  # Between hashing and signing. Every open of the victim waits three seconds
  # (the signature stage's open among them); the script changes the victim as
  # soon as the combined checksum file is written, so the change lands
  # between the two stages. A large victim was hashed for its signatures on
  # the checksum stage's read; it must be refused all the same.
  # Cases: how|victim size|fatal report.
  while IFS='|' read -r how size report; do
    d=$T/before-sign-$how-$size
    mkdir -p "$d"
    printf 'kept\n' >"$d/kept"
    if [[ $size == large ]]; then truncate -s 20M "$d/z-victim"; else printf 'victim\n' >"$d/z-victim"; fi
    combined_written() { [[ -s $d/CHECKSUMS.combined.bsd ]]; }
    change_during combined_written "$how" "$d/z-victim" -e trace=openat -P "$d/z-victim" \
      -e inject=openat:delay_enter=3000000 "$REAL" -a md5 -k "$KEY" "$d"
    expect_eq "exit status, $how $size before signing (124: it hung)" 2 "$RC"
    expect_eq "fatal report, $how $size before signing" "${report//DIR/$d}" "$(fatal_lines)"
    expect_eq "signature files, $how $size before signing" "" "$(sig_files "$d")"
    expect_match "the checksum file lists z-victim, $how $size before signing" ' \*z-victim$' "$(cat "$d/CHECKSUMS.md5")"
  done <<'CASES'
remove|small|open DIR/z-victim: no such file or directory
truncate|small|read DIR/z-victim: file changed after its checksums were computed
zero-link|small|read DIR/z-victim: not a regular file
fifo|small|read DIR/z-victim: not a regular file
remove|large|open DIR/z-victim: no such file or directory
truncate|large|read DIR/z-victim: file changed after its checksums were computed
CASES
else
  echo "note: strace cannot trace here; changes before, during and after hashing are not tried"
  SKIPPED=1
fi

if ((${SKIPPED:-0})) && ((FAILS == 0)); then skip "strace is missing or cannot trace"; fi
finish
