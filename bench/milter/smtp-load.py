#!/usr/bin/env python3
"""Sends COUNT copies of a message to 127.0.0.1:PORT over SESSIONS SMTP sessions at once.

Prints the seconds from the first connection to the last message accepted. Each copy gets a
Message-ID of its own, so that the deliveries can be counted.
usage: smtp-load.py PORT MESSAGE COUNT SESSIONS
"""
import smtplib
import sys
import threading
import time

port, path, count, sessions = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with open(path, "rb") as f:
    message = f.read()
failures = []


def session(first, last):
    try:
        with smtplib.SMTP("127.0.0.1", port, timeout=120) as smtp:
            for i in range(first, last):
                data = message.replace(b"<bench@zorvane.test>", b"<bench-%d@zorvane.test>" % i, 1)
                smtp.sendmail("a@example.org", ["b@example.net"], data)
    except Exception as error:  # reported, the run goes on
        failures.append(str(error))


start = time.monotonic()
share = count // sessions
threads = [threading.Thread(target=session,
                            args=(s * share, count if s == sessions - 1 else (s + 1) * share))
           for s in range(sessions)]
for t in threads:
    t.start()
for t in threads:
    t.join()
print("%.3f" % (time.monotonic() - start))
for failure in failures:
    print("failed:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
