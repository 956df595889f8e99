#!/usr/bin/env bash
# What is in the tree but is no regular file: a named pipe and a device that
# would block or never end if opened, a socket, symbolic links to files, directories,
# nowhere and back up the tree. None is opened or followed; the run ends, and
# only the regular files are hashed and signed. A root artifact path that
# is a link is followed. A link planted at an output path is refused and its
# target left untouched.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
need_root
need_gpg
REAL=$BIN
TIMEOUT=$(command -v timeout)

# listed DIR: the relative names in DIR's CHECKSUMS.sha256, one per line.
listed() { sed 's/^[0-9a-f]* \*//' "$1/CHECKSUMS.sha256"; }

d=$T/special
mkdir -p "$d/sub" "$T/outside"
printf 'one\n' >"$d/one"
printf 'two\n' >"$d/sub/two"
printf 'secret\n' >"$T/outside/secret"
mkfifo "$d/pipe"
mknod "$d/zero" c 1 5
perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 1) or die "socket: $!\n"' "$d/sock"
[[ -S $d/sock ]] || fail "no socket was made"
ln -s "$T/outside/secret" "$d/link-file"
ln -s "$T/outside" "$d/link-dir"
ln -s "$T/nowhere" "$d/dangling"
ln -s .. "$d/sub/up"
BIN=$TIMEOUT run_iso 120 "$REAL" -a sha256 -k "$KEY" "$d"
expect_eq "exit status with special files (124: it hung): $ERR" 0 "$RC"
expect_eq "listed with special files" "one sub/two" "$(listed "$d" | xargs)"
verify "$d/one" "$d/sub/two"
expect_eq "pairs outside the tree" "" "$(sig_files "$T/outside")"
for f in pipe zero sock link-file link-dir dangling sub/up; do
  expect_no_file "$d/$f.asc"
  expect_no_file "$d/$f.gpg"
done
expect_no_file "$T/nowhere"
[[ -p $d/pipe ]] || fail "the pipe is no longer a pipe"

# A root artifact path that is a link to a directory is followed; the files
# are listed by their names under it.
d=$T/real
mkdir -p "$d"
printf 'x\n' >"$d/x"
ln -s "$d" "$T/rootlink"
run_iso -a sha256 -k "$KEY" "$T/rootlink"
expect_eq "exit status through a root link: $ERR" 0 "$RC"
expect_eq "listed through a root link" "x" "$(listed "$d" | xargs)"
verify "$d/x" "$d/CHECKSUMS.sha256"

# Links planted at output paths: the checksum file of one algorithm, the
# armored signature of one file, and a dangling link at the binary signature
# of another. Each is refused by name; the other files are written; no link
# target changes or comes into being.
printf 'precious\n' >"$T/victim"
cp "$T/victim" "$T/victim.copy"
d=$T/planted-cksum
mkdir -p "$d"
printf 'a\n' >"$d/a.txt"
ln -s "$T/victim" "$d/CHECKSUMS.sha256"
run_iso -k "$KEY" "$d"
expect_eq "exit status with a link at a checksum file" 2 "$RC"
expect_eq "fatal report with a link at a checksum file" \
  "open $d/CHECKSUMS.sha256: too many levels of symbolic links" "$(fatal_lines)"
cmp -s "$T/victim" "$T/victim.copy" || fail "the link target of CHECKSUMS.sha256 changed"
# the algorithm's BSD file comes after its GNU file and is not written
expect_eq "checksum files besides the link" 7 "$(find "$d" -type f -name 'CHECKSUMS.*' | wc -l)"
expect_no_file "$d/CHECKSUMS.sha256.bsd"
expect_eq "signature files with a link at a checksum file" "" "$(sig_files "$d")"

d=$T/planted-sig
mkdir -p "$d"
printf 'a\n' >"$d/a.txt"
printf 'b\n' >"$d/b.txt"
ln -s "$T/victim" "$d/a.txt.asc"
ln -s "$T/created" "$d/b.txt.gpg"
run_iso -k "$KEY" "$d"
expect_eq "exit status with links at signature files" 2 "$RC"
expect_eq "fatal report with links at signature files" \
  "open $d/a.txt.asc: too many levels of symbolic links
open $d/b.txt.gpg: too many levels of symbolic links" "$(fatal_lines)"
cmp -s "$T/victim" "$T/victim.copy" || fail "the link target of a.txt.asc changed"
expect_no_file "$T/created"
expect_no_file "$d/a.txt.gpg"
expect_eq "a.txt.asc is still a link" "$T/victim" "$(readlink "$d/a.txt.asc")"
for f in "$d"/CHECKSUMS.*; do
  [[ $f == *.asc || $f == *.gpg ]] && continue
  verify "$f"
done

finish
