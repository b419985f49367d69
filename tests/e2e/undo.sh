#!/usr/bin/env bash
# Undo in a real terminal: Del blanks a channel in use, Alt-Backspace gives it back with its
# note on row 24, Ctrl-Y blanks it again, Alt-Backspace once more; back at the loaded image,
# Exit asks nothing.
E2E_NAME=undo
. "$(dirname "$0")/lib.bash"

dir="$work/undo"
mkdir -p "$dir"
# Bank 1 used (SMP), channel 5 in use at 145.1275 MHz.
make_table "$dir/table.ewd" \
    0001:0200000000 \
    0250:27511427511400000000 \
    0660:0000000000010000000000000000000000000000
[ "$(stat -c %s "$dir/table.ewd")" = 10016 ] || fail "test table not made"

start "$dir" "$build/rq417" table.ewd
open_bank_1_list
expect_at 24 0 " Del Blank Channel  ◄─┘ Edit  F10 Complete  Alt-BkSp Undo  Ctrl-Y Redo  F1 More"
keys Down Down Down Down Down
wait_for "► 005"
keys DC
wait_for "► 005  │000.0000MHz"
keys M-BSpace
wait_for "Undone: Del of bank 1 channel 005"
expect_at 9 2 "► 005  │145.1275MHz      67.0       5.00 │145.1275MHz"
keys C-y
wait_for "Redone: Del of bank 1 channel 005"
expect_at 9 2 "► 005  │000.0000MHz      67.0       5.00 │000.0000MHz"
keys M-BSpace
wait_for "Undone: Del of bank 1 channel 005"
expect_at 9 2 "► 005  │145.1275MHz"

# Back in the menus: Exit has nothing to ask.
back_to_main_menu
keys f
wait_for "File MENU"
keys x
wait_for "[exit 0]"
