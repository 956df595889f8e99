#!/usr/bin/env bash
# Runs that fail in the signature stage, as a release engineer meets them:
# exit status 2 with the error on standard error, no signature file of the
# run when a key fails on any file (the checksum files stay), and a pair
# that cannot be written failing alone while the other pairs are written.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/peers.sh"
need_peers

sig_files() { find "$1" \( -name '*.asc' -o -name '*.gpg' \) | LC_ALL=C sort; }
dated='^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} '

# A key that cannot sign any file: the authentication subkey chosen by its
# key ID, a passphrase-protected subkey, a secp256k1 key under the standard
# signer.
for arg in "$FIX/ed25519.asc/$(row ed25519.asc 5 9)" "$FIX/protected.gpg/$(row protected.gpg 1 9)" \
  "$FIX/secp256k1.gpg"; do
  dir=$T/fail-$RANDOM
  make_tree "$dir"
  run_iso -k "$FIX/p256.asc" -k "$arg" "$dir"
  expect_eq "exit status with $arg" 2 "$RC"
  expect_match "fatal report with $arg" "${dated}" "$(head -1 <<<"$ERR")"
  # one line per signed file: the failing key's error for each
  expect_eq "error lines with $arg" 12 "$(wc -l <<<"$ERR")"
  expect_eq "signature files with $arg" "" "$(sig_files "$dir")"
  expect_eq "checksum files with $arg" 9 "$(find "$dir" -maxdepth 1 -name 'CHECKSUMS.*' | wc -l)"
done
expect_match "no valid signing key" "no valid signing key" "$ERR"

# Problems found while loading the keys end the run before anything is written.
for c in \
  "$FIX/protected.asc|passphrase" \
  "$FIX/ed25519.asc/0x$(row ed25519.asc 2 9)|unable to find specified subkey" \
  "$FIX/ed25519.asc/$(row ed25519.asc 0 9)|unable to find specified subkey" \
  "$FIX/ed25519.asc/$(row ed25519.asc 4 8)|unable to find specified subkey" \
  "$FIX/two-certs.asc|" \
  "$FIX/public-only.asc|no signing keys able to be used"; do
  IFS='|' read -r arg want <<<"$c"
  dir=$T/load-$RANDOM
  make_tree "$dir"
  run_iso -k "$arg" "$dir"
  expect_eq "exit status with $arg" 2 "$RC"
  expect_match "error with $arg" "${dated}.*${want}" "$ERR"
  expect_eq "files written with $arg" "" "$(find "$dir" -name 'CHECKSUMS*' -o -name '*.asc' -o -name '*.gpg')"
done

# A public-only key next to a usable one: a warning on standard output.
dir=$T/warn
make_tree "$dir"
run_iso -k "$FIX/public-only.gpg" -k "$FIX/p256.gpg" "$dir"
expect_eq "exit status with a public-only key and a private key: $ERR" 0 "$RC"
expect_eq "standard output" "WARNING: Key file '$FIX/public-only.gpg' cannot be used for signing; skipping." "$OUT"
expect_eq "pairs with one usable key" 24 "$(sig_files "$dir" | wc -l)"

# A pair that cannot be written fails alone; the other pairs are written and
# verify; a mode given with -m applies to every signature file.
dir=$T/unwritable
make_tree "$dir"
mkdir "$dir/sub/notes.txt.asc"
printf 'old\n' >"$dir/image.bin.gpg"
chmod 0600 "$dir/image.bin.gpg"
run_iso -m 0640 -k "$FIX/ed25519.asc" "$dir"
expect_eq "exit status with an unwritable pair" 2 "$RC"
expect_match "error for the unwritable pair" "${dated}open $dir/sub/notes.txt.asc: is a directory\$" "$ERR"
expect_eq "error lines" 1 "$(wc -l <<<"$ERR")"
expect_no_file "$dir/sub/notes.txt.gpg"
pub=$(cert ed25519.asc)
while read -r f; do
  [[ $f == "$dir/sub/notes.txt" ]] && continue
  for ext in asc gpg; do
    expect_eq "mode of $f.$ext" 640 "$(stat -c %a "$f.$ext")"
    gpg_check "$f" "$f.$ext" "$(row ed25519.asc 3 8) 10"
  done
done < <(signed_files "$dir")

finish
