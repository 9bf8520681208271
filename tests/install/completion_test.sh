#!/usr/bin/env bash
# Runs the bash completion of xattr in bash on a folder of awkward file names: names with
# blanks and newlines come back whole, typed quotes and backslashes are read as the shell reads
# them, options still complete before the first file.
# Argument: the completion script.
set -uo pipefail
completion="$1"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch 'a b' $'x\ny' plain .hidden "it's" '*star' 'back\slash'
mkdir sub
touch 'sub/in side'

# shellcheck source=/dev/null
source "$completion"

failures=0
# expect NAME EXPECTED-REPLIES... -- WORDS...: completes the last word of WORDS and compares the
# replies, in any order, with the expected ones.
expect() {
    local name="$1" expected=() got
    shift
    while [ "$1" != -- ]; do
        expected+=("$1")
        shift
    done
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _xattr
    got="$( ((${#COMPREPLY[@]})) && printf '%q\n' "${COMPREPLY[@]}" | sort)"
    want="$( ((${#expected[@]})) && printf '%q\n' "${expected[@]}" | sort)"
    if [ "$got" != "$want" ]; then
        echo "FAIL: $name" >&2
        diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") >&2
        failures=$((failures + 1))
    fi
}

options=(--set -s --set-data -sd --copy -c --delete -d -rm --list -ls -l --list-parseable -lsp -lp
    --get -g --get-parseable -gp --get-value -gv --dump --list-names -ln --copy-all -ca --delete-all
    -da --restore --root --match -m --encoding -e --recursive -r --no-dereference -nd --strict
    --json -J)
every=('a b' $'x\ny' plain .hidden "it's" '*star' 'back\slash' sub)
expect "every option and every name, whole" "${options[@]}" "${every[@]}" -- xattr -l ''
expect "every name after the first file" "${every[@]}" -- xattr -l plain ''
expect "a name with a newline" $'x\ny' -- xattr -l x
expect "after the first file" $'x\ny' -- xattr -l plain x
expect "a path operand" $'x\ny' -- xattr -sd key x
expect "no completion of a key" -- xattr -sd ''
expect "a backslashed blank" 'a b' -- xattr -l 'a\ '
expect "an open double quote" 'a b' -- xattr -l '"a '
expect "an open single quote" 'a b' -- xattr -l "'a "
expect "a closed quote, then more" 'a b' -- xattr -l "'a'\\ "
expect "a quote in a name" "it's" -- xattr -l "it\\'"
expect "a backslash in a name" 'back\slash' -- xattr -l 'back\\'
expect "a backslash in double quotes" 'back\slash' -- xattr -l '"back\\'
expect "a star is no pattern" '*star' -- xattr -l '\*'
expect "in a folder" 'sub/in side' -- xattr -l sub/
expect "a hidden name" .hidden -- xattr -l .h
mkdir home
touch home/note
HOME="$work/home" expect "in the home folder" "$work/home/note" -- xattr -l '~/n'
expect "options first" --list --list-names --list-parseable -- xattr --li
expect "options and names once an option is given" -l -ln -ls -lsp -lp -- xattr -l -l
expect "an option word after the first file is a name" -- xattr -l plain --li
expect "a setting alone offers no names" -r -rm -- xattr -r -r
expect "names after a setting and an operation" 'a b' -- xattr -r -l -nd 'a'
expect "the encodings" hex -- xattr -e h
expect "no completion of a pattern" -- xattr -m ''
expect "the source of a copy of all" $'x\ny' -- xattr -ca x
expect "the dump of a restore" $'x\ny' -- xattr --restore x
expect "the folder of --root" $'x\ny' -- xattr --root x
expect "a pattern is no operation" -m -- xattr -m 'a*' -m

# The shell's own glob settings are left as they were.
shopt -s failglob
shopt -u dotglob nullglob
expect "no match under failglob" -- xattr -l nothing-like-this
[ "$(shopt -p failglob dotglob nullglob)" = "$(printf '%s\n' 'shopt -s failglob' 'shopt -u dotglob' 'shopt -u nullglob')" ] ||
    { echo "FAIL: glob settings changed" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] || exit 1
echo "completion: every case passed"
