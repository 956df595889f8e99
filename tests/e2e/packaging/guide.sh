#!/usr/bin/env bash
# The guide's version-6 recipe works as written: its OpenPGP.js snippet
# makes a key, tessaly signs with it next to a GnuPG version-4 key, and
# OpenPGP.js accepts both signatures in each .asc and .gpg file.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
INTEROP=$SRC/tests/interop
command -v node >/dev/null || skip "node is not installed"
[[ -d $INTEROP/node_modules/openpgp ]] || skip "OpenPGP.js is not installed in tests/interop (run scripts/setup.sh)"

# The ```js block of the section on version-6 keys, run where openpgp resolves.
awk '/^## Version-6 keys/ {s = 1} s && /^```js$/ {c = 1; next} c && /^```$/ {exit} c' "$SRC/docs/guide.md" >"$INTEROP/.make-v6-key-$$.mjs"
trap 'rm -f "$INTEROP/.make-v6-key-$$.mjs"; rm -rf "$T"' EXIT
[[ -s $INTEROP/.make-v6-key-$$.mjs ]] || { echo "FAIL: no js block in the guide's version-6 section"; exit 1; }
node "$INTEROP/.make-v6-key-$$.mjs" >"$T/release-v6.asc"
expect_match "v6 key" "^-----BEGIN PGP PRIVATE KEY BLOCK-----$" "$(head -1 "$T/release-v6.asc")"

make_key "$T"
mkdir "$T/dist"
printf 'release\n' >"$T/dist/app.tar.gz"
set +e
(cd "$T" && private_varlog "$BIN" -a sha-256 -k release-v6.asc -k key.asc dist) >"$T/run.out" 2>&1
rc=$?
set -e
expect_eq "run status" 0 "$rc"
gpg --batch --quiet --armor --export pkg@example.org >"$T/v4.pub"
out=$(node "$INTEROP/verify.mjs" "$T/release-v6.asc" "$T/v4.pub" -- \
  "$T/dist/app.tar.gz" "$T/dist/app.tar.gz.asc" "$T/dist/app.tar.gz" "$T/dist/app.tar.gz.gpg" 2>&1) ||
  fail "OpenPGP.js rejects a signature: $out"
echo "$out"
expect_eq "v6 signatures" 2 "$(grep -c ' good .* v6$' <<<"$out")"
expect_eq "v4 signatures" 2 "$(grep -c ' good .* v4$' <<<"$out")"
finish
