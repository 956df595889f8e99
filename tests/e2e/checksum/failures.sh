#!/usr/bin/env bash
# Failures of the checksum stage as a user meets them: exit status 2, the
# exact error in the fatal report, and nothing already written lost.
source "$(dirname "$0")/../common.sh" "$@"
unset TESSA_PATH TESSA_SIGK TESSA_ALG TESSA_DEBUG TESSA_USR TESSA_GRP TESSA_OCT
KEY=$TESSALY_SOURCE_ROOT/tests/fixtures/keys/ed25519.asc
[[ -f $KEY ]] || skip "fixture key $KEY missing"
STAMP='^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} '

# Unknown user or group: nothing written at all.
D=$T/u
mkdir -p "$D"
printf a >"$D/a"
run_iso -k "$KEY" -u no-such-user-x "$D"
expect_eq "unknown user status" 2 "$RC"
expect_match "unknown user report" "${STAMP}user: unknown user no-such-user-x\$" "$ERR"
run_iso -k "$KEY" -g no-such-group-x "$D"
expect_eq "unknown group status" 2 "$RC"
expect_match "unknown group report" "${STAMP}group: unknown group no-such-group-x\$" "$ERR"
expect_eq "nothing written" "a" "$(ls -A "$D")"

# A symbolic link planted at an output path is refused; the file it points
# to is untouched, the other algorithms' files and the combined file stay.
D=$T/link
mkdir -p "$D"
printf a >"$D/a"
printf 'secret\n' >"$T/victim"
chmod 0600 "$T/victim"
ln -s "$T/victim" "$D/CHECKSUMS.sha256"
run_iso -k "$KEY" -a sha512 -a sha256 "$D"
expect_eq "planted link status" 2 "$RC"
expect_eq "planted link report lines" 1 "$(wc -l <<<"$ERR")"
expect_match "planted link report" "${STAMP}open $D/CHECKSUMS.sha256: too many levels of symbolic links\$" "$ERR"
expect_eq "victim content" "secret" "$(cat "$T/victim")"
expect_eq "victim mode" 600 "$(stat -c %a "$T/victim")"
(cd "$D" && sha512sum --strict -c CHECKSUMS.sha512 >/dev/null) || fail "sha512 file after planted link"
expect_match "combined has both texts" "^SHA256 \\(a\\) = " "$(cat "$D/CHECKSUMS.combined.bsd")"
expect_no_file "$D/CHECKSUMS.sha256.bsd"
expect_no_file "$D/a.asc"

# An unreadable artifact fails every algorithm; the combined file is still
# written (empty: no algorithm got as far as its texts).
command -v setpriv >/dev/null || skip "setpriv (util-linux) missing"
[[ $(id -u) -eq 0 ]] || skip "needs root to run the binary as nobody"
D=$T/unreadable
mkdir -p "$D"
printf a >"$D/a"
printf s >"$D/secret"
install -m 0644 "$KEY" "$T/key.asc"
chown -R nobody "$D"
chmod 0000 "$D/secret"
chmod 0755 "$T"
cat >"$T/asnobody" <<EOS
#!/bin/sh
exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$BIN" "\$@"
EOS
chmod 0755 "$T/asnobody"
REAL=$BIN
BIN=$T/asnobody
run_iso -k "$T/key.asc" -a md5 -a sha1 "$D"
BIN=$REAL
expect_eq "unreadable status" 2 "$RC"
expect_eq "unreadable report lines" 2 "$(wc -l <<<"$ERR")"
expect_match "unreadable report" "${STAMP}open $D/secret: permission denied\$" "$(head -1 <<<"$ERR")"
expect_eq "unreadable second line" "open $D/secret: permission denied" "$(tail -1 <<<"$ERR")"
expect_file "$D/CHECKSUMS.combined.bsd"
expect_eq "combined empty" 0 "$(stat -c %s "$D/CHECKSUMS.combined.bsd")"
expect_no_file "$D/CHECKSUMS.md5"
expect_no_file "$D/a.asc"
if [[ -f "$T/varlog/tessaly/tessaly.log" ]]; then
  expect_match "driver logged the hashing error" "main: Received error hashing 2 files under $D: open $D/secret: permission denied" \
    "$(cat "$T/varlog/tessaly/tessaly.log")"
fi
finish
