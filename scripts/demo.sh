#!/usr/bin/env bash
# The demo: a throwaway artifact directory and a throwaway, unprotected
# Ed25519 signing key (made with GnuPG in a private home), one tessaly run
# over them, a look at what it wrote, and the checks a downstream user would
# make: sha256sum -c / b2sum -c / md5sum -c and gpg --verify.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(readlink -f "${1:-build/tessaly}")
DEMO=$PWD/demo
rm -rf "$DEMO"
mkdir -p "$DEMO/dist/docs" "$DEMO/key"
export GNUPGHOME="$DEMO/gnupg"
mkdir -m 700 "$GNUPGHOME"

say() { printf '\n\033[1m== %s\033[0m\n' "$*"; }

say "Making demo artifacts in $DEMO/dist"
head -c 3000000 /dev/urandom >"$DEMO/dist/app-1.0.tar.gz"
head -c 700000 /dev/urandom >"$DEMO/dist/app-1.0-amd64.deb"
printf 'Release notes for app 1.0\n' >"$DEMO/dist/docs/NOTES.txt"
ls -lR "$DEMO/dist"

say "Making a throwaway signing key (DEMO ONLY, no passphrase)"
gpg --batch --quiet --passphrase '' --quick-gen-key 'Tessaly Demo Key <demo@example.invalid>' ed25519 sign never
FPR=$(gpg --with-colons --list-secret-keys | awk -F: '/^fpr:/ {print $10; exit}')
gpg --batch --quiet --armor --export-secret-keys "$FPR" >"$DEMO/key/demo-signing-key.asc"
echo "key $FPR -> $DEMO/key/demo-signing-key.asc"

say "Running: tessaly -k demo/key/demo-signing-key.asc -m 0644 demo/dist"
"$BIN" -k "$DEMO/key/demo-signing-key.asc" -m 0644 "$DEMO/dist"
echo "exit status $?"

say "What it wrote"
ls -l "$DEMO/dist" "$DEMO/dist/docs"

say "CHECKSUMS.sha256 (GNU layout) and CHECKSUMS.sha256.bsd (BSD layout)"
cat "$DEMO/dist/CHECKSUMS.sha256"
cat "$DEMO/dist/CHECKSUMS.sha256.bsd"

say "app-1.0.tar.gz.asc"
cat "$DEMO/dist/app-1.0.tar.gz.asc"

say "Verifying checksums with coreutils"
(cd "$DEMO/dist" && sha256sum -c CHECKSUMS.sha256 && sha512sum -c CHECKSUMS.sha512 &&
  md5sum -c CHECKSUMS.md5 && b2sum -c CHECKSUMS.blake2b512)

say "Verifying every signature with gpg --verify"
n=0
while IFS= read -r -d '' sig; do
  gpg --batch --quiet --verify "$sig" "${sig%.*}" 2>/dev/null || { echo "BAD: $sig"; exit 1; }
  n=$((n + 1))
done < <(find "$DEMO/dist" -type f \( -name '*.asc' -o -name '*.gpg' \) -print0)
echo "$n signatures verified"

say "The log"
for f in /var/log/tessaly/tessaly.log "$HOME/logs/tessaly.log"; do
  if [[ -f $f ]]; then echo "(last lines of $f)"; tail -n 4 "$f"; break; fi
done
echo "(with a systemd journal or syslog present, see: journalctl -t Tessaly)"
