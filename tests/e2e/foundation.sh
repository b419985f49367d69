#!/usr/bin/env bash
# The program starts in a real terminal, shows its heading and menus, opens the port panel and
# exits with the farewell line.
E2E_NAME=foundation
. "$(dirname "$0")/lib.bash"

start "$work" "$build/rq417"
wait_for "For RQ-417"
expect_at 16 23 "RQ-417 Clone Programming Utility"
expect_at 19 28 "Version 1.2"
wait_for "Top MENU"
expect_at 3 7 "COM Port Select..."
expect_at 24 0 " │ Select Serial Communication (RS-232C) Port No."

# The port panel from the Top menu, closed with Esc: the Top menu shows again.
keys c
wait_for "COM Port Select"
expect_at 3 4 "COM (RS-232c) Port No.:"
expect_at 24 0 " Tab Next Field  Shift-Tab Previous Field  F10 Complete"
keys Escape
wait_for "Top MENU"

# Esc leaves the Top menu for the main menu.
keys Escape
wait_for "Main MENU"
expect_at 3 10 "File..."
expect_at 7 10 "General 2..."

# The File menu with its key labels and separator.
keys f
wait_for "File MENU"
expect_at 3 2 "Open... <F3>"
expect_at 4 2 "Save    <F2>"
expect_at 6 0 "├──────────────┤"
expect_at 7 2 "Exit <ALT-X>"

keys x
wait_for "[exit 0]"
wait_for "Thank-you for using Tavrin products!"
