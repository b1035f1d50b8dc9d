#!/bin/bash
# The completion sourced in a plain bash, asked as the shell would ask it.
set -u
script=$1
fail=0
dev=$(mktemp -d)
trap 'rm -rf "$dev"' EXIT
mkdir -p "$dev/serial/by-id"
touch "$dev/ttyUSB0" "$dev/ttyS0"
ln -s ../../ttyUSB0 "$dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"
export TYPE7402_COMPLETION_DEV=$dev
# shellcheck source=/dev/null
source "$script"

# Asks for the completions of `line` (the cursor at its end) and compares
# them, one per line, with `expected`.
expect() {
    local line=$1 expected=$2
    COMP_LINE=$line
    COMP_POINT=${#line}
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _type7402
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}")
    if [[ $got != "$expected" ]]; then
        printf 'FAIL: %q\n  expected: %q\n  got:      %q\n' "$line" "$expected" "$got"
        fail=1
    fi
}

COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
expect "type7402 re" "read"
expect "type7402 e" $'esn\nexport'
expect "type7402 esn --port=" $'/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0\n/dev/ttyUSB0\n/dev/ttyS0\nrfc2217://'
expect "type7402 esn --port=rf" "rfc2217://"
expect "type7402 esn --port=/dev/tty" $'/dev/ttyUSB0\n/dev/ttyS0'
expect "type7402 --com1=/dev/serial/" "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0"
expect "type7402 compare --l" "--list"
expect "type7402 log --s" "--since="
expect "type7402 --conf" $'--config=\n--config-example'
# Without "=" among the word breaks bash replaces the whole word.
COMP_WORDBREAKS=$' \t\n'
expect "type7402 esn --port=/dev/ttyU" "--port=/dev/ttyUSB0"
expect "type7402 --com2=rfc" "--com2=rfc2217://"
exit $fail
