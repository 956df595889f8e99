# Shared by the packaging scripts, sourced after ../common.sh: the source and
# build trees, and a way to run any command with a private, empty /var/log
# so that test runs never write into the machine's log directory.
SRC=${TESSALY_SOURCE_ROOT:?TESSALY_SOURCE_ROOT is not set}
BUILD=$(dirname "$BIN")

# private_varlog CMD...: runs CMD with an empty tmpfs on /var/log in a new
# mount namespace (as root); elsewhere runs it as it is.
private_varlog() {
  if [[ $(id -u) -eq 0 ]] && unshare -m true 2>/dev/null; then
    unshare -m --propagation private bash -c 'mount -t tmpfs tmpfs /var/log && exec "$@"' bash "$@"
  else
    "$@"
  fi
}

# algos_from_A BIN [COLUMN]: the usable algorithm names as `BIN -A` lists
# them; column 2 is the lower-case name, 3 the normalized one. (-A starts the
# log before it lists, so it runs with a private /var/log.)
algos_from_A() {
  private_varlog "$1" -A | awk -v c="${2:-2}" '/^\t\* / && !/unavailable/ { v = $c; gsub(/[()]/, "", v); print v }' | sort
}

# long_options BIN: the long options that `BIN -h` shows.
long_options() {
  "$1" -h | grep -oE '^ +-[A-Za-z], --[a-z-]+' | sed 's/.*, //' | sort
}

# make_key DIR: a throwaway Ed25519 signing key without passphrase, exported
# armored to DIR/key.asc; GNUPGHOME is DIR/gnupg (verifies its signatures).
make_key() {
  export GNUPGHOME=$1/gnupg
  mkdir -p -m 700 "$GNUPGHOME"
  gpg --batch --quiet --passphrase '' --quick-gen-key 'Packaging Test <pkg@example.org>' ed25519 sign never 2>/dev/null
  gpg --batch --quiet --armor --export-secret-keys 'pkg@example.org' >"$1/key.asc"
}
