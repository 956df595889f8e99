#!/usr/bin/env bash
# Files that change under a running program.
#
# Between discovery and hashing: strace holds the program for a few seconds
# right after it opened the key file (after discovery, before any artifact
# is read), and the script removes or truncates an artifact in that pause.
# A removed file fails the checksum stage with its open error; a truncated
# one is hashed and signed as it now is, so checksums and signatures agree.
#
# Between hashing and signing: as soon as the combined checksum file is
# written, the script removes the last artifact while the signing workers
# are busy with large sparse files sorted before it. The signing phase fails
# on it, so no signature file of the run is written.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
need_root
need_gpg
REAL=$BIN

key_open() {
  local pid fd
  pid=$(pid_of "$1")
  [[ -n $pid ]] || return 1
  for fd in /proc/"$pid"/fd/*; do
    [[ $fd -ef $KEY ]] && return 0
  done
  return 1
}

# Between discovery and hashing.
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
  for change in remove truncate; do
    d=$T/before-hash-$change
    mkdir -p "$d"
    printf 'kept\n' >"$d/kept"
    head -c 10000 /dev/urandom >"$d/victim"
    (BIN=$(command -v strace) run_iso -f -o /dev/null -e trace=openat -P "$KEY" \
      -e inject=openat:delay_exit=5000000 "$REAL" -a sha256 -k "$KEY" "$d"
     echo "$RC" >"$T/rc") &
    if wait_for 60 key_open "$d"; then
      if [[ $change == remove ]]; then rm "$d/victim"; else truncate -s 3 "$d/victim"; fi
    else
      fail "the program never opened the key file"
    fi
    wait
    RC=$(cat "$T/rc")
    ERR=$(cat "$T/err")
    if [[ $change == remove ]]; then
      expect_eq "exit status with a file removed before hashing" 2 "$RC"
      expect_eq "fatal report with a file removed before hashing" \
        "open $d/victim: no such file or directory" "$(fatal_lines)"
      expect_eq "files after a removal before hashing" "CHECKSUMS.combined.bsd kept" "$(ls "$d" | xargs)"
    else
      expect_eq "exit status with a file truncated before hashing: $ERR" 0 "$RC"
      (cd "$d" && sha256sum --quiet -c CHECKSUMS.sha256) >"$T/c.out" 2>&1 ||
        fail "sha256sum -c after truncation: $(cat "$T/c.out")"
      verify "$d/victim" "$d/kept"
    fi
  done
else
  echo "note: strace cannot trace here; the removal before hashing is not tried"
  SKIPPED=1
fi

# Between hashing and signing.
d=$T/before-sign
mkdir -p "$d"
workers=$(getconf _NPROCESSORS_ONLN)
for i in $(seq 1 "$workers"); do truncate -s 1G "$d/a$i.big"; done
printf 'victim\n' >"$d/z-victim"
(run_iso -a md5 -k "$KEY" "$d"; echo "$RC" >"$T/rc") &
combined_written() { [[ -s $d/CHECKSUMS.combined.bsd ]]; }
if wait_for 300 combined_written; then
  rm "$d/z-victim"
else
  fail "the combined checksum file never appeared"
fi
wait
RC=$(cat "$T/rc")
ERR=$(cat "$T/err")
expect_eq "exit status with a file removed before signing" 2 "$RC"
expect_eq "fatal report with a file removed before signing" \
  "open $d/z-victim: no such file or directory" "$(fatal_lines)"
expect_eq "signature files with a file removed before signing" "" "$(sig_files "$d")"
expect_match "the checksum file lists the removed file" ' \*z-victim$' "$(cat "$d/CHECKSUMS.md5")"

if ((${SKIPPED:-0})) && ((FAILS == 0)); then skip "strace is missing or cannot trace"; fi
finish
