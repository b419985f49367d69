#!/usr/bin/env bash
# Marking and the bulk editor in a real terminal: Ins and Shift-Down (as tmux sends them) mark
# channels, row 24 counts them, Enter opens the bulk editor on them, a tone chosen there goes
# into every marked channel and no other, and one Alt-Backspace takes the change back (and the
# marks).
E2E_NAME=marks
. "$(dirname "$0")/lib.bash"

dir="$work/marks"
mkdir -p "$dir"
# Bank 1 used (SMP), channel 5 in use at 145.1275 MHz.
make_table "$dir/table.ewd" \
    0001:0200000000 \
    0250:27511427511400000000 \
    0660:0000000000010000000000000000000000000000
[ "$(stat -c %s "$dir/table.ewd")" = 10016 ] || fail "test table not made"

start "$dir" "$build/rq417" table.ewd
open_bank_1_list
keys Down Down Down Down
wait_for "► 004"
keys IC
wait_for " 1 channel marked"
keys S-Down
wait_for " 3 channels marked"
expect_at 4 2 "│ 000"
expect_at 8 2 "│√004"
expect_at 9 2 "│√005"
expect_at 10 2 "►√006"
keys Enter
wait_for "Marked channels: 3"
# Receive tone 88.5 for all three: Tab Tab to the tone list, 8 8, Enter.
keys Tab Tab 8 8 Enter
wait_for "Changed 3 channels of bank 1"
expect_at 8 2 "│√004  │000.0000MHz      88.5       5.00 │000.0000MHz      67.0"
expect_at 9 2 "│√005  │145.1275MHz      88.5       5.00 │145.1275MHz      67.0"
expect_at 10 2 "►√006  │000.0000MHz      88.5 "
expect_at 11 2 "│ 007  │000.0000MHz      67.0 "
keys M-BSpace
wait_for "Undone: Edit of 3 channels of bank 1"
# The undo took the marks away with it.
expect_at 9 2 "│ 005  │145.1275MHz      67.0"

# Back in the menus: Exit has nothing to ask.
back_to_main_menu
keys f
wait_for "File MENU"
keys x
wait_for "[exit 0]"
