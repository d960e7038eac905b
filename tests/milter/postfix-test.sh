#!/usr/bin/env bash
# zorvane-milter behind a real Postfix: a private instance from its own configuration folder,
# listening on 127.0.0.1 only, delivers to a Maildir under a temporary folder. Every message
# must arrive once, as sent plus our header lines, with the verdict classify-mail gives it.
# Skipped (status 77) without root or without postfix; installs nothing.
# Usage: postfix-test.sh ZORVANE_MILTER ZORVANE_CLI ZORVANE_SAMPLES
set -uo pipefail
MILTER=$1 CLI=$2 SAMPLES=$3
HERE=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: the Postfix test needs root (Postfix drops to its own user); running as $(id -un)"
    exit 77
fi
for tool in postfix swaks; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIPPED: $tool is not installed (./zorvane.sh test installs it)"
        exit 77
    fi
done

WORK=$(mktemp -d)
chmod 755 "$WORK"
P=$WORK/postfix
MILTER_PID=
cleanup() {
    postfix -c "$P/etc" stop >/dev/null 2>&1
    [ -n "$MILTER_PID" ] && kill -TERM "$MILTER_PID" 2>/dev/null && wait "$MILTER_PID"
    rm -rf "$WORK"
}
trap cleanup EXIT
. "$HERE/fixtures.sh"


free_port() {
    local port
    for _ in $(seq 50); do
        port=$((20000 + RANDOM % 30000))
        ss -Hltn "sport = :$port" | grep -q . || { echo "$port"; return; }
    done
    return 1
}

# start_postfix PORT MILTER_SOCKET|"": a private Postfix with or without the milter.
start_postfix() {
    postfix_config "$1" "$2"
    chown postfix "$P/data"
    chown -R nobody "$P/mail"
    postfix -c "$P/etc" set-permissions >/dev/null 2>&1
    postfix -c "$P/etc" start >/dev/null 2>&1 || { echo "postfix did not start"; cat "$P/maillog"; return 1; }
    for _ in $(seq 100); do
        ss -Hltn "sport = :$1" | grep -q . && return 0
        sleep 0.1
    done
    echo "postfix does not listen on $1"
    return 1
}

# The message as delivered, less what Postfix and we add: it must be the message as sent.
strip_added() {
    awk 'BEGIN { head = 1 }
         head && /^$/ { head = 0 }
         head && /^[ \t]/ { if (skip) next }
         head && /^[^ \t]/ { skip = ($0 ~ /^(Return-Path|Delivered-To|X-Original-To|Received|X-Zorvane-Image-Spam[^:]*):/) }
         head && skip { next }
         { print }' "$1"
}

make_filter svm+layout "$WORK/f.zvf" || exit 1
M=$WORK/messages
mkdir -p "$M" "$WORK/cli"
make_message "$M/spam.eml" spam "$(smallest_image "[1-6]")"
make_message "$M/normal.eml" normal "$(smallest_image zzz_)"
make_message "$M/noimage.eml" noimage
make_message "$M/forged.eml" forged "$(smallest_image "[1-6]")" $'X-Zorvane-Image-Spam: no (forged)\r\n'
chmod -R a+rX "$WORK"

# The milter as the mail server's user, not as root, on a socket Postfix's smtpd reaches.
mkdir -p "$WORK/run"
chown postfix "$WORK/run"
setpriv --reuid=postfix --regid=postfix --clear-groups \
    "$MILTER" --filter "$WORK/f.zvf" --socket "unix:$WORK/run/milter.sock" 2>"$WORK/milter.log" &
MILTER_PID=$!
for _ in $(seq 300); do [ -S "$WORK/run/milter.sock" ] && break; sleep 0.1; done
port=$(free_port) || { echo "no free port"; exit 1; }
start_postfix "$port" "$WORK/run/milter.sock" || exit 1

names=(spam normal noimage forged)
for m in "${names[@]}"; do
    # swaks ends the data with a line break of its own.
    head -c -2 "$M/$m.eml" >"$M/$m.data"
    swaks --silent 2 --server "127.0.0.1:$port" --from a@example.org --to b@example.net \
        --data "@$M/$m.data" >"$WORK/swaks-$m.log" 2>&1 || { echo "swaks $m failed:"; cat "$WORK/swaks-$m.log"; }
done
inbox=$P/mail/inbox/new
for _ in $(seq 300); do
    [ "$(ls "$inbox" 2>/dev/null | wc -l)" -ge ${#names[@]} ] && break
    sleep 0.1
done
sleep 1  # a second copy would come now
check "every message delivered once" "$(ls "$inbox" | wc -l)" ${#names[@]}
for m in "${names[@]}"; do
    file=$(grep -l "^Message-ID: <$m@zorvane.test>" "$inbox"/* | head -n 1)
    if [ -z "$file" ]; then
        check "$m delivered" "none" "one"
        continue
    fi
    expected=$(cli_verdict "$WORK/f.zvf" "$M/$m.eml")
    check "$m: the verdict of classify-mail" "$(grep -m1 '^X-Zorvane-Image-Spam: ' "$file" | cut -c23-)" "$expected"
    check "$m: one verdict line" "$(grep -ci '^X-Zorvane-Image-Spam:' "$file")" 1
    tr -d '\r' <"$M/$m.eml" | grep -v '^X-Zorvane-Image-Spam: no (forged)$' >"$WORK/$m.sent"
    strip_added "$file" >"$WORK/$m.got"
    check "$m: as sent plus the headers" "$(diff "$WORK/$m.sent" "$WORK/$m.got" | head -n 20)" ""
done
check "one milter log line per message" "$(grep -c ' verdict=' "$WORK/milter.log")" ${#names[@]}
postfix -c "$P/etc" stop >/dev/null 2>&1
kill -TERM "$MILTER_PID"
wait "$MILTER_PID"
check "milter stops with status 0" "$?" 0
MILTER_PID=

echo "postfix: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
