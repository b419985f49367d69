#!/usr/bin/env bash
# A Radio Read that breaks off, in a real terminal, after a channel was typed into bank 1 of the
# blank image: the message, then row 24 says what to check, the typed channel is still there and
# File, Exit still asks before it is lost.
E2E_NAME=failed_read
. "$(dirname "$0")/lib.bash"

"$build/rq417-sim" --fault gone:10 --link "$work/radio" >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do [ -e "$work/radio" ] && break; sleep 0.05; done
[ -e "$work/radio" ] || fail "the virtual radio made no link"

start "$work" "$build/rq417" --com1 "$work/radio"
# Bank 1, channel 000: 145.500 MHz typed and stored.
open_bank_1_list
keys Enter
wait_for "Channel Number   0"
keys -l 145.5
keys Enter
wait_for "145.5000MHz"
line=$(screen | grep -F "000  │145.5000MHz") || fail "the channel was not stored"
back_to_main_menu

# Radio, Read: the radio goes away at block 10.
keys r
wait_for "Radio MENU"
keys r
wait_for "EEPROM READ ERROR !!!" 20
keys Enter
wait_for "Main MENU"
expect_at 24 0 " Radio Read: broke off at block 10: check the cable and the battery"
# The next key brings the menu's own text back.
keys Down
wait_for "Radio interface commands."

# The work is still there: Exit asks, No keeps the program running.
keys M-f
wait_for "File MENU"
keys x
wait_for "Exit and lose the changes not saved or written?"
keys n
wait_for "Main MENU"
keys b
wait_for "BANK Select"
keys Enter
wait_for "Bank number: 001"
keys Enter
wait_for "Channel data     Bank no. 1"
screen | grep -qF "$line" || fail "the typed channel is gone after the failed read"
back_to_main_menu
keys M-f
wait_for "File MENU"
keys x
wait_for "Exit and lose the changes not saved or written?"
keys y
wait_for "[exit 0]"
echo "e2e failed_read: ok"
