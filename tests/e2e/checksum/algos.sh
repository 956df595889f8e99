#!/usr/bin/env bash
# Algorithm names on the command line: warnings on standard output for
# unusable names, the fatal error when none is usable, and the -A list.
source "$(dirname "$0")/../common.sh" "$@"
unset TESSA_PATH TESSA_SIGK TESSA_ALG TESSA_DEBUG TESSA_USR TESSA_GRP TESSA_OCT
KEY=$TESSALY_SOURCE_ROOT/tests/fixtures/keys/ed25519.asc
[[ -f $KEY ]] || skip "fixture key $KEY missing"
STAMP='^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} '

D=$T/d
mkdir -p "$D"
printf 'abc' >"$D/a"
run_iso -k "$KEY" -a SHA-1 -a sha-512-256 -a md5+sha1 -a SHA3-256 "$D"
expect_eq "status" 0 "$RC"
expect_eq "warnings" "WARNING: Checksum/hash algo 'sha-512-256' is invalid; skipping.
WARNING: Checksum/hash algo 'md5+sha1' is unavailable; skipping." "$OUT"
expect_eq "sha1 file" "$(cd "$D" && sha1sum a | sed 's/  / */')" "$(cat "$D/CHECKSUMS.sha1")"
# SHA3-256("abc"), FIPS 202 example.
expect_eq "sha3 bsd" " (a) = 3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532" "$(cat "$D/CHECKSUMS.sha3256.bsd")"

run_iso -k "$KEY" -a bogus -a MD5+SHA1 "$D"
expect_eq "none usable status" 2 "$RC"
expect_eq "none usable warnings" "WARNING: Checksum/hash algo 'bogus' is invalid; skipping.
WARNING: Checksum/hash algo 'MD5+SHA1' is unavailable; skipping." "$OUT"
expect_match "none usable report" "${STAMP}no hashing/checksumming algos able to be used\$" "$ERR"

run_iso -A
expect_eq "-A status" 0 "$RC"
{
  printf '\n== SUPPORTED CHECKSUM/HASHING ALGORITHMS ==\n   (Either name may be used.)\n\n'
  printf '\t* %s\n' 'blake2b-256 (blake2b256)' 'blake2b-384 (blake2b384)' 'blake2b-512 (blake2b512)' \
    'blake2s-256 (blake2s256)' 'md4 (md4)' 'md5 (md5)' 'md5+sha1 (md5.sha1)	(unavailable on this platform)' \
    'ripemd-160 (ripemd160)' 'sha-1 (sha1)' 'sha-224 (sha224)' 'sha-256 (sha256)' 'sha-384 (sha384)' \
    'sha-512 (sha512)' 'sha-512/224 (sha512_224)' 'sha-512/256 (sha512_256)' 'sha3-224 (sha3224)' \
    'sha3-256 (sha3256)' 'sha3-384 (sha3384)' 'sha3-512 (sha3512)'
  printf '\n'
} >"$T/want"
cmp -s "$T/want" "$T/out" || fail "-A list differs: $(diff "$T/want" "$T/out")"
finish
