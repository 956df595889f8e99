#!/usr/bin/env bash
# Full runs with every fixture key that can sign: each .asc and .gpg of the
# run verifies with gpg --verify and sqop verify (version-4 keys) and with
# OpenPGP.js (all keys), and names the key that should sign: the newest
# signing subkey, the primary key of a key whose only subkey encrypts, or
# the key a subkey identifier chose. A key without hash preferences signs
# with SHA-256, or SHA-512 when chosen by identifier.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/peers.sh"
need_peers

hash_name() { case $1 in 8) echo sha256 ;; 9) echo sha384 ;; 10) echo sha512 ;; esac; }

# file | selector row (- for none) | signer row | hash ID | peers
cases=(
  "rsa2048.asc|-|0|10|gpg sqop js"
  "rsa3072.gpg|-|1|10|gpg sqop js"
  "dsa2048.asc|-|0|10|gpg sqop js"
  "p256.gpg|-|0|10|gpg sqop js"
  "p384.asc|-|1|10|gpg sqop js"
  "p521.gpg|-|0|10|gpg sqop js"
  # sqop (Debian's build) has no brainpool or secp256k1, and OpenPGP.js
  # needs the optional eckey-utils package for them under node
  "brainpool256.asc|-|0|10|gpg"
  "brainpool512.gpg|-|0|10|gpg"
  "ed25519.asc|-|3|10|gpg sqop js"
  "encrypt-only.gpg|-|0|10|gpg sqop js"
  "no-hash-prefs.asc|-|0|8|gpg sqop js"
  "stub.gpg|-|3|10|gpg sqop js"
  "ed25519.gpg|2|2|10|gpg sqop js"
  "no-hash-prefs.gpg|0|0|10|gpg sqop js"
  "secp256k1.asc|0|0|10|gpg"
  "mixed.asc|1|1|10|gpg sqop js"
  "v4-ed25519-rfc9580.asc|-|0|10|js"
  "v6-ed25519.asc|-|1|10|js"
  "v6-ed448.gpg|-|0|10|js"
  "v6-ed25519.gpg|1|1|10|js"
)

n=0
for c in "${cases[@]}"; do
  IFS='|' read -r file sel signer hash peers <<<"$c"
  n=$((n + 1))
  dir=$T/run$n
  make_tree "$dir"
  arg=$FIX/$file
  if [[ $sel != - ]]; then
    # the primary key only by its whole fingerprint; v6 key IDs are leading digits
    if [[ $sel == 0 || $(row "$file" "$sel" 4) == 6 ]]; then
      arg+=/$(row "$file" "$sel" 8)
    else
      arg+=/$(row "$file" "$sel" 9)
    fi
  fi
  run_iso -k "$arg" "$dir"
  expect_eq "exit status with $arg: $ERR" 0 "$RC"
  ((RC == 0)) || continue
  fpr=$(row "$file" "$signer" 8)
  ver=$(row "$file" "$signer" 4)
  files=$(signed_files "$dir")
  expect_eq "signed files with $file" 12 "$(wc -l <<<"$files")"
  [[ $peers == *gpg* ]] && pub=$(cert "$file")
  while read -r f; do
    expect_file "$f.asc"
    expect_file "$f.gpg"
    # gpg and sqop take one process per file: the large artifact, the empty
    # one and the combined checksum file stand for the rest
    case ${f#"$dir"/} in image.bin | empty | CHECKSUMS.combined.bsd) ;; *) continue ;; esac
    if [[ $peers == *gpg* ]]; then
      gpg_check "$f" "$f.asc" "$fpr $hash"
      gpg_check "$f" "$f.gpg" "$fpr $hash"
    fi
    if [[ $peers == *sqop* ]]; then
      sqop_check "$f" "$f.asc" "$pub" "$fpr"
      sqop_check "$f" "$f.gpg" "$pub" "$fpr"
    fi
  done <<<"$files"
  [[ $peers == *js* ]] && js_check "$dir" "good ${fpr,,} $(hash_name "$hash") v$ver" "$FIX/$file"
done

# Two keys at once: two armored blocks and two packets in every pair.
dir=$T/two
make_tree "$dir" large
run_iso -k "$FIX/rsa2048.asc" -k "$FIX/ed25519.gpg" "$dir"
expect_eq "exit status with two keys: $ERR" 0 "$RC"
a=$(row rsa2048.asc 0 8)
b=$(row ed25519.gpg 3 8)
cat "$(cert rsa2048.asc)" "$(cert ed25519.gpg)" >"$T/certs/both.pgp"
while read -r f; do
  gpg_check "$f" "$f.asc" "$a 10" "$b 10"
  gpg_check "$f" "$f.gpg" "$a 10" "$b 10"
  sqop_check "$f" "$f.asc" "$T/certs/both.pgp" "$a" "$b"
  sqop_check "$f" "$f.gpg" "$T/certs/both.pgp" "$a" "$b"
done < <(signed_files "$dir")
js_check "$dir" "$(printf 'good %s sha512 v4\ngood %s sha512 v4' "${a,,}" "${b,,}" | sort)" \
  "$FIX/rsa2048.asc" "$FIX/ed25519.gpg"

# A version-6 and a version-4 key together.
dir=$T/mixed-versions
make_tree "$dir" large
run_iso -k "$FIX/v6-ed448.asc" -k "$FIX/p256.asc" "$dir"
expect_eq "exit status with a v6 and a v4 key: $ERR" 0 "$RC"
js_check "$dir" "$(printf 'good %s sha512 v6\ngood %s sha512 v4' \
  "$(row v6-ed448.asc 0 8 | tr A-F a-f)" "$(row p256.asc 0 8 | tr A-F a-f)" | sort)" \
  "$FIX/v6-ed448.asc" "$FIX/p256.asc"

finish
