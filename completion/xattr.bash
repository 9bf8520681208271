# Bash completion for xattr: operations, settings and their operands until the first file, then only
# file names (every argument after the first file is a file, even one that spells an option).

# Sets the variable named $2 to the partly typed word $1 as the shell will read it: quotes and
# backslashes removed (a quote may still be open), a leading ~ made the home folder.
_xattr_dequote() {
    local word="$1" out="" quote="" c i=0
    if [[ "$word" == "~" || "$word" == "~/"* ]]; then
        out="$HOME"
        i=1
    fi
    while [ "$i" -lt "${#word}" ]; do
        c="${word:i:1}"
        i=$((i + 1))
        if [ "$quote" = "'" ]; then
            if [ "$c" = "'" ]; then quote=""; else out+="$c"; fi
        elif [ "$quote" = '"' ]; then
            if [ "$c" = '"' ]; then
                quote=""
            elif [ "$c" = '\' ] && [[ "${word:i:1}" == [\"\\\$\`] ]]; then
                out+="${word:i:1}"
                i=$((i + 1))
            else
                out+="$c"
            fi
        elif [ "$c" = "'" ] || [ "$c" = '"' ]; then
            quote="$c"
        elif [ "$c" = '\' ]; then
            out+="${word:i:1}"
            i=$((i + 1))
        else
            out+="$c"
        fi
    done
    printf -v "$2" '%s' "$out"
}

# Adds to COMPREPLY the file names that begin with the typed word $1. A glob, not compgen -f:
# compgen prints one name a line, which splits a name that holds a newline.
_xattr_add_files() {
    local prefix name restore
    _xattr_dequote "$1" prefix
    restore="$(shopt -p nullglob dotglob failglob)"
    shopt -s nullglob dotglob
    shopt -u failglob
    for name in "$prefix"*; do
        COMPREPLY+=("$name")
    done
    eval "$restore"
}

# Fills COMPREPLY with the words of the list $2 that begin with $1 and then, when $3 is "files",
# the file names that begin with $1.
_xattr_reply() {
    local prefix="$1" words="$2"
    COMPREPLY=()
    if [ -n "$words" ]; then
        mapfile -t COMPREPLY < <(compgen -W "$words" -- "$prefix")
    fi
    if [ "${3-}" = files ]; then
        _xattr_add_files "$prefix"
    fi
}

# The number of operands that option takes, or nothing when it is not an option.
_xattr_operand_count() {
    case "$1" in
        --set | -s | --set-data | -sd | --copy | -c) echo 2 ;;
        --delete | -d | -rm | --get | -g | --get-parseable | -gp) echo 1 ;;
        --get-value | -gv | --copy-all | -ca | --restore) echo 1 ;;
        --match | -m | --encoding | -e | --root) echo 1 ;;
        --list | -ls | -l | --list-parseable | -lsp | -lp) echo 0 ;;
        --dump | --list-names | -ln | --delete-all | -da) echo 0 ;;
        --recursive | -r | --no-dereference | -nd | --strict | --json | -J) echo 0 ;;
    esac
}

_xattr() {
    local cur options
    cur="${COMP_WORDS[COMP_CWORD]}"
    options="--set -s --set-data -sd --copy -c --delete -d -rm --list -ls -l
        --list-parseable -lsp -lp --get -g --get-parseable -gp
        --get-value -gv --dump --list-names -ln --copy-all -ca --delete-all -da --restore --root
        --match -m --encoding -e --recursive -r --no-dereference -nd --strict --json -J"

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
        # A setting alone makes no usable command line: files come after an operation.
        case "$word" in
            --recursive | -r | --no-dereference | -nd | --strict | --json | -J) ;;
            --match | -m | --encoding | -e | --root) ;;
            *) taken=$((taken + 1)) ;;
        esac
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
                --copy-all | -ca | --restore) _xattr_reply "$cur" "" files ;;
                --root) _xattr_reply "$cur" "" files ;;
                --encoding | -e) _xattr_reply "$cur" "text hex base64" ;;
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
