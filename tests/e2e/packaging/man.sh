#!/usr/bin/env bash
# The manual page as the build makes it: man renders it without a warning,
# and it documents every long option the program's help screen shows and
# every environment variable, plus the sections a user looks for.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
command -v man >/dev/null || skip "man (man-db) is not installed"
PAGE=$BUILD/docs/tessaly.1
[[ -f $PAGE ]] || { echo "FAIL: the build made no manual page at $PAGE"; exit 1; }

for page in "$PAGE" "$PAGE.gz"; do
  warn=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  expect_eq "warnings of $(basename "$page")" "" "$warn"
done

# mandb reads the NAME line for whatis(1) and apropos(1).
expect_eq "whatis line" "$PAGE: \"tessaly - checksum and OpenPGP-sign every release artifact in a directory\"" \
  "$(lexgrog "$PAGE" 2>&1)"

TEXT=$(MANWIDTH=200 man -l "$PAGE" 2>/dev/null | col -b)
has() { grep -qF -- "$2" <<<"$TEXT" || fail "$1: '$2' is not in the manual page"; }

mapfile -t longs < <(long_options "$BIN")
((${#longs[@]} == 10)) || fail "help screen: want 10 long options, got ${#longs[@]}: ${longs[*]}"
for o in "${longs[@]}"; do has "option" "$o"; done
for v in TESSA_PATH TESSA_DEBUG TESSA_ALG TESSA_SIGK TESSA_USR TESSA_GRP TESSA_OCT; do
  has "environment" "$v"
done
for s in NAME SYNOPSIS DESCRIPTION OPTIONS "ARTIFACT PATH" "FILES WRITTEN" "EXIT STATUS" LOG \
  ENVIRONMENT "CHOOSING A SUBKEY" "VERIFYING THE OUTPUT" EXAMPLES "SEE ALSO"; do
  grep -qx -- "$s" <<<"$TEXT" || fail "section $s is missing"
done
for t in "journalctl -t Tessaly" "sha256sum -c" "gpg --verify" "sqop verify" \
  "DOCUMENTATION=man:tessaly(1)" "CHECKSUMS.combined.bsd" "/var/log/tessaly/tessaly.log" \
  "~/logs/tessaly.log" "KEYFILE[/SUBKEYID]"; do
  has "text" "$t"
done
# The page's example lines are real: the SHA-256 and SHA-224 digests of
# "test" as coreutils computes them.
has "GNU example" "$(printf test | sha256sum | cut -d' ' -f1) *sub/app.tar.gz"
has "BSD example" "SHA256 (sub/app.tar.gz) = $(printf test | sha256sum | cut -d' ' -f1)"
has "empty-tag example" " (sub/app.tar.gz) = $(printf test | sha224sum | cut -d' ' -f1)"
finish
