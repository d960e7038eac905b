#!/usr/bin/env bash
# zorvane-milter through the milter protocol, driven by miltertest: verdicts equal to
# classify-mail's, forged headers removed, limits, actions, reload during traffic and stop.
# Usage: milter-test.sh ZORVANE_MILTER ZORVANE_CLI ZORVANE_SAMPLES
set -uo pipefail
MILTER=$1 CLI=$2 SAMPLES=$3
HERE=$(cd "$(dirname "$0")" && pwd)
if ! command -v miltertest >/dev/null; then
    echo "SKIPPED: miltertest is not installed (./zorvane.sh test installs it)"
    exit 77
fi
WORK=$(mktemp -d)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    rm -rf "$WORK"
}
trap cleanup EXIT
. "$HERE/fixtures.sh"

check_match() {  # NAME ACTUAL PATTERN (grep -E)
    if printf '%s\n' "$2" | grep -Eq -- "$3"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED %s\n  got:      %s\n  expected: /%s/\n' "$1" "$2" "$3"
    fi
}

# start_milter NAME OPTION...: runs the milter on WORK/NAME.sock; its pid in MILTER_PID.
start_milter() {
    local name=$1
    shift
    "$MILTER" --socket "unix:$WORK/$name.sock" --pid-file "$WORK/$name.pid" "$@" \
        2>"$WORK/$name.log" &
    MILTER_PID=$!
    PIDS+=("$MILTER_PID")
    for _ in $(seq 300); do
        [ -S "$WORK/$name.sock" ] && return 0
        kill -0 "$MILTER_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "zorvane-milter $name did not start:"
    cat "$WORK/$name.log"
    exit 1
}

stop_milter() {  # PID: SIGTERM, and the status it ends with
    kill -TERM "$1"
    wait "$1"
}

# send NAME FILE...: each message through miltertest; one result line per message.
send() {
    local name=$1
    shift
    printf '%s\n' "$@" >"$WORK/$name.list"
    MILTER_SOCKET="unix:$WORK/$name.sock" MILTER_MESSAGES="$WORK/$name.list" \
        miltertest -s "$HERE/send.lua" 2>&1
}
field() { printf '%s\n' "$1" | grep -F "$2	" | head -n 1; }  # the line of a message
value() { printf '%s\n' "$1" | cut -f 3; }                       # its verdict header
flags() { printf '%s\n' "$1" | cut -f 2; }                       # what else the milter asked

make_filter svm+layout "$WORK/f.zvf" || exit 1
SPAM=$(smallest_image "[1-6]")
NORMAL=$(smallest_image zzz_)
M=$WORK/messages
mkdir -p "$M" "$WORK/cli"
make_message "$M/spam.eml" spam "$SPAM"
make_message "$M/normal.eml" normal "$NORMAL"
make_message "$M/noimage.eml" noimage
{ printf '\x89PNG\r\n\x1a\n'; head -c 3000 /dev/urandom; } >"$WORK/damaged.png"
make_message "$M/damaged.eml" damaged "$WORK/damaged.png"
make_message "$M/forged.eml" forged "$SPAM" \
    $'X-Zorvane-Image-Spam: no (forged)\r\nx-zorvane-image-spam-score: 0.0000\r\nX-Zorvane-Image-Spam: no\r\n'
make_message "$M/big.eml" big "$(ls -S "$WORK/samples"/*.jpg | head -n 1)"

# Defaults: the headers of classify-mail, the same verdicts, forged lines removed.
start_milter plain --filter "$WORK/f.zvf" --jobs 2
pid=$MILTER_PID
out=$(send plain "$M"/spam.eml "$M"/normal.eml "$M"/noimage.eml "$M"/damaged.eml "$M"/forged.eml)
for m in spam normal noimage damaged forged; do
    line=$(field "$out" "$M/$m.eml")
    check "$m: the verdict of classify-mail" "$(value "$line")" "$(cli_verdict "$WORK/f.zvf" "$M/$m.eml")"
done
line=$(field "$out" "$M/spam.eml")
check_match "spam is spam" "$(value "$line")" '^yes \(score -?[0-9.]+, 1 of 1 images spam, learner svm\+layout\)$'
score=$(value "$line" | sed -E 's/^yes \(score (-?[0-9.]+),.*/\1/')
check "spam: score line, accepted, nothing removed" "$(flags "$line")" \
    "reply=c deleted=false quarantine=false score=$score"
check_match "normal is no" "$(value "$(field "$out" "$M/normal.eml")")" '^no \(score -?[0-9.]+, 0 of 1 images spam'
line=$(field "$out" "$M/noimage.eml")
check "no image" "$(value "$line")|$(flags "$line")" \
    "no (no images)|reply=c deleted=false quarantine=false score=-"
line=$(field "$out" "$M/damaged.eml")
check_match "damaged image: error, accepted" "$(value "$line")|$(flags "$line")" \
    '^error \(part 2: .*\)\|reply=c deleted=false quarantine=false score=-$'
line=$(field "$out" "$M/forged.eml")
check "forged lines removed, the true verdict added" "$(value "$line")|$(flags "$line")" \
    "$(value "$(field "$out" "$M/spam.eml")")|reply=c deleted=true quarantine=false score=$score"
check "one log line per message" "$(grep -c ' verdict=' "$WORK/plain.log")" 5
check_match "log line" "$(grep 'queue=Q00001 ' "$WORK/plain.log")" \
    "^zorvane-milter: queue=Q00001 message-id=<spam@zorvane.test> verdict=yes score=$score images=1 ms=[0-9.]+ action=accept$"
stop_milter "$pid"
check "SIGTERM stops it with status 0" "$?" 0
check "pid file removed" "$(ls "$WORK/plain.pid" 2>/dev/null)" ""

# Reject spam, tempfail what cannot be judged, but never a message too large to read.
big=$(stat -c %s "$M/big.eml")
start_milter strict --filter "$WORK/f.zvf" --action reject --on-error tempfail \
    --max-message-size $((big / 2))
pid=$MILTER_PID
out=$(send strict "$M"/spam.eml "$M"/normal.eml "$M"/damaged.eml "$M"/big.eml)
check "reject: spam gets a reply code, no header" \
    "$(flags "$(field "$out" "$M/spam.eml")")|$(value "$(field "$out" "$M/spam.eml")")" \
    "reply=y deleted=false quarantine=false score=-|-"
check_match "reject: logged" "$(grep 'message-id=<spam@' "$WORK/strict.log")" ' verdict=yes .* action=reject$' 
check "reject: normal passes with its verdict" "$(value "$(field "$out" "$M/normal.eml")")" \
    "$(cli_verdict "$WORK/f.zvf" "$M/normal.eml")"
check "tempfail: damaged gets a reply code" "$(flags "$(field "$out" "$M/damaged.eml")")" \
    "reply=y deleted=false quarantine=false score=-"
check_match "tempfail: logged" "$(grep 'message-id=<damaged@' "$WORK/strict.log")" \
    ' verdict=error .* action=tempfail reason=error \(part 2: '
check_match "oversize: logged as accepted" "$(grep 'message-id=<big@' "$WORK/strict.log")" \
    ' verdict=error .* action=accept reason=error \(the message is larger than ' 
line=$(field "$out" "$M/big.eml")
check "oversize: not read, error verdict, accepted" "$(value "$line")|$(flags "$line")" \
    "error (the message is larger than $((big / 2)) bytes and is not read)|reply=c deleted=false quarantine=false score=-"
stop_milter "$pid"

start_milter hold --filter "$WORK/f.zvf" --action quarantine
pid=$MILTER_PID
out=$(send hold "$M"/spam.eml "$M"/normal.eml)
check "quarantine: spam held with its headers" "$(flags "$(field "$out" "$M/spam.eml")")" \
    "reply=c deleted=false quarantine=true score=$score"
check "quarantine: normal not held" "$(flags "$(field "$out" "$M/normal.eml")" | grep -o 'quarantine=[a-z]*')" \
    "quarantine=false"
stop_milter "$pid"

# Reload during traffic: a damaged file leaves the filter in use; a good one takes over, and no
# message goes without a verdict.
make_filter trees "$WORK/trees.zvf" || exit 1
cp "$WORK/f.zvf" "$WORK/live.zvf"
start_milter live --filter "$WORK/live.zvf"
pid=$MILTER_PID
printf '%s\n' "$M/spam.eml" "$M/normal.eml" >"$WORK/live.list"
: >"$WORK/live.out"
MILTER_SOCKET="unix:$WORK/live.sock" MILTER_MESSAGES="$WORK/live.list" MILTER_REPEAT=60 MILTER_PAUSE=0.02 \
    miltertest -s "$HERE/send.lua" >"$WORK/live.out" 2>&1 &
client=$!
until [ "$(wc -l <"$WORK/live.out")" -ge 4 ] || ! kill -0 "$client" 2>/dev/null; do sleep 0.05; done
head -c 500 "$WORK/f.zvf" >"$WORK/live.zvf.new" && mv "$WORK/live.zvf.new" "$WORK/live.zvf"
kill -USR1 "$pid"
until grep -q 'stays in use' "$WORK/live.log" || ! kill -0 "$client" 2>/dev/null; do sleep 0.05; done
cp "$WORK/trees.zvf" "$WORK/live.zvf.new" && mv "$WORK/live.zvf.new" "$WORK/live.zvf"
kill -USR1 "$pid"
wait "$client"
check "traffic: every message answered" "$(grep -c 'reply=c' "$WORK/live.out")" 120
check "traffic: no error verdict" "$(grep -c '	error' "$WORK/live.out")" 0
check_match "traffic: the first on the filter it started with" "$(head -n 1 "$WORK/live.out")" 'learner svm\+layout\)$'
check_match "traffic: the last on the new filter" "$(tail -n 1 "$WORK/live.out")" 'learner trees\)$'
check_match "damaged filter logged, old one kept" "$(grep 'cannot use filter file' "$WORK/live.log")" \
    'live\.zvf: .*; the filter read before stays in use$'
check_match "new filter logged" "$(grep -c 'filter of learner trees read from' "$WORK/live.log")" '^[12]$'
# A new time stamp alone reads the file again.
cp "$WORK/f.zvf" "$WORK/live.zvf.new" && mv "$WORK/live.zvf.new" "$WORK/live.zvf"
for _ in $(seq 100); do
    [ "$(grep -c 'filter of learner svm+layout read from' "$WORK/live.log")" -ge 2 ] && break
    sleep 0.1
done
check "a new time stamp reloads without a signal" \
    "$(grep -c 'filter of learner svm+layout read from' "$WORK/live.log")" 2
stop_milter "$pid"
check "stops after reloads with status 0" "$?" 0

# Usage errors and a filter that cannot be read stop it at once.
"$MILTER" --socket "unix:$WORK/x.sock" >/dev/null 2>&1
check "no --filter: usage error" "$?" 2
"$MILTER" --filter "$WORK/nowhere.zvf" --socket "unix:$WORK/x.sock" 2>"$WORK/x.log"
check "missing filter: status 1" "$?|$(grep -c 'cannot use filter file' "$WORK/x.log")" "1|1"

echo "milter: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
