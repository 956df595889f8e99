# bash completion for tessaly(1)
#
# Options (short and long), the hash algorithm names that `tessaly -A`
# lists, files for -k, users for -u, groups for -g, common modes for -m and
# directories for the artifact path. It needs nothing from the
# bash-completion package, so it also works when sourced on its own; the
# package loads it on demand from share/bash-completion/completions/tessaly.

_tessaly_algos='blake2b-256 blake2b-384 blake2b-512 blake2s-256 md4 md5 ripemd-160 sha-1 sha-224 sha-256 sha-384 sha-512 sha-512/224 sha-512/256 sha3-224 sha3-256 sha3-384 sha3-512'
# The same algorithms under their normalized names, offered only when the
# word typed so far fits none of the names above (e.g. "sha512").
_tessaly_normed='blake2b256 blake2b384 blake2b512 blake2s256 md4 md5 ripemd160 sha1 sha224 sha256 sha384 sha512 sha512_224 sha512_256 sha3224 sha3256 sha3384 sha3512'
_tessaly_opts='-v --version -V --detail -d --debug -a --algo -A --list-algos -k --key-file -u --user -g --group -m --mode -h --help'

_tessaly() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev= lead= i
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # Readline splits "--algo=sha" into "--algo" "=" "sha" when "=" is in
  # COMP_WORDBREAKS; without that, the word stays whole and every candidate
  # must carry the "--algo=" in front.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    prev=${cur%%=*} lead=${cur%%=*}= cur=${cur#*=}
  fi

  # After "--" every word is the artifact path.
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      prev=
      cur=${COMP_WORDS[COMP_CWORD]}
      [[ $cur == -* ]] && cur=./$cur
      break
    fi
  done

  COMPREPLY=()
  case $prev in
    -a | --algo)
      COMPREPLY=($(compgen -W "$_tessaly_algos" -- "$cur"))
      ((${#COMPREPLY[@]})) || COMPREPLY=($(compgen -W "$_tessaly_normed" -- "$cur"))
      ;;
    -k | --key-file)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      ;;
    -u | --user)
      COMPREPLY=($(compgen -u -- "$cur"))
      ;;
    -g | --group)
      COMPREPLY=($(compgen -g -- "$cur"))
      ;;
    -m | --mode)
      COMPREPLY=($(compgen -W '0644 0640 0600 0444 0440 0400 0664 0660' -- "$cur"))
      ;;
    *)
      if [[ $cur == -* && -z $lead ]]; then
        COMPREPLY=($(compgen -W "$_tessaly_opts" -- "$cur"))
      else
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
      fi
      return
      ;;
  esac
  if [[ -n $lead ]]; then
    COMPREPLY=("${COMPREPLY[@]/#/$lead}")
  fi
}
complete -F _tessaly tessaly
