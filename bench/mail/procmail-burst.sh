#!/bin/sh
# Times COUNT deliveries of one message that reach procmail at the same moment, through the Mail
# recipe of the README in three forms: with procmail's lock file, without it, and with the lock
# file and LOCKSLEEP=1. Everything is local: procmail -m reads a recipe file of its own and
# delivers into a folder made here; nothing is sent.
#
#   bench/mail/procmail-burst.sh BUILD_DIR [COUNT [FORM...]]
#
# FORM is lock-file, no-lock-file or lock-file-locksleep-1 (default: all three, in that order).
# BUILD_DIR holds zorvane-cli and zorvane-samples (a release build times what users see). The
# filter (svm+layout, 200 generated images) and the message (one spam JPEG) are made first.
# Needs procmail (apt-get install procmail).
set -eu
build=$(cd "$1" && pwd)
count=${2:-20}
shift $(($# < 2 ? $# : 2))
forms=${*:-lock-file no-lock-file lock-file-locksleep-1}
cli=$build/cli/zorvane-cli
samples=$build/samplegen/zorvane-samples
command -v procmail >/dev/null || { echo "needs procmail" >&2; exit 2; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

"$samples" "$root/set" --count 200 --no-photos >/dev/null
"$cli" --learner svm+layout "$root/set" split extract train \
    export-filter="$root/filter.zvf" >/dev/null
image=$(ls "$root"/set/1*.jpg | head -n 1)
{
    printf 'From: someone@example.invalid\nTo: you@example.invalid\nSubject: burst\n'
    printf 'MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary="b"\n\n--b\n'
    printf 'Content-Type: image/jpeg\nContent-Transfer-Encoding: base64\n\n'
    base64 -w 76 "$image"
    printf -- '--b--\n'
} >"$root/message.eml"

# run NAME PRELUDE FLAGS: COUNT deliveries at once; prints the time the last one took.
run() {
    dir=$root/$1
    mkdir -p "$dir/work" "$dir/Maildir/new" "$dir/Maildir/cur" "$dir/Maildir/tmp"
    cat >"$dir/rc" <<EOF
MAILDIR=$dir
LOGFILE=$dir/procmail.log
$2
:0 $3
| "$cli" --workdir "$dir/work" --filter "$root/filter.zvf" classify-mail=-

:0:
* ^X-Zorvane-Image-Spam: yes
image-spam

:0
$dir/Maildir/
EOF
    start=$(date +%s.%N)
    i=0
    while [ "$i" -lt "$count" ]; do
        (procmail -m "$dir/rc" <"$root/message.eml"; date +%s.%N >"$dir/done.$i") &
        i=$((i + 1))
    done
    wait
    last=$(cat "$dir"/done.* | sort -n | tail -n 1)
    spam=$(grep -c '^X-Zorvane-Image-Spam: yes' "$dir/image-spam" 2>/dev/null || true)
    other=$(ls "$dir/Maildir/new" | wc -l)
    errors=$(cat "$dir/image-spam" "$dir"/Maildir/new/* 2>/dev/null |
        grep -c '^X-Zorvane-Image-Spam: error' || true)
    printf '%-28s last done after %6.1f s; %s filed as spam, %s in the inbox, %s error verdicts\n' \
        "$1" "$(awk "BEGIN { print $last - $start }")" "${spam:-0}" "$other" "$errors"
}

echo "$count deliveries at once"
for form in $forms; do
    case $form in
        lock-file) run "$form" "" "fw: zorvane.lock" ;;
        no-lock-file) run "$form" "" "fw" ;;
        lock-file-locksleep-1) run "$form" "LOCKSLEEP=1" "fw: zorvane.lock" ;;
        *) echo "unknown form $form" >&2; exit 2 ;;
    esac
done
