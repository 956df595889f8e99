# Shared by the robustness scripts, sourced after ../common.sh: a throwaway
# GnuPG home that knows the signing key, runs as an unprivileged user,
# small file systems that fill up, and checks of what a run left on disk.
FIX=$TESSALY_TEST_ROOT/fixtures/keys
PROG=$BIN # the built binary, also while BIN names a wrapper
DATED='^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} '

MOUNTS=()
cleanup() {
  local m
  for m in "${MOUNTS[@]}"; do umount -l "$m" 2>/dev/null || true; done
  rm -rf "$T"
}
trap cleanup EXIT

need_root() {
  [[ $(id -u) -eq 0 ]] || skip "needs root (mounts, other users, device nodes)"
}

# need_gpg: GnuPG with the signing key imported; KEY is a world-readable
# copy of the key file, FPR its fingerprint.
need_gpg() {
  command -v gpg >/dev/null || skip "gpg is not installed (apt-get install gnupg)"
  export GNUPGHOME=$T/gnupg
  mkdir -m700 "$GNUPGHOME"
  chmod 755 "$T"
  KEY=$T/key.asc
  cp "$FIX/ed25519.asc" "$KEY"
  chmod 644 "$KEY"
  gpg --batch --quiet --import "$KEY" 2>/dev/null
  FPR=$(gpg --batch --with-colons --list-keys | awk -F: '$1 == "fpr" { print $10; exit }')
}

# mount_tmpfs DIR OPTIONS: a private tmpfs at DIR, unmounted on exit.
mount_tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o "$2" tessaly-test "$1" 2>/dev/null || skip "cannot mount a tmpfs here"
  MOUNTS+=("$1")
}

# run_nobody [args...]: like run_iso, as the user nobody with no
# supplementary groups and HOME in the temporary directory.
run_nobody() {
  command -v setpriv >/dev/null || skip "setpriv is not installed (apt-get install util-linux)"
  unshare -m true 2>/dev/null || skip "cannot make a mount namespace for a private /var/log"
  mkdir -p "$T/home"
  chmod 777 "$T/home"
  rm -rf "$T/varlog"
  set +e
  unshare -m --propagation private bash -c '
    mount -t tmpfs tmpfs /var/log || exit 99
    setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="'"$T"'/home" "$@"; rc=$?
    cp -a /var/log "'"$T"'/varlog" 2>/dev/null
    exit $rc' bash "$BIN" "$@" >"$T/out" 2>"$T/err"
  RC=$?
  set -e
  OUT=$(cat "$T/out")
  ERR=$(cat "$T/err")
}

# verify FILE...: gpg accepts FILE.asc and FILE.gpg as signatures of FILE
# by the fixture key.
verify() {
  local f ext st
  for f in "$@"; do
    for ext in asc gpg; do
      if ! st=$(gpg --batch --status-fd 1 --verify -- "$f.$ext" "$f" 2>/dev/null); then
        fail "gpg --verify $f.$ext"
      elif ! grep -q "^\[GNUPG:\] VALIDSIG .* $FPR\$" <<<"$st"; then
        fail "gpg on $f.$ext: no valid signature by $FPR"
      fi
    done
  done
}

# sig_files DIR: every .asc and .gpg file under DIR, sorted.
sig_files() { find "$1" \( -name '*.asc' -o -name '*.gpg' \) | sort; }

# fatal_lines: the fatal report on standard error without its date stamp.
fatal_lines() { sed -E '1s#^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} ##' <<<"$ERR"; }

# pid_of DIR: the process of the program started on DIR by this script
# (shell built-ins only, so that a scan stays fast on a busy machine).
pid_of() {
  local p args
  for p in /proc/[0-9]*; do
    [[ $p/exe -ef $PROG ]] || continue
    mapfile -d '' args <"$p/cmdline" 2>/dev/null || continue
    ((${#args[@]})) || continue
    [[ ${args[-1]%$'\0'} == "$1" ]] && { echo "${p#/proc/}"; return; }
  done
}

# wait_for SECONDS COMMAND...: polls COMMAND every 10 ms.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  while ((SECONDS < end)); do
    "$@" && return 0
    sleep 0.01
  done
  return 1
}
