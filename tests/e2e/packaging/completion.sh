#!/usr/bin/env bash
# The bash and zsh completions offer what the program accepts: every long
# option of its help screen, every algorithm name of `tessaly -A`, files for
# -k, users and groups from the system's databases, directories for the path.
source "$(dirname "$0")/../common.sh" "$@"
source "$(dirname "$0")/lib.sh"
BASH_COMP=$SRC/completions/tessaly.bash
ZSH_DIR=$SRC/completions
HERE=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$T/keys" "$T/tree/sub"
touch "$T/keys/release.asc" "$T/keys/release.gpg" "$T/trfile"

# Expected values come from the binary and from the system databases.
ALGOS=$(algos_from_A "$BIN" 2 | tr '\n' ' ')
ALL_NAMES=$( (algos_from_A "$BIN" 2; algos_from_A "$BIN" 3) | sort -u | tr '\n' ' ')
LONGS=$(long_options "$BIN" | tr '\n' ' ')
[[ $(wc -w <<<"$ALGOS") -eq 18 ]] || fail "tessaly -A lists $(wc -w <<<"$ALGOS") usable names: $ALGOS"
USERS=$(getent passwd | cut -d: -f1 | grep '^ro' | sort -u | tr '\n' ' ')
GROUPS_=$(getent group | cut -d: -f1 | grep '^ro' | sort -u | tr '\n' ' ')

# bash_complete [bash-completion|plain] WORD...: the sorted candidates the
# completion function gives for the command line WORD... (the last word is
# the one being completed).
bash_complete() {
  local mode=$1
  shift
  bash --norc --noprofile -c '
    [[ $1 == bash-completion ]] && source /usr/share/bash-completion/bash_completion
    source "$2"; shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMPREPLY=()
    _tessaly tessaly "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}" | sort -u | tr "\n" " "' bash "$mode" "$BASH_COMP" "$@"
}

modes=(plain)
[[ -f /usr/share/bash-completion/bash_completion ]] && modes+=(bash-completion)
for mode in "${modes[@]}"; do
  while IFS='|' read -r want words; do
    read -ra w <<<"$words"
    [[ $words == *"''" ]] && w[${#w[@]} - 1]=''
    got=$(bash_complete "$mode" "${w[@]}")
    expect_eq "bash ($mode): $words" "$want" "$got"
  done <<CASES
$LONGS|tessaly --
--algo |tessaly --al
$ALGOS|tessaly -a ''
sha3-224 sha3-256 sha3-384 sha3-512 |tessaly -a sha3-
sha-512 sha-512/224 sha-512/256 |tessaly --algo = sha-512
--algo=sha-512 --algo=sha-512/224 --algo=sha-512/256 |tessaly --algo=sha-512
sha512_224 sha512_256 |tessaly -a sha512_
blake2b512 |tessaly -d -a md5 -a blake2b5
$T/keys/release.asc $T/keys/release.gpg |tessaly -k $T/keys/rel
$USERS|tessaly -u ro
$GROUPS_|tessaly --group ro
$T/tree |tessaly -a md5 $T/tr
$T/tree/sub |tessaly -- $T/tree/
0600 0640 0644 0660 0664 |tessaly -m 06
CASES
done
# A mistyped name or an unknown prefix completes to nothing.
expect_eq "bash: unknown algorithm" "" "$(bash_complete plain tessaly -a sha-999)"

# zsh, through its real completion system in a pseudo-terminal.
if command -v zsh >/dev/null; then
  # The capture also holds the directory parts of a path being completed
  # (zsh completes them one by one); only the last part is compared.
  zsh_complete() {
    local word=${1##* } dirs=/
    [[ $word == */* ]] && dirs=${word%/*}
    zsh -f "$HERE/zsh-complete.zsh" "$ZSH_DIR" "$1" "$T/zcompdump" | grep -v '^$' |
      grep -vxF -f <(tr '/' '\n' <<<"$dirs" | grep .; echo /) | sort -u | tr '\n' ' '
  }
  while IFS='|' read -r want line; do
    expect_eq "zsh: $line" "$want" "$(zsh_complete "$line")"
  done <<CASES
$LONGS|tessaly --
$ALL_NAMES|tessaly -a 
sha3-224 sha3-256 sha3-384 sha3-512 |tessaly --algo sha3-
$USERS|tessaly -u ro
$GROUPS_|tessaly -g ro
release.asc release.gpg |tessaly -k $T/keys/rel
tree |tessaly $T/tr
CASES
else
  fail "zsh is not installed (scripts/debian-packages.txt lists it)"
fi
finish
