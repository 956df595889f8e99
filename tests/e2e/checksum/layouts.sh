#!/usr/bin/env bash
# Checksum files of whole runs, checked by coreutils: a tree with awkward
# names, a second run over the same tree, a single-file artifact path and an
# artifact path that is a link to a release directory.
source "$(dirname "$0")/../common.sh" "$@"
unset TESSA_PATH TESSA_SIGK TESSA_ALG TESSA_DEBUG TESSA_USR TESSA_GRP TESSA_OCT
KEY=$TESSALY_SOURCE_ROOT/tests/fixtures/keys/ed25519.asc
[[ -f $KEY ]] || skip "fixture key $KEY missing"

D=$T/dist
mkdir -p "$D/sub" "$D/x"
printf 'tarball\n' >"$D/a.tar.gz"
printf 'zip' >"$D/sub/b.zip"
printf 'blank' >"$D/name with blank"
printf 'caf\xc3\xa9' >"$D/caf$(printf '\xc3\xa9').bin"
: >"$D/empty"
printf 1 >"$D/x-y"
printf 2 >"$D/x/y"

umask 077
run_iso -k "$KEY" -m 0640 "$D"
umask 022
expect_eq "status" 0 "$RC"
for a in sha512 sha256 md5 blake2b512; do
  for f in "CHECKSUMS.$a" "CHECKSUMS.$a.bsd"; do
    expect_eq "$f mode" 640 "$(stat -c %a "$D/$f")"
  done
done
expect_eq "combined mode" 640 "$(stat -c %a "$D/CHECKSUMS.combined.bsd")"
expect_eq "GNU order" "a.tar.gz|caf$(printf '\xc3\xa9').bin|empty|name with blank|sub/b.zip|x-y|x/y" \
  "$(sed 's/^[0-9a-f]* \*//' "$D/CHECKSUMS.sha256" | paste -sd'|')"
expect_eq "sha256 line" "$(cd "$D" && sha256sum a.tar.gz | cut -d' ' -f1) *a.tar.gz" "$(head -1 "$D/CHECKSUMS.sha256")"
expect_eq "BSD line" "SHA256 (a.tar.gz) = $(cd "$D" && sha256sum a.tar.gz | cut -d' ' -f1)" "$(head -1 "$D/CHECKSUMS.sha256.bsd")"
check() { # dir tool file...
  local dir=$1 tool=$2; shift 2
  (cd "$dir" && $tool --strict -c "$@") >"$T/check" 2>&1 || fail "$tool -c $*: $(cat "$T/check")"
}
for f in CHECKSUMS.sha512 CHECKSUMS.sha512.bsd; do check "$D" sha512sum "$f"; done
for f in CHECKSUMS.sha256 CHECKSUMS.sha256.bsd; do check "$D" sha256sum "$f"; done
for f in CHECKSUMS.md5 CHECKSUMS.md5.bsd; do check "$D" md5sum "$f"; done
for f in CHECKSUMS.blake2b512 CHECKSUMS.blake2b512.bsd; do check "$D" b2sum "$f"; done
expect_eq "combined = the four BSD texts" \
  "$(cat "$D"/CHECKSUMS.{blake2b512,md5,sha256,sha512}.bsd | sort)" "$(sort "$D/CHECKSUMS.combined.bsd")"

# A second run rewrites the checksum files, never hashes or appends them.
cp "$D/CHECKSUMS.md5" "$T/first.md5"
chmod 0600 "$D/CHECKSUMS.md5"
run_iso -k "$KEY" -a md5 "$D"
expect_eq "second status" 0 "$RC"
expect_eq "second run same md5 file" "$(cat "$T/first.md5")" "$(cat "$D/CHECKSUMS.md5")"
expect_eq "second run mode" 644 "$(stat -c %a "$D/CHECKSUMS.md5")"

# A single file: NAME.CHECKSUMS.* beside it, lines naming NAME.
S=$T/single
mkdir -p "$S"
printf 'payload\n' >"$S/tool-1.0.tar.gz"
run_iso -k "$KEY" -a sha512 -a blake2b-256 "$S/tool-1.0.tar.gz"
expect_eq "single status" 0 "$RC"
expect_eq "single files" "tool-1.0.tar.gz tool-1.0.tar.gz.CHECKSUMS.blake2b256 tool-1.0.tar.gz.CHECKSUMS.blake2b256.bsd tool-1.0.tar.gz.CHECKSUMS.combined.bsd tool-1.0.tar.gz.CHECKSUMS.sha512 tool-1.0.tar.gz.CHECKSUMS.sha512.bsd" \
  "$(cd "$S" && ls | grep -v '\.asc$\|\.gpg$' | paste -sd' ')"
check "$S" sha512sum tool-1.0.tar.gz.CHECKSUMS.sha512
# (b2sum reads a BSD line of a shorter BLAKE2b only as "BLAKE2b-256 (...)";
# the tag here is "BLAKE2b" for every length, so the GNU file is checked.)
check "$S" "b2sum -l 256" tool-1.0.tar.gz.CHECKSUMS.blake2b256
expect_file "$S/tool-1.0.tar.gz.CHECKSUMS.sha512.asc"

# A link to a release directory is walked as that directory.
R=$T/releases
mkdir -p "$R/v1.2"
printf 'v12' >"$R/v1.2/app.bin"
ln -s v1.2 "$R/latest"
run_iso -k "$KEY" -a sha256 "$R/latest"
expect_eq "link status" 0 "$RC"
expect_eq "link target's list" "$(cd "$R/v1.2" && sha256sum app.bin | sed 's/  / */')" "$(cat "$R/v1.2/CHECKSUMS.sha256")"
expect_file "$R/v1.2/app.bin.asc"
finish
