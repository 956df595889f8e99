#!/usr/bin/env bash
# The Debian package: cpack builds it from the build tree; its control data
# names the runtime libraries, all present on this Debian 12 machine; dpkg
# installs it into a scratch root, where the binary runs (-v and a real run
# whose output coreutils and gpg accept), the manual page renders, and the
# completions are found where bash-completion and zsh look; dpkg then purges
# it and nothing of it is left.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
for c in cpack dpkg dpkg-deb gpg man; do command -v $c >/dev/null || skip "$c is not installed"; done
[[ -f $BUILD/CPackConfig.cmake ]] || { echo "FAIL: no CPackConfig.cmake in $BUILD"; exit 1; }

if ! cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$T/pkg" >"$T/cpack.log" 2>&1; then
  cat "$T/cpack.log"
  echo "FAIL: cpack -G DEB failed"
  exit 1
fi
DEB=$(ls "$T"/pkg/tessaly_*.deb)
expect_match "package file name" "/tessaly_[0-9][0-9.]*_$(dpkg --print-architecture)\.deb$" "$DEB"
expect_eq "Package" tessaly "$(dpkg-deb -f "$DEB" Package)"
expect_eq "Architecture" "$(dpkg --print-architecture)" "$(dpkg-deb -f "$DEB" Architecture)"
expect_match "Maintainer" '^.+ <.+@.+>$' "$(dpkg-deb -f "$DEB" Maintainer)"
expect_match "Description" '^checksum and OpenPGP-sign release artifacts$' "$(dpkg-deb -f "$DEB" Description | head -1)"
expect_match "long Description" '^ tessaly checksums every file' "$(dpkg-deb -f "$DEB" Description | sed -n 2p)"

# Depends: the libraries the binary links, each installed here in a version
# that satisfies the stated bound.
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
IFS=',' read -ra deps <<<"$DEPENDS"
names=" "
for d in "${deps[@]}"; do
  if [[ $d =~ ^\ *([a-z0-9.+-]+)(\ \(([<>=]+)\ ([^\)]+)\))?\ *$ ]]; then
    name=${BASH_REMATCH[1]} op=${BASH_REMATCH[3]} ver=${BASH_REMATCH[4]}
    names+="$name "
    have=$(dpkg-query -W -f='${Status} ${Version}' "$name" 2>/dev/null || true)
    [[ $have == "install ok installed "* ]] || { fail "dependency $name is not installed"; continue; }
    have=${have##* }
    if [[ -n $op ]]; then
      case $op in '>=') o=ge ;; '<=') o=le ;; '>>') o=gt ;; '<<') o=lt ;; '=') o=eq ;; esac
      dpkg --compare-versions "$have" "$o" "$ver" || fail "dependency $name: have $have, need $op $ver"
    fi
  else
    fail "cannot read dependency [$d]"
  fi
done

for lib in libc6 libssl3 libgcrypt20 libsystemd0 libstdc++6; do
  [[ $names == *" $lib "* ]] || fail "Depends lacks $lib: $DEPENDS"
done

# Contents: everything under /usr, owned by root, nothing else.
CONTENTS=$(dpkg-deb -c "$DEB")
for f in ./usr/bin/tessaly ./usr/share/man/man1/tessaly.1.gz \
  ./usr/share/bash-completion/completions/tessaly ./usr/share/zsh/vendor-completions/_tessaly \
  ./usr/share/doc/tessaly/guide.md ./usr/share/doc/tessaly/examples/systemd/tessaly-drop.service \
  ./usr/share/doc/tessaly/examples/systemd/tessaly-drop.path ./usr/share/doc/tessaly/examples/systemd/drop.env \
  ./usr/share/doc/tessaly/examples/ci/sign-release.sh; do
  grep -qE " $f$" <<<"$CONTENTS" || fail "the package lacks $f"
done
expect_eq "paths outside /usr" "" "$(awk '{print $6}' <<<"$CONTENTS" | grep -vE '^\./(usr(/.*)?)?$' || true)"
expect_eq "owners other than root/root" "" "$(awk '$2 != "root/root"' <<<"$CONTENTS")"
expect_match "binary mode" '^-rwxr-xr-x root/root .* \./usr/bin/tessaly$' "$(grep ' ./usr/bin/tessaly$' <<<"$CONTENTS")"

# Install into a scratch root with dpkg's own machinery.
R=$T/root
mkdir -p "$R/var/lib/dpkg/info" "$R/var/lib/dpkg/updates" "$R/var/lib/dpkg/triggers"
touch "$R/var/lib/dpkg/status" "$R/var/lib/dpkg/available"
dpkgr() { dpkg --root="$R" --log="$T/dpkg.log" --force-depends --force-not-root --force-script-chrootless "$@"; }
dpkgr -i "$DEB" >"$T/dpkg.out" 2>&1 || { cat "$T/dpkg.out"; fail "dpkg -i into the scratch root failed"; }
expect_match "status after install" '^Status: install ok installed$' "$(dpkg --root="$R" -s tessaly | grep ^Status)"
TB=$R/usr/bin/tessaly
[[ -x $TB ]] || { echo "FAIL: $TB is not installed"; exit 1; }
expect_eq "unresolved libraries" "" "$(ldd "$TB" | grep 'not found' || true)"
expect_eq "installed tessaly -v" "$("$BIN" -v)" "$("$TB" -v)"
expect_eq "man page warnings" "" "$(MANWIDTH=80 man --warnings -l "$R/usr/share/man/man1/tessaly.1.gz" 2>&1 >/dev/null)"

# The completions load from where the tools look for them.
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
  got=$(XDG_DATA_DIRS=$R/usr/share bash --norc --noprofile -c \
    'source /usr/share/bash-completion/bash_completion; __load_completion tessaly; complete -p tessaly')
  expect_eq "bash-completion loads the installed completion" "complete -F _tessaly tessaly" "$got"
fi
if command -v zsh >/dev/null; then
  got=$(zsh -f "$(dirname "$0")/zsh-complete.zsh" "$R/usr/share/zsh/vendor-completions" 'tessaly --list-a' | grep -v '^$' || true)
  expect_eq "zsh finds the installed completion" "--list-algos" "$got"
fi

# A real run with the installed binary: a small tree and a throwaway key.
make_key "$T"
mkdir -p "$T/dist/sub"
head -c 200000 /dev/urandom >"$T/dist/a.tar.gz"
printf 'zip\n' >"$T/dist/sub/b.zip"
set +e
(cd "$T" && private_varlog "$TB" -k "$T/key.asc" -m 0640 "$T/dist") >"$T/run.out" 2>&1
rc=$?
set -e
expect_eq "run status" 0 "$rc"
[[ $rc -eq 0 ]] || cat "$T/run.out"
(cd "$T/dist" && sha256sum --strict --quiet -c CHECKSUMS.sha256 && sha512sum --strict --quiet -c CHECKSUMS.sha512.bsd &&
  md5sum --strict --quiet -c CHECKSUMS.md5 && b2sum --strict --quiet -c CHECKSUMS.blake2b512) ||
  fail "coreutils reject the checksum files"
expect_eq "checksum files" 9 "$(find "$T/dist" -maxdepth 1 -name 'CHECKSUMS.*' ! -name '*.asc' ! -name '*.gpg' | wc -l)"
n=0
while IFS= read -r -d '' sig; do
  gpg --batch --quiet --verify "$sig" "${sig%.*}" 2>/dev/null || fail "gpg rejects $sig"
  [[ $(stat -c %a "$sig") == 640 ]] || fail "mode of $sig is $(stat -c %a "$sig")"
  n=$((n + 1))
done < <(find "$T/dist" -type f \( -name '*.asc' -o -name '*.gpg' \) -print0)
expect_eq "signature files" 22 "$n"

# Purge: nothing of the package stays.
dpkgr -P tessaly >"$T/dpkg.out" 2>&1 || { cat "$T/dpkg.out"; fail "dpkg -P failed"; }
expect_eq "files left after purge" "" "$(cd "$R" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)"
expect_eq "directories left after purge" "" "$(cd "$R" && find ./usr -mindepth 1 2>/dev/null)"
finish
