#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for Zorvane, builds it, and runs either the demo or the tests.
#   ./zorvane.sh demo [FOLDER]   build, then train and test the classifier on FOLDER
#                                (default: a generated folder of spam-like and normal-like images)
#   ./zorvane.sh test            build with sanitizers, then run the whole test suite
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config libopencv-dev libgif-dev qtbase5-dev
          libgtest-dev googletest libbenchmark-dev)

install_deps() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {  # build DIR [cmake args...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

case "${1:-}" in
    demo)
        install_deps
        cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVANE_BUILD_TESTS=OFF >/dev/null
        cmake --build build-release -j "$(nproc)" --target zorvane-cli zorvane-synth
        folder=${2:-}
        if [ -z "$folder" ]; then
            folder=build-release/demo-samples
            [ -d "$folder" ] || build-release/bench/makesamples/zorvane-synth "$folder" 300
        fi
        build-release/cli/zorvane-cli "$folder" split extract train test
        ;;
    test)
        install_deps
        build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVANE_SANITIZE=ON -DZORVANE_BUILD_BENCH=OFF
        cd build-test
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
        ;;
    *)
        sed -n '2,5p' "$0"
        exit 2
        ;;
esac
