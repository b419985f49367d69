#!/usr/bin/env bash
# Bank data in a real terminal: a channel table named on the command line, a channel of bank 1
# and one of bank 4 edited through the bank selection, bank information, channel list and
# channel editor panels (a frequency that cannot be stored as typed refused on the way), File
# Save, and the bytes of both records and their used flags in the saved file.
E2E_NAME=editors
. "$(dirname "$0")/lib.bash"

dir="$work/editors"
mkdir -p "$dir"

# Bank 1 used (SMP) and bank 4 used, the other banks off. Channel 2 of bank 1 and channel 0 of
# bank 4 are free and hold stale bytes, which the load blanks; channel 5 of bank 1 is in use.
make_table "$dir/table.ewd" \
    0001:0200000100 \
    0250:27511427511400000000 \
    0660:0000000000010000000000000000000000000000 \
    06A8:00000000000000000000
[ "$(stat -c %s "$dir/table.ewd")" = 10016 ] || fail "test table not made"

wait_for_size() {
    local file=$1 size=$2 i
    for ((i = 0; i < 200; i++)); do
        if [ -f "$file" ] && [ "$(stat -c %s "$file")" = "$size" ]; then
            return 0
        fi
        sleep 0.05
    done
    fail "$file never had $size bytes"
}

# Sends a key n times.
repeat_key() {
    local key=$1 n=$2 i
    for ((i = 0; i < n; i++)); do
        keys "$key"
    done
}

start "$dir" "$build/rq417" table.ewd
wait_for "Top MENU"
keys Escape
wait_for "Main MENU"

# Bank 1: the list shows the channel in use; channel 2 is edited.
keys b
wait_for "BANK Select"
expect_at 24 0 " Tab Next Field  Shift-Tab Previous Field  F10 Complete"
keys Enter
wait_for "Bank number: 001"
expect_at 5 4 "( ) Not used"
expect_at 6 4 "(•) Used SMP"
keys Enter
wait_for "Channel data     Bank no. 1"
expect_at 9 2 "│ 005  │145.1275MHz      67.0       5.00 │145.1275MHz"
expect_at 24 0 " Del Blank Channel  ◄─┘ Edit  F10 Complete"
keys Down Down Enter
wait_for "Channel Number   2"
# A frequency the memory would show as another is refused, naming the nearest it can store.
keys -l 145.5220
keys Tab
wait_for "145.5220 cannot be stored: the nearest are 145.5210 and 145.5225"
keys Enter
keys -l 145.5
keys Tab Down Tab
repeat_key Down 12 # tone 100.0
keys Tab Down Tab Down Tab
keys -l 146.52
keys Enter
wait_for "145.5000MHz Dec 100.0 Scrbl 6.25 │146.5200MHz"
expect_at 6 2 "► 002  │145.5000MHz Dec 100.0 Scrbl 6.25 │146.5200MHz      67.0       5.00"

# Bank 4: channel 0 gets a frequency, an offset typed with a sign, an encode tone and plus shift.
keys Escape
wait_for "Bank number: 001"
keys Escape
wait_for "BANK Select"
keys Down Down Down Enter
wait_for "Bank number: 004"
keys Enter
wait_for "Channel data     Bank no. 4"
expect_at 4 2 "► 000  │000.0000MHz      67.0       5.00 06.0000MHz│      67.0        -"
keys Enter
wait_for "Channel Number   0"
keys -l 433.125
keys Tab
keys -l -- -7.6
keys Tab M-t Down Tab Down Tab Tab Down Enter
wait_for "433.1250MHz"
expect_at 4 2 "► 000  │433.1250MHz      67.0       5.00 07.6000MHz│ Enc  69.3        +"

keys Escape
wait_for "Bank number: 004"
keys Escape
wait_for "BANK Select"
keys Escape
wait_for "Main MENU"
keys f
wait_for "File MENU"
keys s
wait_for_size "$dir/GW418.EWD" 10016

line() {
    grep "^$1:" "$dir/GW418.EWD" | tr -d '\r'
}
expect_line() {
    [ "$(line "$1")" = "$1:$2" ] || fail "line $1: expected $2, got $(line "$1")"
}
# Bank 1 channel 2: 145.500 and 146.520 MHz, decode with tone 100.0 and scrambler, receive
# reference 6.25; the reserved bytes are as loaded.
expect_line 0220 005514206514CC000100FFFFFFFFFFFF
expect_line 0250 27511427511400000000FFFFFFFFFFFF
expect_line 0660 00000100000100000000000000000000
# Bank 4 channel 0: 433.125 MHz, offset 07.600 MHz, encode with tone 69.3, plus shift.
expect_line 05C0 25314300760000810001FFFFFFFFFFFF
expect_line 06A0 00000000FFFFFFFF0100000000000000
expect_line 0000 FF0200000100FFFFFFFFFFFFFFFFFFFF

keys f
wait_for "File MENU"
keys x
wait_for "[exit 0]"
echo "e2e_editors: ok"
