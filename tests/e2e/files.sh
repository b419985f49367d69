#!/usr/bin/env bash
# Channel table files in a real terminal: Save after start-up, the overwrite question, Save As to
# a lower-case name, Open of a file (checked by saving it again), Open of a missing file, and a
# file named on the command line.
E2E_NAME=files
. "$(dirname "$0")/lib.bash"

dir="$work/files"
mkdir -p "$dir"

# Waits until a file exists with the given size in bytes.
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

# The File menu's command with the given key, from the main menu.
file_command() {
    wait_for "Main MENU"
    keys f
    wait_for "File MENU"
    keys "$1"
}

start "$dir" "$build/rq417"
wait_for "Top MENU"
# File Open from the Top menu shows the panel; Esc cancels it.
keys f
wait_for "OPEN FILE"
expect_at 3 8 "File: GW418.EWD"
expect_at 24 0 " Tab Next Field  Shift-Tab Previous Field"
keys Escape
wait_for "Main MENU"

# Save right after start-up writes GW418.EWD here, without a question.
file_command s
wait_for_size "$dir/GW418.EWD" 10016
[ "$(head -n 1 "$dir/GW418.EWD")" = $'GW418:EEPROM(24LC32/Microchip)\r' ] || fail "header line"
sed -n 2p "$dir/GW418.EWD" | grep -qx $'0000:FF0000000000FFFF42414E4B31FFFFFF\r' || fail "first data line"

# Now the file exists: the question comes; "n" keeps the file, "y" replaces it.
printf 'not a channel table\r\n' >"$dir/GW418.EWD"
file_command s
wait_for "File Exists.  Overwrite?"
keys n
wait_for "Main MENU"
[ "$(cat "$dir/GW418.EWD")" = $'not a channel table\r' ] || fail "file changed after No"
file_command s
wait_for "File Exists.  Overwrite?"
keys y
wait_for_size "$dir/GW418.EWD" 10016

# Save As to a lower-case name: the name keeps its case and becomes the current one.
file_command a
wait_for "SAVE FILE AS"
keys -l "radio.ewd"
keys Enter
wait_for_size "$dir/radio.ewd" 10016
[ ! -e "$dir/RADIO.EWD" ] || fail "the name was upper-cased"
cmp -s "$dir/radio.ewd" "$dir/GW418.EWD" || fail "radio.ewd differs from the blank image"

# Open of a changed image, then Save As: the copy holds the changed bytes.
sed 's/^0D40:AA[F]\{8\}/0D40:AA12345678/' "$dir/radio.ewd" >"$dir/other.ewd"
grep -q '^0D40:AA12345678' "$dir/other.ewd" || fail "test file not made"
file_command o
wait_for "OPEN FILE"
keys -l "other.ewd"
keys Enter
file_command a
wait_for "SAVE FILE AS"
keys -l "copy.ewd"
keys Enter
wait_for_size "$dir/copy.ewd" 10016
# (Open runs ch_init, which may blank channels; the reserved bytes changed here stay.)
grep -q '^0D40:AA12345678F' "$dir/copy.ewd" || fail "Open did not load other.ewd"

# Open of a missing file: the message, and the image stays as it was.
file_command o
wait_for "OPEN FILE"
keys -l "missing.ewd"
keys Enter
wait_for "File Not Found or Cannot Open File"
keys Enter
printf 'old copy\r\n' >"$dir/copy.ewd"
file_command s # the current name is copy.ewd since the last Save As
wait_for "File Exists.  Overwrite?"
keys y
wait_for_size "$dir/copy.ewd" 10016
grep -q '^0D40:AA12345678F' "$dir/copy.ewd" || fail "image changed by the failed Open"

file_command x
wait_for "[exit 0]"

# A file named on the command line is loaded before the Top menu.
tmux kill-server 2>/dev/null || true
rm -f "$dir/GW418.EWD"
start "$dir" "$build/rq417" other.ewd
wait_for "Top MENU"
keys Escape
file_command s
wait_for_size "$dir/GW418.EWD" 10016
grep -q '^0D40:AA12345678F' "$dir/GW418.EWD" || fail "the command-line file was not loaded"
file_command x
wait_for "[exit 0]"
echo "e2e_files: ok"
