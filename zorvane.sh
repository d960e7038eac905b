#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for Zorvane, builds it, and shows it at work.
#   ./zorvane.sh                 install, build, generate the demo sample set once, and open the
#                                workbench on it (without a display: cross-validate it instead)
#   ./zorvane.sh demo [FOLDER]   the same; with FOLDER, train and test on that folder instead
#   ./zorvane.sh test            build with sanitizers, then run the whole test suite
#   ./zorvane.sh deb             build the Debian package zorvane_*.deb in build-release/
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config libopencv-dev libgif-dev qtbase5-dev
          libqt5charts5-dev libgtest-dev googletest libbenchmark-dev
          fonts-dejavu-core fonts-liberation2 fonts-freefont-ttf mate-backgrounds)

RELEASE=build-release
DEMO_DIR=$RELEASE/zorvane-demo
DEMO_DOC=$DEMO_DIR/zorvane-demo.zvn
DEMO_COUNT=600

install_deps() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=900 \
        --no-install-recommends "${missing[@]}"
}

build() {  # build DIR [cmake args...]
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
}

has_window() { [ -f shell/main.cpp ]; }

build_release() {
    local targets=(zorvane-cli zorvane-samples)
    has_window && targets+=(zorvane)
    cmake -S . -B "$RELEASE" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORVANE_BUILD_TESTS=OFF \
        -DZORVANE_BUILD_BENCH=OFF >/dev/null
    cmake --build "$RELEASE" -j "$(nproc)" --target "${targets[@]}"
}

# The demo set is generated once; its document is written last, so it marks a finished set.
make_demo_set() {
    [ -f "$DEMO_DOC" ] && return
    rm -rf "$DEMO_DIR"
    "$RELEASE"/samplegen/zorvane-samples "$DEMO_DIR" --count "$DEMO_COUNT"
}

run_demo() {
    install_deps
    build_release
    make_demo_set
    if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && has_window; then
        echo "Opening the workbench on $DEMO_DOC: choose Load Sample Set to begin."
        exec "$RELEASE"/shell/zorvane "$DEMO_DOC"
    fi
    echo "No display: 5-fold cross-validation of the demo set $DEMO_DOC"
    "$RELEASE"/cli/zorvane-cli --workdir "$DEMO_DIR/work" "$DEMO_DOC" crossval
}

case "${1:-}" in
    "")
        run_demo
        ;;
    demo)
        if [ -z "${2:-}" ]; then
            run_demo
        else
            install_deps
            build_release
            "$RELEASE"/cli/zorvane-cli "$2" split extract train test
        fi
        ;;
    test)
        install_deps
        build build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVANE_SANITIZE=ON -DZORVANE_BUILD_BENCH=OFF
        cd build-test
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
        ;;
    deb)
        install_deps
        build "$RELEASE" -DCMAKE_BUILD_TYPE=Release -DZORVANE_BUILD_TESTS=OFF -DZORVANE_BUILD_BENCH=OFF
        (cd "$RELEASE" && cpack -G DEB)
        ;;
    *)
        sed -n '2,7p' "$0"
        exit 2
        ;;
esac
