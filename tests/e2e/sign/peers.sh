# Shared by the signature scripts: the fixture keys, their certificates in a
# throwaway GnuPG home, and checks of signature files by gpg, sqop and
# OpenPGP.js. Sourced after ../common.sh.
FIX=$TESSALY_TEST_ROOT/fixtures/keys
INTEROP=$TESSALY_TEST_ROOT/interop

need_peers() {
  command -v gpg >/dev/null || skip "gpg is not installed (apt-get install gnupg)"
  command -v sqop >/dev/null || skip "sqop is not installed (apt-get install sqop)"
  command -v node >/dev/null || skip "node is not installed (apt-get install nodejs)"
  [[ -d $INTEROP/node_modules/openpgp ]] || skip "OpenPGP.js is missing (scripts/setup.sh runs npm ci in tests/interop)"
  export GNUPGHOME=$T/gnupg
  mkdir -m700 "$GNUPGHOME"
  mkdir -p "$T/certs"
}

# row FILE INDEX COLUMN: a cell of keys.tsv for the INDEX-th key (0 = primary)
# of a fixture file; columns: 4 version, 5 algo, 8 fingerprint, 9 key ID.
row() {
  awk -F'\t' -v f="$1" -v i="$2" -v c="$3" \
    'NR > 1 && $1 == f { if (n++ == i) { print $c; exit } }' "$FIX/keys.tsv"
}

# cert FILE: the public certificate of a v4 fixture, also imported into gpg.
cert() {
  local c=$T/certs/$1.pgp
  if [[ ! -f $c ]]; then
    sqop extract-cert <"$FIX/$1" >"$c"
    gpg --batch --quiet --import "$c" 2>/dev/null
  fi
  echo "$c"
}

# signed_files DIR: every file a run signs (all but the pairs), sorted.
signed_files() { find "$1" -type f ! -name '*.asc' ! -name '*.gpg' | LC_ALL=C sort; }

# gpg_check FILE SIGFILE WANT...: gpg --verify exits 0 and reports one valid
# signature per WANT ("FINGERPRINT HASHID", in any order).
gpg_check() {
  local f=$1 sig=$2
  shift 2
  local out rc
  set +e
  out=$(gpg --batch --status-fd 1 --verify "$sig" "$f" 2>"$T/gpg.err")
  rc=$?
  set -e
  expect_eq "gpg --verify $sig exit status" 0 "$rc"
  local got want
  got=$(awk '$2 == "VALIDSIG" { print $3, $10 }' <<<"$out" | sort)
  want=$(printf '%s\n' "$@" | tr a-f A-F | sort)
  expect_eq "gpg signers of $sig" "$want" "$got"
  if grep -q 'invalid packet' "$T/gpg.err"; then fail "gpg on $sig: $(cat "$T/gpg.err")"; fi
}

# sqop_check FILE SIGFILE CERT WANTFPR...: every armored block of an .asc
# (sqop reads only the first block of a text) or the whole .gpg verifies,
# with the wanted signing key fingerprints, in order for the blocks.
sqop_check() {
  local f=$1 sig=$2 cert=$3 out
  shift 3
  local -a wants=("$@")
  if [[ $sig == *.asc ]]; then
    rm -rf "$T/blocks" && mkdir "$T/blocks"
    awk -v d="$T/blocks" '/^-----BEGIN PGP SIGNATURE-----$/{n++} {print > (d "/" n ".asc")}' "$sig"
    local n=0 b
    for b in $(ls "$T/blocks" | sort -n); do
      if out=$(sqop verify "$T/blocks/$b" "$cert" <"$f" 2>&1); then
        expect_eq "sqop signer of block $b of $sig" "$(tr a-f A-F <<<"${wants[$n]:-}")" "$(awk '{print $2}' <<<"$out")"
      else
        fail "sqop verify block $b of $sig: $out"
      fi
      n=$((n + 1))
    done
    expect_eq "armored blocks in $sig" "${#wants[@]}" "$n"
  else
    if out=$(sqop verify "$sig" "$cert" <"$f" 2>&1); then
      expect_eq "sqop signers of $sig" "$(printf '%s\n' "${wants[@]}" | tr a-f A-F | sort)" \
        "$(awk '{print $2}' <<<"$out" | sort)"
    else
      fail "sqop verify $sig: $out"
    fi
  fi
}

# js_check DIR WANT KEYFILE...: OpenPGP.js verifies every .asc and .gpg of
# the run in DIR; WANT holds the lines "good fingerprint hash vN" that each
# signature file must show, one per signature.
js_check() {
  local dir=$1 want=$2
  shift 2
  local -a pairs=()
  local f ext w expected=""
  while read -r f; do
    pairs+=("$f" "$f.asc" "$f" "$f.gpg")
    for ext in asc gpg; do
      while read -r w; do expected+="$f.$ext $w"$'\n'; done <<<"$want"
    done
  done < <(signed_files "$dir")
  local out rc
  set +e
  out=$(cd "$INTEROP" && node verify.mjs "$@" -- "${pairs[@]}" 2>&1)
  rc=$?
  set -e
  expect_eq "OpenPGP.js exit status for $dir" 0 "$rc"
  expect_eq "OpenPGP.js results for $dir" "$(sort <<<"${expected%$'\n'}")" "$(sort <<<"$out")"
}

# make_tree DIR [large]: a few artifacts, one larger than a read buffer, one
# empty; with "large" also one large enough (over 16 MiB) to be hashed for
# its signatures on the checksum stage's read.
make_tree() {
  mkdir -p "$1/sub"
  head -c 2500000 /dev/urandom >"$1/image.bin"
  printf 'hello\n' >"$1/sub/notes.txt"
  : >"$1/empty"
  if [[ ${2:-} == large ]]; then head -c 18000000 /dev/urandom >"$1/sub/disk.img"; fi
}
