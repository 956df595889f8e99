#!/usr/bin/env bash
# One large file: a sparse file of TESSALY_SPARSE_SIZE (1G by default, 10G
# for the full-size run) with random bytes at its start, middle and end.
# Its checksums must be those coreutils compute, its pair must verify, and
# the program's peak memory must stay far below the file's size: the file is
# streamed, never held. Peak memory is printed for the report.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
need_gpg
[[ -x /usr/bin/time ]] || skip "/usr/bin/time is not installed (apt-get install time)"
SIZE=${TESSALY_SPARSE_SIZE:-1G}
# Under AddressSanitizer, keep freed memory out of the peak: a small
# quarantine leaves the figure to the program itself.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16"

d=$T/large
mkdir -p "$d"
truncate -s "$SIZE" "$d/big.img"
bytes=$(stat -c %s "$d/big.img")
for off in 0 $((bytes / 2)) $((bytes - 4096)); do
  head -c 4096 /dev/urandom | dd of="$d/big.img" bs=4096 seek=$((off / 4096)) conv=notrunc status=none
done

start=$SECONDS
BIN=/usr/bin/time run_iso -v -o "$T/time" "$PROG" -k "$KEY" "$d"
secs=$((SECONDS - start))
expect_eq "exit status with a $SIZE file: $ERR" 0 "$RC"
for c in sha512:sha512sum sha256:sha256sum md5:md5sum blake2b512:b2sum; do
  (cd "$d" && ${c#*:} -c "CHECKSUMS.${c%%:*}") >"$T/c.out" 2>&1 || fail "${c#*:} -c: $(cat "$T/c.out")"
done
verify "$d/big.img" "$d/CHECKSUMS.combined.bsd"

rss=$(awk -F': ' '/Maximum resident/ { print $2 }' "$T/time")
((rss < 256 * 1024)) || fail "peak memory $rss KiB for a file of $bytes bytes"
echo "report: $bytes bytes, ${secs}s, max RSS $rss KiB"
finish
