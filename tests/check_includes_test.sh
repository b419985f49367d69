#!/usr/bin/env bash
# scripts/check-includes on small source trees made for each case: the includes it lets pass,
# and the ones it refuses with the file, the line and the include named.
#
#   check_includes_test.sh CHECK_SCRIPT
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECTED_STATUS EXPECTED_TEXT FILE:INCLUDE...
# Each FILE (under src/) gets one line per include; EXPECTED_TEXT must appear in the output
# (empty: the output is not looked at).
run_case() {
    local name=$1 want_status=$2 want_text=$3
    shift 3
    local tree="$work/$name/src" spec file include
    mkdir -p "$tree"
    for spec in "$@"; do
        file=${spec%%:*}
        include=${spec#*:}
        mkdir -p "$tree/$(dirname "$file")"
        echo "#include \"$include\"" >>"$tree/$file"
    done
    local out status
    out=$(bash "$check" "$tree" 2>&1)
    status=$?
    if [[ $status -ne $want_status ]]; then
        echo "FAIL $name: status $status, expected $want_status; output:"$'\n'"$out"
        failures=$((failures + 1))
    elif [[ -n $want_text && $out != *"$want_text"* ]]; then
        echo "FAIL $name: output lacks: $want_text"$'\n'"output:"$'\n'"$out"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

run_case own_folder_and_below 0 "" \
    "kit/list.cpp:kit/list.h" "kit/list.cpp:platform/video.h" "kit/list.cpp:list.h"
run_case two_floors_down 0 "" "app/menu.cpp:platform/fs.h" "help/help.cpp:kit/base.h"
run_case cli_on_the_core 0 "" "cli/app.cpp:link/engine.h" "cli/app.cpp:image/eep.h"
run_case kit_up_to_help 1 'src/kit/history.cpp:2: #include "help/help.h" runs up' \
    "kit/history.cpp:kit/button.h" "kit/history.cpp:help/help.h"
run_case core_to_a_face 1 'src/link/eeprom.cpp:1: #include "kit/dialog.h" runs across' \
    "link/eeprom.cpp:kit/dialog.h"
run_case side_by_side 1 'src/files/file.cpp:1: #include "editors/channel.h" runs across' \
    "files/file.cpp:editors/channel.h"
run_case editors_up_to_app 1 'src/editors/channel.cpp:1: #include "app/startup.h" runs up' \
    "editors/channel.cpp:app/startup.h"
run_case kit_up_to_stdpanel 1 'src/kit/misc.cpp:1: #include "kit/stdpanel/error.h" runs up' \
    "kit/misc.cpp:kit/stdpanel/error.h"
run_case screen_to_cli 1 'src/editors/general.cpp:1: #include "cli/cli.h" runs across' \
    "editors/general.cpp:cli/cli.h"
run_case relative_path 1 'src/kit/misc.cpp:1: #include "../help/help.h": name the header' \
    "kit/misc.cpp:../help/help.h"
run_case unknown_target 1 'src/kit/misc.cpp:1: #include "gadgets/x.h" gadgets is no folder' \
    "kit/misc.cpp:gadgets/x.h"
run_case folder_without_floor 1 'src/gadgets/ has no floor' "gadgets/x.cpp:platform/fs.h"
run_case every_violation_reported 1 'src/image/eep.cpp:2: #include "kit/base.h" runs across' \
    "image/eep.cpp:platform/fs.h" "image/eep.cpp:kit/base.h"
run_case one_way_inside_a_folder 0 "" \
    "kit/list.cpp:kit/list.h" "kit/list.h:kit/base.h" "kit/base.cpp:base.h"
run_case circle_of_two_files 1 \
    'src/kit/list.cpp includes kit/xlist, and src/kit/xlist.h includes kit/list: a circle' \
    "kit/list.cpp:kit/list.h" "kit/list.cpp:kit/xlist.h" "kit/xlist.h:list.h"
run_case circle_kept_with_its_reason 0 "" \
    "kit/misc.cpp:kit/window.h" "kit/window.cpp:kit/misc.h"
run_case kept_circle_gone_is_named 0 'kit/misc and kit/window no longer include each other' \
    "kit/misc.cpp:kit/window.h" "kit/window.cpp:kit/base.h"

if [[ $failures -ne 0 ]]; then
    echo "$failures case(s) failed"
    exit 1
fi
