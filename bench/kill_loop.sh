#!/usr/bin/env bash
# Kills load, import, export and edit at random moments with SIGINT, SIGTERM or SIGHUP and counts
# what a kill must never leave: a temporary file (beside the output, or edit's own in TMPDIR) and
# an output that is neither the old file nor the whole new one. Both counts must be 0.
#
#   bench/kill_loop.sh [BUILD_DIR] [KILLS_PER_COMMAND]     (defaults: build, 200)
#
# Each kill comes after a random pause within the command's own running time, measured first, so
# kills land all through its run; the counts of kills that found the command still running are
# printed too. Not part of the suite: it takes a minute or two.
set -uo pipefail
build=${1:-build}
kills=${2:-200}
bin=$(cd "$build" && pwd)/rq417
if [[ ! -x $bin ]]; then
    echo "kill_loop: no program at $bin (build it first)" >&2
    exit 2
fi
work=$(mktemp -d /tmp/rq417-kill-loop-XXXXXX)
main=$BASHPID
# Only this shell cleans up: a child of it that a kill met before it became rq417 must not.
trap '[[ $BASHPID != "$main" || -n ${KEEP_WORK:-} ]] || rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
mkdir -p "$work/out" "$work/tmp"
export TMPDIR=$work/tmp

# The inputs: a blank image, and from it a text and a channel list with bank 1 in use.
root=$(cd "$(dirname "$0")/.." && pwd)
cp "$root/tests/fuzz/corpus/ewd/blank.ewd" "$work/base.ewd"
"$bin" dump "$work/base.ewd" | sed 's/^bank 1 use mode: .*/bank 1 use mode: Used SMP/' \
    >"$work/image.txt"
"$bin" load "$work/image.txt" -o "$work/base1.ewd" || exit 2
{
    echo "Location,Name,Frequency"
    for k in $(seq 0 19); do echo "$((100 + k)),CH$k,145.$((100 + k * 25))"; done
} >"$work/list.csv"
printf '#!/bin/sh\nsed -i "s/^Volume level: .*/Volume level: 01/" "$1"\n' >"$work/editor.sh"
chmod +x "$work/editor.sh"
export EDITOR=$work/editor.sh
out=$work/out/o.ewd
old=$work/old.ewd
cp "$work/base1.ewd" "$old"

command_args() {
    case $1 in
    load) echo load "$work/image.txt" -o "$out" --force ;;
    import) echo import "$work/list.csv" --into "$work/base1.ewd" -o "$out" --force ;;
    export) echo export "$work/base1.ewd" -o "$out" --force ;;
    edit) echo edit "$out" ;;
    esac
}

# Runs a command to its end once; its output is the complete new file.
complete_output() {
    cp "$old" "$out"
    # shellcheck disable=SC2046
    "$bin" $(command_args "$1") <<<y >/dev/null 2>&1
    cp "$out" "$work/complete-$1"
}

# The command's running time in microseconds from its start, as the mean of a few runs.
running_time_us() {
    local start end total=0
    for _ in 1 2 3 4 5; do
        cp "$old" "$out"
        start=${EPOCHREALTIME/./}
        # shellcheck disable=SC2046
        "$bin" $(command_args "$1") <<<y >/dev/null 2>&1
        end=${EPOCHREALTIME/./}
        total=$((total + end - start))
    done
    echo $((total / 5))
}

# A pause without a process of its own (sleep would cost more than the commands take): a read
# that times out on a pipe nothing is written to.
mkfifo "$work/never"
exec 9<>"$work/never"
pause() { read -r -t "$1" -u 9 _; }

signals=(INT TERM HUP)
total_left=0
total_damaged=0
printf '%-8s %6s %8s %12s %10s %8s\n' command kills running "run time us" "temp left" damaged
for command in ${COMMANDS:-load import export edit}; do
    complete_output "$command"
    span=$(running_time_us "$command")
    left=0
    damaged=0
    hit=0
    for ((k = 0; k < kills; k++)); do
        cp "$old" "$out"
        pause_us=$((RANDOM * 32768 + RANDOM))
        pause_us=$((pause_us % (span / 2 + 1)))
        # shellcheck disable=SC2046
        "$bin" $(command_args "$command") <<<y >/dev/null 2>&1 &
        pid=$!
        # The pause counts from the moment the child is rq417, so every kill meets rq417 itself.
        while [[ $(readlink "/proc/$pid/exe" 2>/dev/null) != "$bin" ]] && kill -0 "$pid" 2>/dev/null; do
            :
        done
        pause "$(printf '0.%06d' "$pause_us")"
        kill -s "${signals[k % 3]}" "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        status=$?
        if ((status > 128)); then
            hit=$((hit + 1))
        fi
        shopt -s nullglob dotglob
        temps=("$work"/out/.o.ewd.tmp* "$work"/tmp/rq417-edit-*)
        shopt -u nullglob dotglob
        left=$((left + ${#temps[@]}))
        rm -f "${temps[@]}"
        if ! cmp -s "$out" "$old" && ! cmp -s "$out" "$work/complete-$command"; then
            damaged=$((damaged + 1))
        fi
    done
    printf '%-8s %6d %8d %12d %10d %8d\n' "$command" "$kills" "$hit" "$span" "$left" "$damaged"
    total_left=$((total_left + left))
    total_damaged=$((total_damaged + damaged))
done
echo "temporary files left: $total_left; files damaged: $total_damaged"
((total_left == 0 && total_damaged == 0))
