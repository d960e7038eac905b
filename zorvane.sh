#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for Zorvane, builds it, and shows it at work.
#   ./zorvane.sh                 install, build, generate the demo sample set once, and open the
#                                workbench on it (without a display: cross-validate it instead)
#   ./zorvane.sh demo [FOLDER]   the same; with FOLDER, train and test on that folder instead
#   ./zorvane.sh test            build with sanitizers, then run the whole test suite
#   ./zorvane.sh deb             build the Debian package zorvane_*.deb in build-release/
#   ./zorvane.sh fuzz [SECONDS]  build the fuzz targets with clang and run each (default 60 s)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config libopencv-dev libopencv-contrib-dev libgif-dev libjpeg-dev qtbase5-dev
          libqt5charts5-dev libqt5svg5 libx11-dev libgtest-dev googletest libbenchmark-dev clang libclang-rt-14-dev
          libtesseract-dev libleptonica-dev tesseract-ocr-eng zlib1g-dev libgmime-3.0-dev ccache mold
          libmilter-dev miltertest postfix swaks
          fonts-dejavu-core fonts-liberation2 fonts-freefont-ttf fonts-urw-base35 fonts-dejavu-extra
          plasma-workspace-wallpapers lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 ukui-wallpapers
          gnome-backgrounds mate-backgrounds lxqt-themes xfdesktop4-data lxde-common sway-backgrounds)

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
    # Postfix for the milter's test only: no system configuration, so no system mail server starts.
    if printf '%s\n' "${missing[@]}" | grep -qx postfix; then
        echo "postfix postfix/main_mailer_type select No configuration" | $sudo debconf-set-selections
    fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=900 \
        --no-install-recommends "${missing[@]}"
}

build() {  # build DIR [cmake args...] [--target TARGET...]
    local dir=$1
    shift
    local args=() targets=()
    while [ $# -gt 0 ]; do
        if [ "$1" = --target ]; then
            shift
            targets=("$@")
            break
        fi
        args+=("$1")
        shift
    done
    cmake -S . -B "$dir" -G Ninja "${args[@]}" >/dev/null
    cmake --build "$dir" -j "$(nproc)" ${targets[@]:+--target "${targets[@]}"}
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
        # Each test program runs in shards, in random order and twice over (tests/CMakeLists.txt).
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
        ;;
    deb)
        install_deps
        build "$RELEASE" -DCMAKE_BUILD_TYPE=Release -DZORVANE_BUILD_TESTS=OFF -DZORVANE_BUILD_BENCH=OFF
        (cd "$RELEASE" && cpack -G DEB)
        ;;
    fuzz)
        install_deps
        seconds=${2:-60}
        build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DZORVANE_FUZZ=ON -DZORVANE_BUILD_TESTS=OFF -DZORVANE_BUILD_BENCH=OFF \
            --target zv_fuzz_document zv_fuzz_image zv_fuzz_mail zv_fuzz_filter zv_fuzz_categories
        for target in document image mail filter categories; do
            # New inputs go to a scratch corpus; the committed seeds are only read.
            corpus=build-fuzz/corpus-$target
            mkdir -p "$corpus"
            echo "fuzzing the $target reader for $seconds s"
            if ! LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
                build-fuzz/fuzz/zv_fuzz_$target -max_total_time="$seconds" -timeout=10 \
                    -rss_limit_mb=2048 -artifact_prefix=build-fuzz/ "$corpus" "fuzz/corpus/$target" \
                    >build-fuzz/fuzz-$target.log 2>&1; then
                tail -n 60 build-fuzz/fuzz-$target.log
                echo "fuzzing the $target reader found a fault (input saved in build-fuzz/)"
                exit 1
            fi
            grep -E '^Done [0-9]+ runs' build-fuzz/fuzz-$target.log
        done
        ;;
    *)
        sed -n '2,8p' "$0"
        exit 2
        ;;
esac
