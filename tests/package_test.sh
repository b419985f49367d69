#!/usr/bin/env bash
# Builds the Debian package as scripts/package does and checks what is in it: the program
# stripped and hardened, the manual page and the changelog compressed, the bash completion (the
# program's own), the copyright file, one maintainer; and lintian finds no error or warning
# when it is installed.
#   tests/package_test.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$1/package-test"
rm -rf "$dir"
"$root/scripts/package" "$dir" >"$1/package-test.log" 2>&1 || {
    cat "$1/package-test.log"
    echo "FAIL: scripts/package failed"
    exit 1
}
version=$(sed -n 's/^project(rq417 VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb=$(ls "$dir"/rq417_"$version"_*.deb)
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

listing=$(dpkg-deb -c "$deb")
for path in usr/bin/rq417 usr/share/man/man1/rq417.1.gz usr/share/bash-completion/completions/rq417 \
    usr/share/doc/rq417/copyright usr/share/doc/rq417/changelog.gz usr/share/rq417/RQ417.HLP \
    usr/share/rq417/TARN.HLP usr/share/rq417/HELP.GLB; do
    grep -q " \./$path\$" <<<"$listing" || fail "$path is not in the package"
done
grep -q " \./usr/share/man/man1/rq417.1\$" <<<"$listing" && fail "an uncompressed manual page"

x="$dir/contents"
mkdir -p "$x"
dpkg-deb -x "$deb" "$x"
program="$x/usr/bin/rq417"
sections=$(readelf -S -W "$program")
grep -q '\.symtab' <<<"$sections" && fail "the program is not stripped (.symtab)"
grep -q '\.debug_' <<<"$sections" && fail "the program holds debug information"
dynamic=$(readelf -d -W "$program")
grep -q 'BIND_NOW' <<<"$dynamic" || fail "the program is not linked with -z now"
grep -q 'PIE' <<<"$dynamic" || fail "the program is not a position-independent executable"
readelf -l -W "$program" | grep -q GNU_RELRO || fail "the program has no RELRO segment"
symbols=$(nm -D "$program")
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
grep -q '_chk@' <<<"$symbols" || fail "no fortified functions"

gzip -dc "$x/usr/share/man/man1/rq417.1.gz" | cmp -s - "$root/man/rq417.1" ||
    fail "the compressed manual page is not man/rq417.1"
changelog=$(gzip -dc "$x/usr/share/doc/rq417/changelog.gz")
head -1 <<<"$changelog" | grep -q "^rq417 ($version) " || fail "changelog: $(head -1 <<<"$changelog")"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
grep -qF -- " -- $maintainer  " <<<"$changelog" || fail "the changelog is not signed by $maintainer"
"$program" bash-completion | cmp -s - "$x/usr/share/bash-completion/completions/rq417" ||
    fail "the installed completion is not the program's own"
grep -q '^Files: \*' "$x/usr/share/doc/rq417/copyright" || fail "copyright file has no Files: *"
[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 2 ] || fail "no extended description"

if command -v lintian >/dev/null 2>&1; then
    report=$(lintian "$deb" 2>/dev/null || true)
    echo "$report"
    grep -qE '^[EW]: ' <<<"$report" && fail "lintian reports errors or warnings"
else
    echo "lintian is not installed: its check is skipped"
fi

echo "package: $deb, $(stat -c %s "$deb") bytes, installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
[ "$failures" -eq 0 ] || exit 1
echo "package checks passed"
