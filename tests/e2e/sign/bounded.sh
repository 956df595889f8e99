#!/usr/bin/env bash
# Bounded resources of a full run: a tree of 20,000 files signs under
# `ulimit -n 64`, and two 1 GiB files with one key stay under 100 MiB of
# peak memory (the files are read in pieces, never whole). Spot checks of
# the signatures by gpg.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/peers.sh"
need_peers
[[ -x /usr/bin/time ]] || skip "/usr/bin/time is not installed (apt-get install time)"

# 20,000 files in 100 directories, made without a process per file.
dir=$T/many
for d in $(seq -w 0 99); do
  mkdir -p "$dir/d$d"
  for f in $(seq -w 0 199); do printf 'file %s/%s\n' "$d" "$f" >"$dir/d$d/f$f"; done
done
(
  ulimit -n 64
  run_iso -k "$FIX/ed25519.asc" "$dir"
  echo "$RC" >"$T/many.rc"
)
expect_eq "exit status under ulimit -n 64: $(head -3 "$T/err")" 0 "$(cat "$T/many.rc")"
expect_eq "armored signature files" 20009 "$(find "$dir" -name '*.asc' | wc -l)"
expect_eq "binary signature files" 20009 "$(find "$dir" -name '*.gpg' | wc -l)"
fpr=$(row ed25519.asc 3 8)
cert ed25519.asc >/dev/null
for f in d00/f000 d57/f123 d99/f199 CHECKSUMS.combined.bsd; do
  gpg_check "$dir/$f" "$dir/$f.asc" "$fpr 10"
  gpg_check "$dir/$f" "$dir/$f.gpg" "$fpr 10"
done

# Two sparse 1 GiB files: peak resident memory of the whole run.
dir=$T/large
mkdir "$dir"
truncate -s 1G "$dir/a.img" "$dir/b.img"
printf '#!/bin/sh\nexec /usr/bin/time -f %%M -o %s %s "$@"\n' "$T/rss" "$BIN" >"$T/timed"
chmod +x "$T/timed"
real=$BIN
BIN=$T/timed
run_iso -k "$FIX/p256.gpg" "$dir"
BIN=$real
expect_eq "exit status with two 1 GiB files: $ERR" 0 "$RC"
rss=$(cat "$T/rss")
if ((rss >= 100 * 1024)); then fail "peak memory with two 1 GiB files: $rss KiB"; fi
echo "peak memory with two 1 GiB files: $((rss / 1024)) MiB"
fpr=$(row p256.gpg 0 8)
cert p256.gpg >/dev/null
gpg_check "$dir/a.img" "$dir/a.img.gpg" "$fpr 10"
gpg_check "$dir/b.img" "$dir/b.img.asc" "$fpr 10"

finish
