#!/usr/bin/env bash
# Radio Read from the virtual radio, then Radio Write back to it, in a real terminal: the
# progress panels show while the transfers run, and the radio ends up holding its own memory
# after the channel clean-up of the read.
E2E_NAME=clone
. "$(dirname "$0")/lib.bash"

sim="$build/rq417-sim"
"$sim" --dump "$work/original.ewd"
"$sim" --dump-clean "$work/expected.ewd"
if cmp -s "$work/original.ewd" "$work/expected.ewd"; then
    fail "the built-in radio needs no channel clean-up, so the comparison would prove nothing"
fi

"$sim" --pace --link "$work/radio" --save "$work/written.ewd" >"$work/sim.out" 2>"$work/sim.log" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do [ -e "$work/radio" ] && break; sleep 0.05; done
[ -e "$work/radio" ] || fail "the virtual radio made no link"
grep -q '^/dev/' "$work/sim.out" || fail "the virtual radio printed no device path"

start "$work" "$build/rq417" --com1 "$work/radio"
wait_for "Top MENU"

# Radio Read from the Top menu: the READ panel counts the blocks, then the main menu shows.
keys r
wait_for "Reading Block number" 10
expect_at 9 23 "Reading Block number"
screen | sed -n 9p | grep -qF "READ" || fail "no READ title on the progress panel"
wait_for "Main MENU" 20
screen | grep -qF "ERROR" && fail "the read showed an error"

# Radio, Write: the WRITE panel counts the blocks; the radio saves what it was sent.
keys r
wait_for "Radio MENU"
keys w
wait_for "Sending block number" 10
expect_at 9 23 " Sending block number"
screen | sed -n 9p | grep -qF "WRITE" || fail "no WRITE title on the progress panel"
wait_for "Main MENU" 20
screen | grep -qF "ERROR" && fail "the write showed an error"
for _ in $(seq 100); do [ -f "$work/written.ewd" ] && break; sleep 0.05; done
[ -f "$work/written.ewd" ] || fail "the radio was not written"
cmp -s "$work/written.ewd" "$work/expected.ewd" ||
    fail "the radio's memory after the write is not its memory after the clean-up"

keys M-f
wait_for "File MENU"
keys x
wait_for "[exit 0]"

# The radio goes away on SIGTERM and takes its link with it.
kill -TERM "$sim_pid"
wait "$sim_pid" || true
[ ! -e "$work/radio" ] && [ ! -L "$work/radio" ] || fail "the radio's link was left behind"
echo "e2e clone: ok"
