#!/usr/bin/env bash
# Permission faults met by a service user: the binary runs as nobody with no
# supplementary groups. Unreadable artifacts and unwritable places end the
# run with status 2 and the system's own error; an unreadable subdirectory
# is only a warning; what cannot be written is named and the rest written.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
need_root
need_gpg

# tree DIR: two artifacts in a directory owned by nobody.
tree() {
  mkdir -p "$1"
  printf 'alpha\n' >"$1/a.txt"
  printf 'beta\n' >"$1/b.txt"
  chown -R nobody:nogroup "$1"
}
log_text() { cat "$T/varlog/tessaly/tessaly.log" 2>/dev/null || true; }

# An artifact nobody may read: every algorithm fails on it, the combined
# file is still written (empty), nothing is signed.
d=$T/unreadable
tree "$d"
printf 'secret\n' >"$d/secret"
chmod 600 "$d/secret"
run_nobody -k "$KEY" "$d"
expect_eq "exit status with an unreadable artifact" 2 "$RC"
expect_match "fatal report is dated" "$DATED" "$ERR"
want=$(for i in 1 2 3 4; do echo "open $d/secret: permission denied"; done)
expect_eq "fatal report with an unreadable artifact" "$want" "$(fatal_lines)"
expect_eq "files with an unreadable artifact" "CHECKSUMS.combined.bsd a.txt b.txt secret" \
  "$(ls "$d" | xargs)"
expect_eq "combined file size" 0 "$(stat -c %s "$d/CHECKSUMS.combined.bsd")"

# An unreadable subdirectory: a warning, the rest is hashed and signed.
d=$T/subdir
tree "$d"
mkdir -m 700 "$d/locked"
printf 'hidden\n' >"$d/locked/c.txt"
run_nobody -a sha256 -k "$KEY" "$d"
expect_eq "exit status with an unreadable subdirectory: $ERR" 0 "$RC"
expect_match "warning in the log" \
  "main: Received error\(s\) when getting files: open $d/locked: permission denied" "$(log_text)"
expect_eq "listed files" "$(cd "$d" && sha256sum a.txt b.txt | sed 's/  / */')" "$(cat "$d/CHECKSUMS.sha256")"
verify "$d/a.txt" "$d/b.txt" "$d/CHECKSUMS.sha256" "$d/CHECKSUMS.sha256.bsd" "$d/CHECKSUMS.combined.bsd"
expect_eq "pairs in the locked directory" "" "$(sig_files "$d/locked")"

# An artifact directory nobody may write to: nothing is written.
d=$T/readonly-dir
tree "$d"
chown root:root "$d"
run_nobody -k "$KEY" "$d"
expect_eq "exit status with an unwritable directory" 2 "$RC"
expect_eq "fatal report with an unwritable directory" \
  "open $d/CHECKSUMS.combined.bsd: permission denied" "$(fatal_lines)"
expect_eq "files in the unwritable directory" "a.txt b.txt" "$(ls "$d" | xargs)"

# An existing read-only signature file: that pair fails and keeps its old
# bytes, every other pair is written and verifies.
d=$T/readonly-sig
tree "$d"
printf 'old\n' >"$d/b.txt.asc"
chown nobody:nogroup "$d/b.txt.asc"
chmod 444 "$d/b.txt.asc"
run_nobody -k "$KEY" "$d"
expect_eq "exit status with a read-only signature file" 2 "$RC"
expect_eq "fatal report with a read-only signature file" \
  "open $d/b.txt.asc: permission denied" "$(fatal_lines)"
expect_eq "read-only signature file kept" "old" "$(cat "$d/b.txt.asc")"
expect_no_file "$d/b.txt.gpg"
for f in "$d"/a.txt "$d"/CHECKSUMS.*; do
  [[ $f == *.asc || $f == *.gpg ]] && continue
  verify "$f"
done

# Giving files away without the privilege: the checksum files are written
# and stay nobody's, the change of owner or group fails, nothing is signed.
for c in "-u root" "-g root" "-u nobody -g root"; do
  d=$T/chown-${c// /}
  tree "$d"
  # shellcheck disable=SC2086
  run_nobody $c -k "$KEY" "$d"
  expect_eq "exit status with $c" 2 "$RC"
  expect_eq "fatal report with $c" \
    "chown $d/CHECKSUMS.combined.bsd: operation not permitted" "$(fatal_lines)"
  expect_eq "owners of the checksum files with $c" "nobody:nogroup" \
    "$(stat -c %U:%G "$d"/CHECKSUMS.* | sort -u | xargs)"
  expect_eq "checksum files with $c" 9 "$(ls "$d" | grep -c '^CHECKSUMS\.')"
  expect_eq "signature files with $c" "" "$(sig_files "$d")"
done

finish
