#!/usr/bin/env bash
# A terminal's paste through the real terminal backend: tmux brackets it (paste-buffer -p) since
# the program asks for bracketed paste. Pasted into a channel list or a menu, the text is no
# command: nothing opens, row 24 says so. Pasted into a frequency field, it is typed, its line
# end dropped, so the editor stays open until Enter is pressed.
E2E_NAME=paste
. "$(dirname "$0")/lib.bash"

dir="$work/paste"
mkdir -p "$dir"
# Bank 1 used (SMP), channel 5 in use at 145.1275 MHz.
make_table "$dir/table.ewd" \
    0001:0200000000 \
    0250:27511427511400000000 \
    0660:0000000000010000000000000000000000000000
[ "$(stat -c %s "$dir/table.ewd")" = 10016 ] || fail "test table not made"

paste_text() {
    printf '%s' "$1" >"$work/pasted"
    tmux load-buffer -b pasted "$work/pasted"
    tmux paste-buffer -p -b pasted -t "$session"
}

note="Pasted text is not a command: Ctrl-Ins copies channels, Shift-Ins pastes them"

start "$dir" "$build/rq417" table.ewd
wait_for "Top MENU"
keys Escape
wait_for "Main MENU"
# In a menu: the b of the paste does not choose Bank data.
paste_text $'b\r'
wait_for "$note"
screen | grep -qF "BANK Select" && fail "a pasted letter chose a menu line"
keys b
wait_for "BANK Select"
keys Enter
wait_for "Bank number: 001"
keys Enter
wait_for "Channel data     Bank no. 1"
keys Down Down Down Down Down
wait_for "► 005"
# In the channel list: the line end of the paste does not open the editor.
paste_text $'146.520\r\n'
wait_for "$note"
screen | grep -qF "Channel Number" && fail "a pasted line end opened the editor"
expect_at 9 2 "► 005  │145.1275MHz"
# The next key gives the key line back and acts as usual.
keys Enter
wait_for "Channel Number   5"
# In the frequency field: typed as if typed; the line end is dropped, so nothing is stored yet.
paste_text $'146.52\r\n'
wait_for "146.52░░"
screen | grep -qF "Channel Number   5" || fail "the pasted line end closed the editor"
keys Enter
wait_for "Channel data     Bank no. 1"
expect_at 9 2 "► 005  │146.5200MHz"

back_to_main_menu
keys f
wait_for "File MENU"
keys x
wait_for "Exit and lose"
keys y
wait_for "[exit 0]"
