#!/usr/bin/env bash
# The help in a real terminal: F1 in the channel list of bank 1 opens its chapter, a link is
# followed, Backspace comes back, Esc closes the help, and the screen (characters, colours and
# cursor) is byte for byte what it was before F1. The help files are found beside the program.
E2E_NAME=help
. "$(dirname "$0")/lib.bash"

# The screen with its attributes, and the cursor.
full_screen() {
    tmux capture-pane -p -e -t "$session"
    tmux display-message -p -t "$session" '#{cursor_x},#{cursor_y}'
}

# Waits until row N holds the text at the column.
wait_at() {
    local row=$1 col=$2 text=$3 i line
    for ((i = 0; i < 200; i++)); do
        line=$(screen | sed -n "$((row + 1))p")
        [ "${line:$col:${#text}}" = "$text" ] && return 0
        sleep 0.05
    done
    fail "row $row col $col never showed '$text'"
}

# Waits until the screen is quiet (the same twice in a row), and prints it.
settled_screen() {
    local a b
    a=$(full_screen)
    for ((i = 0; i < 100; i++)); do
        sleep 0.1
        b=$(full_screen)
        [ "$a" = "$b" ] && break
        a=$b
    done
    printf '%s\n' "$a"
}

start "$work" "$build/rq417"
wait_for "Top MENU"
keys Escape
wait_for "Main MENU"
keys b
wait_for "BANK Select"
keys Enter
wait_for "Bank information"
keys Enter
wait_for "Channel data     Bank no. 1"
before=$(settled_screen)

keys F1
wait_at 1 34 "Channel list"
path="$build/RQ417.HLP"
expect_at 0 $(((80 - ${#path}) / 2)) "$path"
expect_at 24 0 "1Help   2Contns 3Index  4       5       6Search 7LdFile"
expect_at 23 24 "Done<ESC>═══Back-track<BackSpace>"

# The first link of the page is the channel editor's chapter.
keys Enter
wait_at 1 33 "Channel editor"
keys BSpace
wait_at 1 34 "Channel list"
keys Escape
wait_for "Channel data     Bank no. 1"
after=$(settled_screen)
[ "$before" = "$after" ] || {
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2 || true
    fail "the screen after the help differs from the screen before it"
}

# The channel list still works after the help.
keys Escape
wait_for "Bank information"
echo "ok"
