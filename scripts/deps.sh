# Build dependencies: checked, and installed with apt-get when we are root.
# Sourced by scripts/run and scripts/test.
rq417_packages="g++ cmake make libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux libcli11-dev nlohmann-json3-dev clang libclang-rt-14-dev clang-format git dpkg-dev lintian"

rq417_missing_packages() {
    local missing="" p
    for p in $rq417_packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    echo "$missing"
}

rq417_ensure_deps() {
    local missing
    if ! command -v dpkg-query >/dev/null 2>&1; then
        return 0 # not a Debian system: trust the tools on the PATH
    fi
    missing=$(rq417_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "Installing build dependencies:$missing" >&2
        DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2 &&
            DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >&2 && return 0
        echo "apt-get could not install:$missing" >&2
        return 1
    fi
    echo "Missing build dependencies. Install them with:" >&2
    echo "  sudo apt-get install$missing" >&2
    return 1
}
