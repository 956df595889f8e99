#!/usr/bin/env bash
# A full disk in each writing stage. The artifact directory is a small
# tmpfs; the run must end with status 2 and name the file that could not be
# written with "no space left on device", the files written before must be
# intact, and every pair not reported must verify: nothing is lost silently.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
need_root
need_gpg

long=$(printf 'n%.0s' {1..200})

# Checksum stage: one algorithm whose GNU file fits and whose BSD file does
# not. No signature file may appear, the artifacts and the GNU file stay
# whole, and an earlier run's pairs are left untouched.
d=$T/cksum
mount_tmpfs "$d" size=1m
head -c 3000 /dev/urandom >"$d/data.bin"
cp "$d/data.bin" "$T/data.copy"
run_iso -a sha512 -k "$KEY" "$d"
expect_eq "first run on the small disk: $ERR" 0 "$RC"
(cd "$d" && md5sum $(sig_files .)) >"$T/sigs.md5"
for i in $(seq -w 1 1900); do : >"$d/$i-$long"; done
run_iso -a sha512 -k "$KEY" "$d"
expect_eq "exit status when the checksum files fill the disk" 2 "$RC"
expect_match "fatal report is dated" "$DATED" "$ERR"
expect_eq "fatal report" "write $d/CHECKSUMS.combined.bsd: no space left on device" "$(fatal_lines)"
expect_match "the log has the error" \
  "main: Received error hashing 1904 files under $d: write $d/CHECKSUMS.combined.bsd: no space left on device" \
  "$(cat "$T/varlog/tessaly/tessaly.log" 2>/dev/null)"
cmp -s "$d/data.bin" "$T/data.copy" || fail "artifact changed"
(cd "$d" && md5sum --quiet -c "$T/sigs.md5") || fail "the earlier run's signature files changed"
expect_eq "signature files after the failed run" "$(awk '{print $2}' "$T/sigs.md5" | xargs)" \
  "$(cd "$d" && sig_files . | xargs)"
verify "$d/data.bin"
expect_eq "GNU lines" 1901 "$(wc -l <"$d/CHECKSUMS.sha512")"
(cd "$d" && sha512sum --quiet -c CHECKSUMS.sha512) >"$T/c.out" 2>&1 || fail "sha512sum -c: $(head -3 "$T/c.out")"

# Signature stage: the checksum files fit, the pairs do not. Each pair that
# could not be written is named; every other pair verifies; the checksum
# files stay whole.
d=$T/sigs
mount_tmpfs "$d" size=1m
for i in $(seq -w 1 150); do : >"$d/file-$i"; done
run_iso -k "$KEY" "$d"
expect_eq "exit status when the pairs fill the disk" 2 "$RC"
expect_match "fatal report is dated" "$DATED" "$ERR"
failed=$(fatal_lines | sed -E 's/^(open|write) (.*)\.(asc|gpg): no space left on device$/\2/')
if [[ -z $failed ]]; then fail "no pair reported"; fi
fatal_lines | grep -Ev "^(open|write) $d/[^ ]+\.(asc|gpg): no space left on device$" &&
  fail "a line of the report is not a full-disk error"
for f in $(find "$d" -type f ! -name '*.asc' ! -name '*.gpg' | sort); do
  if grep -qxF "$f" <<<"$failed"; then continue; fi
  verify "$f"
done
echo "pairs reported as not written: $(wc -l <<<"$failed") of 159"
for c in sha512:sha512sum sha256:sha256sum md5:md5sum blake2b512:b2sum; do
  (cd "$d" && ${c#*:} --quiet -c "CHECKSUMS.${c%%:*}") >"$T/c.out" 2>&1 || fail "${c#*:} -c: $(head -3 "$T/c.out")"
done
expect_eq "combined lines" 600 "$(wc -l <"$d/CHECKSUMS.combined.bsd")"

finish
