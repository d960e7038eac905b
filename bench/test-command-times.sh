#!/usr/bin/env bash
# Where the test command's time goes, on a fresh clone of this repository: configure, build,
# each test program, in all; then a second run after a one-line change in classifier/.
#   bench/test-command-times.sh [--cold]
# --cold keeps the compiler cache out (CCACHE_DISABLE), as on a machine that never built it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ "${1:-}" = --cold ] && export CCACHE_DISABLE=1

git clone -q "$here" "$work/zorvane"
cd "$work/zorvane"
now() { date +%s.%N; }
lap() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }

t0=$(now)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVANE_SANITIZE=ON \
    -DZORVANE_BUILD_BENCH=OFF >/dev/null
t1=$(now)
cmake --build build-test -j "$(nproc)" >"$work/build.log"
t2=$(now)
(cd build-test && ctest -j "$(nproc)" >"$work/ctest.log" 2>&1) || { tail -40 "$work/ctest.log"; exit 1; }
t3=$(now)

echo "| phase | seconds |"
echo "|---|---|"
echo "| configure | $(lap "$t0" "$t1") |"
echo "| build | $(lap "$t1" "$t2") |"
echo "| tests (ctest -j$(nproc)) | $(lap "$t2" "$t3") |"
echo "| whole | $(lap "$t0" "$t3") |"
echo
echo "Test time by program (seconds, shards added up):"
sed -nE 's/.*Test +#[0-9]+: ([A-Za-z_]+)(\.[0-9]+)? .*Passed +([0-9.]+) sec/\1 \3/p' "$work/ctest.log" |
    awk '{ t[$1] += $2 } END { for (p in t) printf "  %-28s %6.1f\n", p, t[p] }' | sort -k2 -rn
grep -E 'tests passed|tests failed' "$work/ctest.log"
echo
echo "Slowest compile steps (seconds):"
awk 'NR > 1 { printf "  %6.1f %s\n", ($2 - $1) / 1000, $4 }' build-test/.ninja_log | sort -rn | head -12

# A second run after a one-line change in classifier/.
echo "// touched" >>classifier/LearnerFolds.cpp
t4=$(now)
cmake --build build-test -j "$(nproc)" >/dev/null
t5=$(now)
(cd build-test && ctest -j "$(nproc)" >/dev/null 2>&1)
t6=$(now)
echo
echo "Second run after a one-line change: build $(lap "$t4" "$t5") s, tests $(lap "$t5" "$t6") s"
