#!/usr/bin/env bash
# Writes the bash completion of fraymind-sim from the options that 'fraymind-sim --help'
# prints, so that it offers exactly the options the program has.
# Usage: make-completion.sh PROGRAM OUTPUT
#
# An option line of the help is "  --name VALUE   description" or "  --name   description".
# Options whose value is FILE complete file names (--load and --resume, which read JSON
# documents, JSON files first); other values get no completion.
set -euo pipefail
program=$1
output=$2

help=$("$program" --help)
options=()
population=()
files=()
values=()
while read -r option value; do
  options+=("$option")
  if [ -z "$value" ]; then
    continue
  elif [ "$value" = FILE ] && { [ "$option" = --load ] || [ "$option" = --resume ]; }; then
    population+=("$option")
  elif [ "$value" = FILE ]; then
    files+=("$option")
  else
    values+=("$option")
  fi
done < <(sed -nE 's/^ +(--[A-Za-z0-9][A-Za-z0-9-]*)( ([^ ]+))?( {2,}.*)?$/\1 \3/p' <<<"$help")

if [ ${#options[@]} -eq 0 ]; then
  echo "make-completion.sh: '$program --help' lists no options" >&2
  exit 1
fi

# "a|b|c" for a case pattern.
alternatives() {
  local IFS='|'
  echo "$*"
}

{
  cat <<'HEAD'
# bash completion for fraymind-sim                         -*- shell-script -*-
# Made from 'fraymind-sim --help' when Fraymind was built.

_fraymind_sim()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
HEAD
  if [ ${#population[@]} -gt 0 ]; then
    cat <<CASE
        $(alternatives "${population[@]}"))
            # a population file or a checkpoint: JSON files and folders, or any file when
            # there are none
            _filedir json
            ((\${#COMPREPLY[@]})) || _filedir
            return
            ;;
CASE
  fi
  if [ ${#files[@]} -gt 0 ]; then
    cat <<CASE
        $(alternatives "${files[@]}"))
            _filedir
            return
            ;;
CASE
  fi
  if [ ${#values[@]} -gt 0 ]; then
    cat <<CASE
        $(alternatives "${values[@]}"))
            return
            ;;
CASE
  fi
  cat <<TAIL
    esac
    \$split && return

    # Each option may be given once: offer those not on the line yet.
    local word option used=" " unused=()
    for word in "\${words[@]:1:cword-1}"; do
        used+="\${word%%=*} "
    done
    for option in ${options[*]}; do
        [[ \$used == *" \$option "* ]] || unused+=("\$option")
    done
    COMPREPLY=(\$(compgen -W "\${unused[*]}" -- "\$cur"))
} &&
    complete -F _fraymind_sim fraymind-sim

# ex: filetype=sh
TAIL
} >"$output.tmp"
mv "$output.tmp" "$output"
