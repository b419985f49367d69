#!/usr/bin/env bash
# The two general settings panels in a real terminal: a setting changed in each, the file saved,
# and the changed bytes checked in it; Esc leaves the image as it was.
E2E_NAME=general
. "$(dirname "$0")/lib.bash"

dir="$work/general"
mkdir -p "$dir"
file="$dir/GW418.EWD"

# Waits until the file exists with the size of a channel table.
wait_for_file() {
    local i
    for ((i = 0; i < 200; i++)); do
        if [ -f "$file" ] && [ "$(stat -c %s "$file")" = 10016 ]; then
            return 0
        fi
        sleep 0.05
    done
    fail "$file was never written"
}

# The byte at an image address, as two hex digits, from the saved file.
byte_at() {
    local addr=$1 line
    line=$(printf '%04X:' $((addr / 16 * 16)))
    grep "^$line" "$file" | tr -d '\r' | cut -c $((6 + addr % 16 * 2))-$((7 + addr % 16 * 2))
}

expect_byte() {
    local addr=$1 want=$2 got
    got=$(byte_at "$addr")
    [ "$got" = "$want" ] || fail "byte $(printf '0x%03X' "$addr"): expected $want, got $got"
}

start "$dir" "$build/rq417"
wait_for "Top MENU"
keys Escape
wait_for "Main MENU"

# General: Esc after a change keeps the image; then the transmit power High and OK.
keys g
wait_for "GENERAL DATA"
expect_at 24 0 " Tab Next Field  Shift-Tab Previous Field"
expect_at 18 38 "(•) Low"
keys M-r Down Escape
wait_for "Main MENU"
keys g
wait_for "GENERAL DATA"
expect_at 18 38 "(•) Low"
keys M-r Down Enter
wait_for "Main MENU"

# General 2 (Alt-2): cloning not allowed and a password typed in lower case, then OK.
keys M-2
wait_for "GENERAL DATA 2"
expect_at 4 4 "(•) Allowed"
keys M-c Down M-a
keys -l "abcd"
keys Enter
wait_for "Main MENU"

# Both panels show what was stored when they open again.
keys g
wait_for "GENERAL DATA"
expect_at 19 38 "(•) High"
keys Escape
wait_for "Main MENU"
keys M-2
wait_for "GENERAL DATA 2"
expect_at 5 4 "(•) Not allowed"
expect_at 8 55 "ABCD"
keys Escape
wait_for "Main MENU"

keys f
wait_for "File MENU"
keys s
wait_for_file
expect_byte 0x059 01 # TX_POWER
expect_byte 0x05A 01 # CLONE
expect_byte 0x044 01 # BEEP untouched
expect_byte 0x078 00 # TOT untouched
# PASSWORD "ABCD" with zero bytes after it.
addr=$((0x1E9))
for want in 41 42 43 44 00 00; do
    expect_byte "$addr" "$want"
    addr=$((addr + 1))
done
expect_byte 0x1EF FF

keys f
wait_for "File MENU"
keys x
wait_for "[exit 0]"
echo "e2e_general: ok"
