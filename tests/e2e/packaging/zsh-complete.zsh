# Prints, one per line, the matches that zsh's completion system offers for
# a command line, as if the user had typed it and pressed TAB.
# Usage: zsh -f zsh-complete.zsh FPATH_DIR 'tessaly -a sha3-' [DUMP]
# DUMP is compinit's cache file; reusing it spares building it every time.
# An interactive zsh runs in a pseudo-terminal (zsh/zpty); compadd is
# wrapped there to append every match to a file, and a function run after
# completion prints a marker that tells this script the list is complete.
zmodload zsh/zpty || exit 3
local dir=$1 line=$2 cap=$(mktemp) dump=${3:-$(mktemp -u)}
zpty z zsh -f -i
zpty -w z "PS1='' ; fpath=(${(q)dir} \$fpath); autoload -Uz compinit; compinit -u -d ${(q)dump}"
zpty -w z "compadd() { local -a __h; builtin compadd -A __h \"\$@\"; local r=\$?; print -rl -- \$__h >> ${(q)cap}; builtin compadd \"\$@\"; return r; }"
zpty -w z "__tessaly_done() { print -n '\n__DONE'; print '__'; }"
zpty -w z "comppostfuncs=(__tessaly_done)"
zpty -w z "zstyle ':completion:*' insert-tab false"
zpty -w z "bindkey '^I' complete-word"
zpty -n -w z "${line}"$'\t'
local out
zpty -r -m z out '*__DONE__*' || { zpty -d z; rm -f "$cap"; exit 4; }
zpty -d z
sort -u "$cap"
rm -f "$cap"
[[ -n $3 ]] || rm -f "$dump"
