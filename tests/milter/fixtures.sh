# Shared by the milter tests and benchmark: a small filter trained on generated images, messages
# made of them, a private Postfix's configuration and the tests' checks. Needs CLI, SAMPLES and
# WORK set by the caller.

passed=0 failed=0
check() {  # NAME ACTUAL EXPECTED
    if [ "$2" = "$3" ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        printf 'FAILED %s\n  got:      %s\n  expected: %s\n' "$1" "$2" "$3"
    fi
}

# postfix_config PORT MILTER_SOCKET|"": the configuration folder of a private Postfix in $P, on
# 127.0.0.1:PORT, delivering example.net to $P/mail/inbox, with the milter when a socket is given.
postfix_config() {
    mkdir -p "$P/etc" "$P/spool" "$P/data" "$P/mail"
    sed -E "s|^smtp +inet .*|127.0.0.1:$1 inet n - n - - smtpd|" /etc/postfix/master.cf \
        >"$P/etc/master.cf"
    cat >"$P/etc/main.cf" <<CF
compatibility_level = 3.6
queue_directory = $P/spool
data_directory = $P/data
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
myhostname = zorvane.test
mydestination =
mynetworks = 127.0.0.0/8
virtual_mailbox_domains = example.net
virtual_mailbox_base = $P/mail
virtual_mailbox_maps = static:inbox/
virtual_uid_maps = static:65534
virtual_gid_maps = static:65534
maillog_file = $P/maillog
maillog_file_prefixes = /tmp, $WORK
milter_default_action = accept
CF
    if [ -n "$2" ]; then printf 'smtpd_milters = unix:%s\n' "$2" >>"$P/etc/main.cf"; fi
}

# make_filter LEARNER FILE: a filter of LEARNER trained on every image of a small generated set.
make_filter() {
    if [ ! -d "$WORK/samples" ]; then
        QT_QPA_PLATFORM=offscreen "$SAMPLES" "$WORK/samples" --count 24 --seed 3 --no-photos \
            >/dev/null || return 1
    fi
    "$CLI" --workdir "$WORK/train-$1" --learner "$1" "$WORK/samples/samples.zvn" split=all extract \
        train "export-filter=$2" >"$WORK/train-$1.log" 2>&1 ||
        { cat "$WORK/train-$1.log"; return 1; }
}

# The smallest generated image of each kind, by file size: "[1-6]" for spam, "zzz_" for normal.
smallest_image() {
    ls -S "$WORK/samples"/$1*.jpg | tail -n 1
}

# make_message FILE ID [IMAGE [EXTRA_HEADER_LINES]]: a CRLF message with a text part and, when
# IMAGE is given, that file as a base64 JPEG part.
make_message() {
    local file=$1 id=$2 image=${3:-} extra=${4:-}
    {
        printf 'From: a@example.org\r\nTo: b@example.net\r\nSubject: test %s\r\n' "$id"
        printf 'Date: Fri, 18 Dec 2026 08:00:00 +0000\r\n'
        printf 'Message-ID: <%s@zorvane.test>\r\nMIME-Version: 1.0\r\n' "$id"
        [ -n "$extra" ] && printf '%s' "$extra"
        printf 'Content-Type: multipart/mixed; boundary="b-%s"\r\n\r\n' "$id"
        printf -- '--b-%s\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nHello %s\r\n' "$id" "$id"
        if [ -n "$image" ]; then
            printf -- '--b-%s\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: base64\r\n' "$id"
            printf 'Content-Disposition: attachment; filename="%s.jpg"\r\n\r\n' "$id"
            base64 -w 76 "$image" | sed 's/$/\r/'
        fi
        printf -- '--b-%s--\r\n' "$id"
    } >"$file"
}

# The verdict classify-mail gives the message: the value of its first header line.
cli_verdict() {
    "$CLI" --workdir "$WORK/cli" --filter "$1" "classify-mail=$2" 2>/dev/null | head -n 1 |
        sed -e 's/^X-Zorvane-Image-Spam: //' -e 's/\r$//'
}
