# How many jobs a build (or a test run) takes: the number in the variable NAME when it is set,
# as cmake --build reads CMAKE_BUILD_PARALLEL_LEVEL and ctest CTEST_PARALLEL_LEVEL, else DEFAULT
# (every processor when none is given). Sourced by the scripts that build.
#   jobs=$(rq417_jobs CMAKE_BUILD_PARALLEL_LEVEL)
rq417_jobs() {
    local name=$1 default=${2:-}
    local value=${!name:-}
    if [ -z "$value" ]; then
        if [ -n "$default" ]; then echo "$default"; else nproc; fi
        return 0
    fi
    case $value in
    *[!0-9]* | 0*)
        echo "$(basename "$0"): $name=$value is not a number of jobs (give 1 or more)" >&2
        return 1 ;;
    esac
    echo "$value"
}
