# Shared by the end-to-end scripts: `source "$(dirname "$0")/../common.sh" "$@"`.
# Gives BIN (the built binary), T (a fresh temporary directory removed on
# exit), and small assertion helpers. A script exits 77 to report a skip.
set -euo pipefail
BIN=$(readlink -f "$1")
T=$(mktemp -d /tmp/tessaly-e2e.XXXXXX)
trap 'rm -rf "$T"' EXIT
export LC_ALL=C
FAILS=0

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; FAILS=$((FAILS + 1)); }
expect_eq() { # label want got
  if [[ "$2" != "$3" ]]; then
    fail "$1: want [$2] got [$3]"
  fi
}
expect_match() { # label regex text
  if ! grep -Eq -- "$2" <<<"$3"; then fail "$1: [$3] does not match /$2/"; fi
}
expect_file() { [[ -f "$1" ]] || fail "missing file $1"; }
expect_no_file() { [[ ! -e "$1" ]] || fail "unexpected file $1"; }
finish() {
  if ((FAILS)); then echo "$FAILS check(s) failed"; exit 1; fi
  echo "all checks passed"
}

# run_iso [args...]: runs the binary with a private, empty /var/log (a tmpfs
# in a new mount namespace) so runs never write to the machine's log
# directory; the log directory is copied to $T/varlog afterwards. Sets OUT,
# ERR and RC. Falls back to a plain run where namespaces are not allowed.
run_iso() {
  rm -rf "$T/varlog"
  set +e
  if [[ $(id -u) -eq 0 ]] && unshare -m true 2>/dev/null; then
    unshare -m --propagation private bash -c '
      mount -t tmpfs tmpfs /var/log || exit 99
      "$@"; rc=$?
      cp -a /var/log "'"$T"'/varlog" 2>/dev/null
      exit $rc' bash "$BIN" "$@" >"$T/out" 2>"$T/err"
  else
    "$BIN" "$@" >"$T/out" 2>"$T/err"
  fi
  RC=$?
  set -e
  OUT=$(cat "$T/out")
  ERR=$(cat "$T/err")
}
