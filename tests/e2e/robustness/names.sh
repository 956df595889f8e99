#!/usr/bin/env bash
# Hostile file names: a line feed, blanks, a tab, bytes that are not UTF-8,
# leading dashes, a backslash, "*" and "(" ") = " that look like layout.
# Every file is hashed, listed byte for byte unescaped in name order, and
# signed. The expected checksum file is built from coreutils' digests of each
# file read on standard input, so the names never pass through sha256sum.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
need_gpg

d=$T/names
mkdir -p "$d"
names=(
  $'line\nfeed' ' leading blank' 'trailing blank ' $'tab\there' $'latin1-\xe9t\xe9' $'bad-\xff\xfe'
  '-rf' '--help' '-' 'back\slash' '*star' 'x) = 00' 'dir -v/--sub' $'dir\nnl/inner'
)
for n in "${names[@]}"; do
  mkdir -p "$d/$(dirname -- "$n")"
  printf '%s\n' "$n" >"$d/$n"
done
run_iso -a sha256 -k "$KEY" -- "$d"
expect_eq "exit status with hostile names: $ERR" 0 "$RC"

(cd "$d" && find . -type f ! -name 'CHECKSUMS.*' ! -name '*.asc' ! -name '*.gpg' -print0 |
  sed -z 's|^\./||' | sort -z) >"$T/names.z"
: >"$T/want"
while IFS= read -r -d '' n; do
  printf '%s *%s\n' "$(sha256sum <"$d/$n" | cut -d' ' -f1)" "$n" >>"$T/want"
done <"$T/names.z"
expect_eq "files found" "${#names[@]}" "$(tr -cd '\0' <"$T/names.z" | wc -c)"
cmp "$T/want" "$d/CHECKSUMS.sha256" >/dev/null || fail "CHECKSUMS.sha256 differs from coreutils:
$(diff <(cat -A "$T/want") <(cat -A "$d/CHECKSUMS.sha256") | head -20)"

while IFS= read -r -d '' n; do verify "$d/$n"; done <"$T/names.z"
verify "$d/CHECKSUMS.sha256" "$d/CHECKSUMS.sha256.bsd" "$d/CHECKSUMS.combined.bsd"

finish
