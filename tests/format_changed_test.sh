#!/usr/bin/env bash
# scripts/format-changed in a small repository of its own: it formats the lines a change made and
# leaves the others as they were, --check fails while a changed line is unformatted, and the
# commit to count from can be given.
#
#   format_changed_test.sh SOURCE_DIR
set -uo pipefail
root=$1
if ! command -v git >/dev/null 2>&1 ||
    { ! command -v git-clang-format >/dev/null 2>&1 && ! command -v git-clang-format-14 >/dev/null 2>&1; }; then
    echo "skipped: git and git-clang-format are needed (scripts/deps.sh installs them)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

repo=$work/repo
mkdir -p "$repo/scripts" "$repo/src"
cp "$root/.clang-format" "$repo/"
cp "$root/scripts/format-changed" "$repo/scripts/"
git() { command git -C "$repo" -c user.name=test -c user.email=test@example.invalid "$@"; }
git init -q
# A line the house style would change, committed as it is: a later change must not touch it.
printf 'int  kept( ) {return 1;}\n' >"$repo/src/a.cpp"
git add -A
git commit -qm base

printf 'int  added( ) {return 2;}\n' >>"$repo/src/a.cpp"
if "$repo/scripts/format-changed" --check >"$work/out" 2>&1; then
    fail "--check passed an unformatted change"
fi
grep -q 'added' "$work/out" || fail "--check does not show the change: $(cat "$work/out")"
cmp -s <(printf 'int  kept( ) {return 1;}\nint  added( ) {return 2;}\n') "$repo/src/a.cpp" ||
    fail "--check changed the file"

"$repo/scripts/format-changed" >/dev/null 2>&1 || fail "formatting failed"
want=$'int  kept( ) {return 1;}\nint added()\n{\n    return 2;\n}'
[[ $(cat "$repo/src/a.cpp") == "$want" ]] || fail "formatted: $(cat "$repo/src/a.cpp")"
"$repo/scripts/format-changed" --check >/dev/null 2>&1 || fail "--check after formatting"

# Counted from an older commit: the lines committed since then are formatted too.
git commit -qam formatted
printf 'int  later( ) {return 3;}\n' >>"$repo/src/a.cpp"
git commit -qam later
"$repo/scripts/format-changed" --check >/dev/null 2>&1 || fail "--check with nothing uncommitted"
if "$repo/scripts/format-changed" --check HEAD~2 >/dev/null 2>&1; then
    fail "--check HEAD~2 passed a committed unformatted line"
fi
if "$repo/scripts/format-changed" --check no-such-commit >/dev/null 2>&1; then
    fail "an unknown commit was taken"
fi

if [[ $failures -ne 0 ]]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "ok"
