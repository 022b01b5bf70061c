# bash completion for ejercicios: the names of the programs (as `ejercicios --list` gives them)
# and the options, only as the first word.
_ejercicios() {
  COMPREPLY=()
  [ "$COMP_CWORD" -eq 1 ] || return
  local cur=${COMP_WORDS[COMP_CWORD]} names
  names=$("${COMP_WORDS[0]}" --list 2>/dev/null | cut -d' ' -f1)
  mapfile -t COMPREPLY < <(compgen -W "$names --list --help --version" -- "$cur")
}
complete -F _ejercicios ejercicios
