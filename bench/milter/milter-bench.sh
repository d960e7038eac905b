#!/usr/bin/env bash
# Throughput of zorvane-milter, on a Release build (run as root for the Postfix part):
#   bench/milter/milter-bench.sh BUILD_DIR [MESSAGES [CONNECTIONS]]
# 1. Through the milter protocol: MESSAGES (default 10000) messages with one 800 x 600 JPEG,
#    sent by CONNECTIONS (default 4) miltertest clients at once over the Unix socket, to a
#    milter with an svm+layout filter; messages per second, the milter's time per message from
#    end of message to verdict (median and 95th percentile, from its log) and its RSS after 1,000
#    messages and at the end.
# 2. Through a private Postfix on 127.0.0.1: 1,000 messages over 4 SMTP sessions, with and
#    without the milter; every message must be delivered once.
# 3. The start of zorvane-cli --version and zorvane-milter --version (median of 50).
set -euo pipefail
BUILD=$(cd "$1" && pwd)
MESSAGES=${2:-10000}
CONNECTIONS=${3:-4}
HERE=$(cd "$(dirname "$0")" && pwd)
TESTS=$HERE/../../tests/milter
MILTER=$BUILD/milter/zorvane-milter CLI=$BUILD/cli/zorvane-cli SAMPLES=$BUILD/samplegen/zorvane-samples
WORK=$(mktemp -d)
chmod 755 "$WORK"
MILTER_PID=
cleanup() {
    set +e
    [ -f "$WORK/postfix/etc/main.cf" ] && postfix -c "$WORK/postfix/etc" stop >/dev/null 2>&1
    [ -n "$MILTER_PID" ] && kill -TERM "$MILTER_PID" 2>/dev/null
    rm -rf "$WORK"
    return 0
}
trap cleanup EXIT
. "$TESTS/fixtures.sh"

echo "filter: svm+layout on 200 generated images"
"$SAMPLES" "$WORK/samples" --count 200 --seed 5 >/dev/null
"$CLI" --workdir "$WORK/train" --learner svm+layout "$WORK/samples/samples.zvn" split=all extract \
    train "export-filter=$WORK/f.zvf" >/dev/null
"$BUILD/bench/milter/bench_milter_message" "$(ls "$WORK/samples"/1*.jpg | head -n 1)" "$WORK/one.eml"
chmod -R a+rX "$WORK"

start_milter() {  # SOCKET_DIR: as the postfix user when there is one, else as we are
    local run=()
    if [ "$(id -u)" -eq 0 ] && id postfix >/dev/null 2>&1; then
        chown postfix "$1"
        run=(setpriv --reuid=postfix --regid=postfix --clear-groups)
    fi
    "${run[@]}" "$MILTER" --filter "$WORK/f.zvf" --socket "unix:$1/milter.sock" 2>"$1/milter.log" &
    MILTER_PID=$!
    for _ in $(seq 100); do [ -S "$1/milter.sock" ] && return; sleep 0.1; done
    echo "the milter did not start"; cat "$1/milter.log"; exit 1
}
rss_mb() { awk '/VmRSS/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }
median_ms() {  # LOG [PERCENTILE]
    grep -o ' ms=[0-9.]*' "$1" | cut -d= -f2 | sort -n |
        awk -v p="${2:-50}" '{ v[NR] = $1 } END { i = int(NR * p / 100); if (i < 1) i = 1; print v[i] }'
}

echo "1. through the milter protocol: $MESSAGES messages over $CONNECTIONS connections"
mkdir -p "$WORK/m"
start_milter "$WORK/m"
echo "$WORK/one.eml" >"$WORK/list"
per=$((MESSAGES / CONNECTIONS))
rss_start=$(rss_mb "$MILTER_PID")
start=$(date +%s.%N)
for c in $(seq "$CONNECTIONS"); do
    MILTER_SOCKET="unix:$WORK/m/milter.sock" MILTER_MESSAGES="$WORK/list" MILTER_REPEAT=$per \
        miltertest -s "$TESTS/send.lua" >"$WORK/m/client-$c.out" 2>&1 &
done
rss_1000=
while [ "$(jobs -rp | wc -l)" -gt 1 ]; do  # the milter is one of the jobs
    if [ -z "$rss_1000" ] && [ "$(grep -c ' verdict=' "$WORK/m/milter.log")" -ge 1000 ]; then
        rss_1000=$(rss_mb "$MILTER_PID")
    fi
    sleep 0.2
done
end=$(date +%s.%N)
rss_end=$(rss_mb "$MILTER_PID")
answered=$(cat "$WORK"/m/client-*.out | grep -c 'reply=c')
verdicts=$(grep -c ' verdict=yes\| verdict=no' "$WORK/m/milter.log")
printf '| messages answered | %d of %d (%d with a yes/no verdict) |\n' "$answered" "$((per * CONNECTIONS))" "$verdicts"
printf '| messages per second | %s |\n' "$(awk -v n=$((per * CONNECTIONS)) -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", n / (e - s) }')"
printf '| milter time per message, median / 95th percentile | %s / %s ms |\n' \
    "$(median_ms "$WORK/m/milter.log")" "$(median_ms "$WORK/m/milter.log" 95)"
printf '| RSS at start / after 1,000 / after %d messages | %s / %s / %s MB |\n' \
    "$((per * CONNECTIONS))" "$rss_start" "$rss_1000" "$rss_end"
kill -TERM "$MILTER_PID"; wait "$MILTER_PID" || true
MILTER_PID=

echo "2. through Postfix: 1000 messages over 4 SMTP sessions"
if [ "$(id -u)" -ne 0 ] || ! command -v postfix >/dev/null; then
    echo "skipped: needs root and postfix"
else
    P=$WORK/postfix
    for with in no yes; do
        postfix -c "$P/etc" stop >/dev/null 2>&1 || true
        rm -rf "$P"
        mkdir -p "$WORK/run"
        port=$((20000 + RANDOM % 30000))
        socket=
        if [ "$with" = yes ]; then
            start_milter "$WORK/run"
            socket=$WORK/run/milter.sock
        fi
        postfix_config "$port" "$socket"
        chown postfix "$P/data"; chown -R nobody "$P/mail"
        postfix -c "$P/etc" set-permissions >/dev/null 2>&1
        postfix -c "$P/etc" start >/dev/null 2>&1
        for _ in $(seq 100); do ss -Hltn "sport = :$port" | grep -q . && break; sleep 0.1; done
        seconds=$(python3 "$HERE/smtp-load.py" "$port" "$WORK/one.eml" 1000 4)
        for _ in $(seq 600); do
            [ "$(ls "$P/mail/inbox/new" 2>/dev/null | wc -l)" -ge 1000 ] && break; sleep 0.1
        done
        delivered=$(ls "$P/mail/inbox/new" | wc -l)
        ids=$(cat "$P"/mail/inbox/new/* | grep -c '^Message-ID: <bench-')
        unique=$(cat "$P"/mail/inbox/new/* | grep '^Message-ID: <bench-' | sort -u | wc -l)
        withverdict=$(cat "$P"/mail/inbox/new/* | grep -c '^X-Zorvane-Image-Spam: \(yes\|no\) ' || true)
        printf '| Postfix, milter %s | %.0f messages/s accepted (%s s); %d delivered, %d distinct, %d with a verdict |\n' \
            "$with" "$(awk -v s="$seconds" 'BEGIN { print 1000 / s }')" "$seconds" "$delivered" "$unique" "$withverdict"
        if [ "$with" = yes ]; then kill -TERM "$MILTER_PID"; wait "$MILTER_PID" || true; MILTER_PID=; fi
    done
    postfix -c "$P/etc" stop >/dev/null 2>&1 || true
fi

echo "3. start of the programs (median of 50)"
for program in "$CLI" "$MILTER"; do
    times=()
    for _ in $(seq 50); do
        s=$(date +%s%N); "$program" --version >/dev/null; e=$(date +%s%N)
        times+=($(((e - s) / 100000)))
    done
    m=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 25p)
    printf '| %s --version | %d.%d ms |\n' "$(basename "$program")" $((m / 10)) $((m % 10))
done
