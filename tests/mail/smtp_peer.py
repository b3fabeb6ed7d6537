#!/usr/bin/python3
"""A real mail server on loopback for the mail tests, and a real MIME parser for what it stored.

  smtp_peer.py serve FOLDER [--port N] [--maildir DIR] [USER PASSWORD]
      Listens on 127.0.0.1 (port N, else a free port; printed on the first line of standard
      output) and
      stores every accepted mail as FOLDER/N.eml, with FOLDER/N.env holding the envelope
      (MAIL FROM, then one RCPT TO a line). With --maildir, each mail is also delivered into
      the Maildir DIR (a file in DIR/new named by the time in nanoseconds, so that names sort
      in delivery order). With USER and PASSWORD, mails are taken only after AUTH LOGIN with
      them. Recipients whose address starts with "refuse" get 550. Ends when standard input
      closes.

  smtp_peer.py parse FILE OUTDIR
      Parses FILE with Python's email package and writes OUTDIR/summary: one "key=value"
      line per header field asked for (decoded), then one "part=" line per leaf part
      ("content type|file name|charset"); the decoded bytes of part N go to OUTDIR/partN.
"""
import asyncio
import logging
import os
import sys
import threading
import time
import warnings

from email import policy
from email.parser import BytesParser


def deliver(maildir, content):
    name = "%020d.P%d.kova" % (time.time_ns(), os.getpid())
    temp = os.path.join(maildir, "tmp", name)
    with open(temp, "wb") as f:
        f.write(content)
    os.chmod(temp, 0o644)
    os.rename(temp, os.path.join(maildir, "new", name))


def serve(folder, user=None, password=None, maildir=None, port=0):
    # Plain login on loopback is what the tests want; the server's warnings say otherwise.
    warnings.simplefilter("ignore")
    logging.disable(logging.CRITICAL)
    from aiosmtpd.smtp import SMTP, AuthResult

    class Store:
        def __init__(self):
            self.count = 0

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address.startswith("refuse"):
                return "550 5.1.1 No such user"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            self.count += 1
            base = os.path.join(folder, str(self.count))
            with open(base + ".eml.part", "wb") as f:
                f.write(envelope.original_content)
            with open(base + ".env", "w") as f:
                f.write(envelope.mail_from + "\n")
                for r in envelope.rcpt_tos:
                    f.write(r + "\n")
            if maildir:
                deliver(maildir, envelope.original_content)
            # Renamed last, so a test that sees the mail sees all of it.
            os.rename(base + ".eml.part", base + ".eml")
            return "250 Message accepted for delivery"

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (mechanism == "LOGIN" and auth_data.login == user.encode() and
              auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)

    handler = Store()
    kwargs = {"decode_data": False, "enable_SMTPUTF8": False}
    if user is not None:
        kwargs.update(auth_required=True, auth_require_tls=False, authenticator=authenticator)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(
        loop.create_server(lambda: SMTP(handler, **kwargs), host="127.0.0.1", port=port))
    print(server.sockets[0].getsockname()[1], flush=True)

    def wait_for_end():
        sys.stdin.read()
        loop.call_soon_threadsafe(loop.stop)

    threading.Thread(target=wait_for_end, daemon=True).start()
    loop.run_forever()
    server.close()


def parse(path, outdir):
    with open(path, "rb") as f:
        msg = BytesParser(policy=policy.default).parse(f)
    lines = []
    for key in ("From", "To", "Cc", "Subject", "Date", "X-Mailer", "MIME-Version"):
        value = msg.get(key)
        lines.append("%s=%s" % (key.lower(), "" if value is None else str(value)))
    date = msg.get("Date")
    lines.append("date-parsed=%d" % (1 if date is not None and date.datetime is not None else 0))
    lines.append("defects=%d" % len(msg.defects))
    n = 0
    for part in msg.walk():
        if part.is_multipart():
            continue
        payload = part.get_payload(decode=True) or b""
        with open(os.path.join(outdir, "part%d" % n), "wb") as f:
            f.write(payload)
        lines.append("part=%s|%s|%s" % (part.get_content_type(), part.get_filename() or "",
                                        part.get_content_charset() or ""))
        n += 1
    with open(os.path.join(outdir, "summary"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "serve":
        rest = sys.argv[3:]
        maildir = None
        port = 0
        if rest[:1] == ["--port"] and len(rest) >= 2:
            port, rest = int(rest[1]), rest[2:]
        if rest[:1] == ["--maildir"] and len(rest) >= 2:
            maildir, rest = rest[1], rest[2:]
        serve(sys.argv[2], *(rest[:2] if len(rest) >= 2 else []), maildir=maildir, port=port)
    elif len(sys.argv) == 4 and sys.argv[1] == "parse":
        parse(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
