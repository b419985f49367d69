#!/usr/bin/env bash
# scripts/run, scripts/test, scripts/package and scripts/fuzz build with CMAKE_BUILD_PARALLEL_LEVEL
# jobs when it is set and with every processor otherwise, scripts/test runs its tests with
# CTEST_PARALLEL_LEVEL (else as many as it builds with), and a value that is no number of jobs
# is refused before anything is built. The scripts run in a copy of scripts/ with cmake, ctest,
# cpack and dpkg-query standing in, which note how they were called.
#   tests/build_jobs_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root" "$work/bin"
cp -r "$source_dir/scripts" "$work/root/"
calls="$work/calls"
for tool in cmake ctest cpack; do
    cat >"$work/bin/$tool" <<TOOL
#!/usr/bin/env bash
echo "$tool \$*" >>"$calls"
# A build leaves the programs behind that scripts/run and scripts/fuzz start.
if [ "\${1:-}" = --build ]; then
    mkdir -p "\$2/tests/fuzz"
    for program in "\$2/rq417" "\$2/tests/fuzz/fuzz_demo"; do
        printf '#!/bin/sh\nexit 0\n' >"\$program"
        chmod +x "\$program"
    done
fi
TOOL
done
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\necho 7\n' >"$work/bin/nproc"
chmod +x "$work/bin/"*
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs a script (with its arguments) in the environment given: its status, and the -j of its
# builds and of its test runs.
run_script() {
    local script=$1 arguments=$2; shift 2
    rm -f "$calls"
    status=0
    # shellcheck disable=SC2086
    (cd "$work/root" && env "$@" PATH="$work/bin:$PATH" "scripts/$script" $arguments >"$work/out" 2>&1) ||
        status=$?
    builds=$(grep '^cmake --build' "$calls" 2>/dev/null | grep -o ' -j[^ ]*' | sort -u | tr -d ' ' | tr '\n' ' ' || true)
    tests=$(grep '^ctest' "$calls" 2>/dev/null | grep -o ' -j[^ ]*' | sort -u | tr -d ' ' | tr '\n' ' ' || true)
    builds=${builds% }
    tests=${tests% }
}

# script, its arguments, the environment, the builds' -j, the test runs' -j ("" for none)
while IFS='|' read -r script arguments environment want_builds want_tests; do
    # shellcheck disable=SC2086
    run_script "$script" "$arguments" -u CMAKE_BUILD_PARALLEL_LEVEL -u CTEST_PARALLEL_LEVEL $environment
    what="$script with ${environment:-nothing set}"
    [ "$status" -eq 0 ] || fail "$what: status $status: $(cat "$work/out")"
    [ "$builds" = "$want_builds" ] || fail "$what: builds with '$builds', not '$want_builds'"
    [ "$tests" = "$want_tests" ] || fail "$what: tests with '$tests', not '$want_tests'"
done <<'CASES'
test|||-j7|-j7
test||CMAKE_BUILD_PARALLEL_LEVEL=3|-j3|-j3
test||CMAKE_BUILD_PARALLEL_LEVEL=1|-j1|-j1
test||CMAKE_BUILD_PARALLEL_LEVEL=3 CTEST_PARALLEL_LEVEL=2|-j3|-j2
test||CTEST_PARALLEL_LEVEL=2|-j7|-j2
test||CMAKE_BUILD_PARALLEL_LEVEL=|-j7|-j7
run|||-j7|
run|--mono|CMAKE_BUILD_PARALLEL_LEVEL=2|-j2|
package|||-j6|
package||CMAKE_BUILD_PARALLEL_LEVEL=12|-j12|
fuzz|demo 1||-j7|
fuzz|demo 1|CMAKE_BUILD_PARALLEL_LEVEL=4|-j4|
CASES

# What is no number of jobs is refused, named, before any build.
for value in 0 -2 x 2x 1.5 " 3" 03; do
    for script in test run; do
        run_script "$script" "" CMAKE_BUILD_PARALLEL_LEVEL="$value"
        [ "$status" -ne 0 ] || fail "$script accepted CMAKE_BUILD_PARALLEL_LEVEL='$value'"
        grep -qF "CMAKE_BUILD_PARALLEL_LEVEL=$value is not a number of jobs" "$work/out" ||
            fail "$script, CMAKE_BUILD_PARALLEL_LEVEL='$value': $(cat "$work/out")"
        [ ! -s "$calls" ] || fail "$script built with CMAKE_BUILD_PARALLEL_LEVEL='$value'"
    done
done
run_script test "" -u CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL=none
[ "$status" -ne 0 ] && grep -qF "CTEST_PARALLEL_LEVEL=none is not a number" "$work/out" ||
    fail "scripts/test accepted CTEST_PARALLEL_LEVEL=none: $(cat "$work/out")"

[ "$failures" -eq 0 ] || exit 1
echo "build job checks passed"
