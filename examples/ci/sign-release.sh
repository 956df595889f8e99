#!/bin/sh
# A generic CI step: checksum and sign the build output, then check it the way
# a downstream user would. Works as a plain shell step in any CI system
# (GitLab CI `script:`, GitHub Actions `run:`, Jenkins `sh`, Buildkite ...).
#
#   RELEASE_SIGNING_KEY  the armored private key, exported without passphrase
#                        (gpg --armor --export-secret-keys KEYID), kept as a
#                        masked/protected CI secret variable
#   DIST                 the directory to sign (default: dist)
#   TESSA_ALG            the hash algorithms (default here: sha-256,sha-512)
#
# Needs tessaly on PATH (apt install ./tessaly_*.deb), and gpg for the check.
set -eu

dist=${DIST:-dist}
: "${RELEASE_SIGNING_KEY:?RELEASE_SIGNING_KEY is not set: add the private key as a CI secret}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(umask 077 && printf '%s\n' "$RELEASE_SIGNING_KEY" >"$work/release-key.asc")

export TESSA_SIGK="$work/release-key.asc"
export TESSA_ALG="${TESSA_ALG:-sha-256,sha-512}"
export TESSA_OCT=0644

if ! tessaly "$dist"; then
  # A CI container has no journal or syslog: the log is in a file.
  for log in /var/log/tessaly/tessaly.log "$HOME/logs/tessaly.log"; do
    if [ -f "$log" ]; then echo "--- last lines of $log"; tail -n 20 "$log"; break; fi
  done
  exit 1
fi

# Check the result as a user of the release would.
(cd "$dist" && sha256sum --strict -c CHECKSUMS.sha256)
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --import "$TESSA_SIGK"
find "$dist" -type f -name '*.asc' | while IFS= read -r sig; do
  gpg --batch --quiet --verify "$sig" "${sig%.asc}" 2>/dev/null ||
    { echo "bad signature: $sig" >&2; exit 1; }
done
echo "signed and verified: $dist"
