#!/usr/bin/env bash
# Installs a build into a fresh temporary prefix and runs the installed programs from there:
# every file in its place, both programs working, the completion loading.
# Arguments: the cmake program, the build directory, the project's version, and whether the
# licence is installed (ON or OFF). Exit 77 means skipped.
set -uo pipefail
cmake="$1"
build="$2"
version="$3"
license="$4"

prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# expect NAME EXPECTED ACTUAL
expect() {
    if [ "$2" != "$3" ]; then
        fail "$1"
        diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2
    fi
}

if ! "$cmake" --install "$build" --prefix "$prefix" --strip >"$prefix/install.log" 2>&1; then
    cat "$prefix/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi

files=(bin/xattr bin/idbits share/man/man1/xattr.1 share/man/man1/idbits.1
    share/bash-completion/completions/xattr)
[ "$license" = OFF ] || files+=(share/doc/xattr-tools/LICENSE)
for file in "${files[@]}"; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for program in xattr idbits; do
    [ -x "$prefix/bin/$program" ] || fail "not executable: bin/$program"
done
# --strip leaves no symbol table in the programs.
if command -v readelf >/dev/null; then
    for program in xattr idbits; do
        if readelf -S "$prefix/bin/$program" | grep -q '\.symtab'; then
            fail "not stripped: bin/$program"
        fi
    done
fi
# The manual pages carry the project's version, and a date of the form 2026-12-18.
for page in xattr idbits; do
    title="$(head -n 1 "$prefix/share/man/man1/$page.1")"
    date='[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'
    pattern=".TH ${page^^} 1 $date \"xattr-tools $version\" \"User Commands\""
    # shellcheck disable=SC2053 # a pattern: the brackets of $date match digits.
    [[ "$title" == $pattern ]] ||
        fail "share/man/man1/$page.1 begins: $title"
done
[ "$failures" -eq 0 ] || exit 1

work="$prefix/work"
mkdir "$work"
cd "$work" || exit 1

# xattr: an unusable command line prints the usage text and still exits with 0.
usage="$("$prefix/bin/xattr" 2>&1)"
status=$?
expect "xattr without arguments: exit status" 0 "$status"
expect "xattr without arguments: first usage line" \
    "usage: xattr <operation [options]> <files>" "$(printf '%s\n' "$usage" | head -n 1)"
expect "xattr --version" "xattr $version" "$("$prefix/bin/xattr" --version 2>&1)"

# idbits in report mode, on a report in the shape live mode writes.
cat >report.txt <<'REPORT'
Storage:

    sda:

      Model: Test Disk
      Serial Number: WD-ABC123
      BSD Name: sda
      Volumes:
        sda2:
          BSD Name: sda2
REPORT
expected="$(printf '%s\n' 'The Serial Number is WD-ABC123' 'Our version is WD-ABC12300000' \
    'MyIDBits are:' '1			17495' '2			16685' '3			17218' '4			12849' '5			12339' \
    '6			12336' '7			12336')"
expect "idbits report mode" "$expected" "$("$prefix/bin/idbits" sda2 report.txt 2>&1)"
expect "idbits report from standard input" "$expected" \
    "$("$prefix/bin/idbits" sda2 - <report.txt 2>&1)"
"$prefix/bin/idbits" sda >/dev/null 2>"$work/idbits.err"
status=$?
expect "idbits with one argument: exit status" 1 "$status"
expect "idbits with one argument: message" "usage: idbits [device report]" "$(cat idbits.err)"

# The completion loads under its command's name and completes options, then file names.
completion="$prefix/share/bash-completion/completions/xattr"
touch alpha
replies="$(bash -c '
    source "$1"
    complete -p xattr >/dev/null || exit 1
    reply() { COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _xattr; printf "%s," "${COMPREPLY[@]}"; echo; }
    reply xattr --li
    reply xattr -l al
    reply xattr -l alpha --li
    reply xattr -s key ""
' completion "$completion" 2>&1)"
expect "completion" "$(printf '%s\n' '--list,--list-parseable,--list-names,' 'alpha,' ',' ',')" "$replies"

[ "$failures" -eq 0 ] || exit 1

# xattr on a real file, last, since the file system may refuse user attributes.
touch example.txt
listing="$("$prefix/bin/xattr" --set note hello --list example.txt 2>"$work/xattr.err")"
if grep -q 'not supported' xattr.err; then
    echo "SKIP: this file system refuses user. attributes: $(cat xattr.err)"
    exit 77
fi
expect "installed xattr --set then --list" "$(printf 'example.txt\n\tuser.note\thello')" "$listing"
expect "installed xattr: standard error" "" "$(cat xattr.err)"
[ "$failures" -eq 0 ] || exit 1
echo "installed programs work from $prefix"
