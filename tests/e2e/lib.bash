# Helpers for end-to-end tests: the real binary in a tmux session of 80 x 25.
# Sourced by the tests; each test sets E2E_NAME before sourcing.
set -euo pipefail
export LC_ALL=C.UTF-8 LANG=C.UTF-8

build=${1:?usage: $0 BUILD_DIR}
build=$(cd "$build" && pwd)
session="rq417-${E2E_NAME:-e2e}-$$"
work=$(mktemp -d)
export TMUX_TMPDIR="$work" # a private tmux server, whoever else runs tmux on this machine

cleanup() {
    tmux kill-server 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "---- screen ----" >&2
    tmux capture-pane -p -t "$session" 2>/dev/null >&2 || true
    exit 1
}

# Starts a command in the session, in the given directory, with the pane kept after it ends.
start() {
    local dir=$1; shift
    tmux -f /dev/null new-session -d -s "$session" -x 80 -y 25 -c "$dir" \
        "env TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 $*; echo \"[exit \$?]\"; sleep 3600"
    tmux set-option -t "$session" status off >/dev/null
}

screen() {
    tmux capture-pane -p -t "$session"
}

# Waits until the screen shows the text (fixed string), up to a time-out in seconds.
wait_for() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 20; i++)); do
        if screen | grep -qF -- "$text"; then
            return 0
        fi
        sleep 0.05
    done
    fail "did not see: $text"
}

# Expects row N (0-based) of the screen to hold the text at the column (0-based).
expect_at() {
    local row=$1 col=$2 text=$3 line
    line=$(screen | sed -n "$((row + 1))p")
    local got=${line:$col:${#text}}
    [ "$got" = "$text" ] || fail "row $row col $col: expected '$text', got '$got'"
}

keys() {
    tmux send-keys -t "$session" "$@"
}

# From the Top menu at start-up to bank 1's channel list: Esc to the main menu, Bank data, Bank1
# and its list.
open_bank_1_list() {
    wait_for "Top MENU"
    keys Escape
    wait_for "Main MENU"
    keys b
    wait_for "BANK Select"
    keys Enter
    wait_for "Bank number: 001"
    keys Enter
    wait_for "Channel data     Bank no. 1"
}

# From bank 1's channel list back to the main menu: Esc through the bank information panel and
# the bank selection.
back_to_main_menu() {
    keys Escape
    wait_for "Bank number: 001"
    keys Escape
    wait_for "BANK Select"
    keys Escape
    wait_for "Main MENU"
}

# Writes a channel table: every byte 0xFF but the patches, each "ADDRESS:HEXBYTES".
make_table() {
    local file=$1; shift
    awk -v patches="$*" 'BEGIN {
        for (i = 0; i < 4096; i++) b[i] = "FF"
        n = split(patches, p, " ")
        for (k = 1; k <= n; k++) {
            split(p[k], part, ":")
            a = 0
            for (j = 1; j <= length(part[1]); j++) {
                a = a * 16 + index("0123456789ABCDEF", substr(part[1], j, 1)) - 1
            }
            for (j = 1; j <= length(part[2]); j += 2) b[a++] = substr(part[2], j, 2)
        }
        printf "GW418:EEPROM(24LC32/Microchip)\r\n"
        for (line = 0; line < 256; line++) {
            printf "%04X:", line * 16
            for (i = 0; i < 16; i++) printf "%s", b[line * 16 + i]
            printf "\r\n"
        }
    }' >"$file"
}
