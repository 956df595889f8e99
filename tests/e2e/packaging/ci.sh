#!/usr/bin/env bash
# The CI example (examples/ci/sign-release.sh) run as a CI job would run it:
# a key in a secret variable, the built tessaly on PATH, a dist/ directory.
# It must sign and check dist/; a bad secret must fail the job and show the
# end of tessaly's log.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
STEP=$SRC/examples/ci/sign-release.sh
command -v gpg >/dev/null || skip "gpg is not installed"

make_key "$T"
mkdir -p "$T/job/dist/docs"
head -c 100000 /dev/urandom >"$T/job/dist/app-1.0.tar.gz"
printf 'notes\n' >"$T/job/dist/docs/NOTES.txt"
mkdir "$T/bin"
ln -s "$BIN" "$T/bin/tessaly"

job() { # job [SECRET]: runs the step in $T/job with tessaly on PATH
  (
    cd "$T/job"
    export PATH="$T/bin:$PATH" HOME="$T/home"
    unset RELEASE_SIGNING_KEY
    if (($#)); then export RELEASE_SIGNING_KEY=$1; fi
    private_varlog sh "$STEP"
  ) >"$T/job.out" 2>&1
}

set +e
job "$(cat "$T/key.asc")"
rc=$?
set -e
expect_eq "job status" 0 "$rc"
expect_eq "job's last line" "signed and verified: dist" "$(tail -1 "$T/job.out")"
# Checked here again with the test's own tools and key ring.
(cd "$T/job/dist" && sha256sum --strict --quiet -c CHECKSUMS.sha256 && sha512sum --strict --quiet -c CHECKSUMS.sha512.bsd) ||
  fail "coreutils reject the checksum files"
for f in app-1.0.tar.gz docs/NOTES.txt CHECKSUMS.sha256 CHECKSUMS.combined.bsd; do
  for s in asc gpg; do
    gpg --batch --quiet --verify "$T/job/dist/$f.$s" "$T/job/dist/$f" 2>/dev/null || fail "gpg rejects $f.$s"
  done
done
expect_no_file "$T/job/dist/CHECKSUMS.md5"
expect_eq "mode of a signature" 644 "$(stat -c %a "$T/job/dist/app-1.0.tar.gz.asc")"

# No secret: the job stops at once and says why.
set +e
job
rc=$?
set -e
expect_eq "status without a key" 2 "$rc"
expect_match "message without a key" "RELEASE_SIGNING_KEY is not set" "$(cat "$T/job.out")"

# A secret that is no key: tessaly fails, the job fails and shows the log.
set +e
job "not a key"
rc=$?
set -e
expect_eq "status with a bad key" 1 "$rc"
# (With a journal or syslog socket present the log is not in a file.)
if [[ ! -S /run/systemd/journal/socket && ! -e /dev/log ]]; then
  expect_match "log shown for a bad key" "^--- last lines of (/var/log/tessaly/tessaly.log|$T/home/logs/tessaly.log)" "$(cat "$T/job.out")"
  expect_match "the log names the key problem" "newSigner: Received error parsing key file" "$(cat "$T/job.out")"
fi
finish
