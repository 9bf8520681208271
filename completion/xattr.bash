# Bash completion for xattr: operations and their operands until the first file, then only
# file names (every argument after the first file is a file, even one that spells an option).

# Fills COMPREPLY with the words of the list $2 that begin with $1 and then, when $3 is "files",
# the file names that begin with $1 (read one a line, so that names with blanks stay whole).
_xattr_reply() {
    local prefix="$1" words="$2"
    COMPREPLY=()
    if [ -n "$words" ]; then
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$prefix")
    fi
    if [ "$3" = files ]; then
        local names
        mapfile -t names < <(compgen -f -- "$prefix")
        COMPREPLY+=("${names[@]}")
    fi
}

# The number of operands that option takes, or nothing when it is not an option.
_xattr_operand_count() {
    case "$1" in
        --set | -s | --set-data | -sd | --copy | -c) echo 2 ;;
        --delete | -d | -rm | --get | -g | --get-parseable | -gp) echo 1 ;;
        --list | -ls | -l | --list-parseable | -lsp | -lp) echo 0 ;;
    esac
}

_xattr() {
    local cur options
    cur="${COMP_WORDS[COMP_CWORD]}"
    options="--set -s --set-data -sd --copy -c --delete -d -rm --list -ls -l
        --list-parseable -lsp -lp --get -g --get-parseable -gp"

    # Walk the words before the cursor the way xattr reads its command line.
    local i=1 count word taken=0
    while [ "$i" -lt "$COMP_CWORD" ]; do
        word="${COMP_WORDS[i]}"
        count="$(_xattr_operand_count "$word")"
        if [ -z "$count" ]; then
            # The first file: from here on everything is a file name.
            _xattr_reply "$cur" "" files
            return 0
        fi
        taken=$((taken + 1))
        if [ $((i + count)) -ge "$COMP_CWORD" ]; then
            # The cursor is on an operand of this option.
            local operand=$((COMP_CWORD - i))
            case "$word" in
                --set-data | -sd | --copy | -c)
                    # The second operand is a path; a key or a value text has no completion.
                    if [ "$operand" -eq 2 ]; then
                        _xattr_reply "$cur" "" files
                    else
                        COMPREPLY=()
                    fi
                    ;;
                *) COMPREPLY=() ;;
            esac
            return 0
        fi
        i=$((i + count + 1))
    done

    # At an option position: options; once an option is given, also file names.
    if [ "$taken" -eq 0 ] || [[ "$cur" == -* ]]; then
        _xattr_reply "$cur" "$options"
    else
        _xattr_reply "$cur" "$options" files
    fi
    return 0
}

complete -o filenames -F _xattr xattr
