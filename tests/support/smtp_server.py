#!/usr/bin/python3
"""A mail server for the tests, on Debian's aiosmtpd.

    smtp_server.py serve FOLDER [--refuse ADDRESS] [--drop-after N] [--tls CERT KEY]
                   [--login NAME PASSWORD-FILE]
    smtp_server.py parse MESSAGE.eml

serve listens on 127.0.0.1 on a free port, prints "PORT <n>" and keeps every message it
accepts as FOLDER/<n>.eml (and its envelope as <n>.json). --refuse answers 550 to that
recipient; --drop-after closes the connection when a message begins after N were accepted
(once); --tls offers and requires STARTTLS; --login requires that login. It ends when its
standard input closes, so that it never outlives the test that started it.

parse prints the message as Python's email package reads it, as JSON."""
import asyncio
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


class Recorder:
    def __init__(self, folder, refuse, drop_after):
        self.folder = folder
        self.refuse = refuse
        self.drop_after = drop_after
        self.accepted = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if self.drop_after is not None and self.accepted >= self.drop_after:
            self.drop_after = None
            server.transport.close()
            return "421 4.3.0 closing"
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refuse:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.accepted += 1
        base = os.path.join(self.folder, "%04d" % self.accepted)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       "tls": session.ssl is not None}, f)
        return "250 2.0.0 accepted as %04d" % self.accepted


def serve(args):
    folder = args[0]
    refuse, drop_after, tls, login = [], None, None, None
    i = 1
    while i < len(args):
        if args[i] == "--refuse":
            refuse.append(args[i + 1])
            i += 2
        elif args[i] == "--drop-after":
            drop_after = int(args[i + 1])
            i += 2
        elif args[i] == "--tls":
            tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            tls.load_cert_chain(args[i + 1], args[i + 2])
            i += 3
        elif args[i] == "--login":
            with open(args[i + 2], "rb") as f:
                login = (args[i + 1].encode(), f.read().strip())
            i += 3
        else:
            sys.exit("unknown option " + args[i])
    recorder = Recorder(folder, refuse, drop_after)

    def authenticate(server, session, envelope, mechanism, data):
        return AuthResult(success=login is not None and (data.login, data.password) == login,
                          handled=False)

    def protocol():
        options = {}
        if tls:
            options.update(tls_context=tls, require_starttls=True)
        if login:
            options.update(authenticator=authenticate, auth_required=True,
                           auth_require_tls=tls is not None)
        return SMTP(recorder, hostname="dorvant-test", **options)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(protocol, "127.0.0.1", 0))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    done = asyncio.Event()
    loop.add_reader(sys.stdin.fileno(), lambda: done.set() if not os.read(0, 4096) else None)
    loop.run_until_complete(done.wait())
    server.close()


def parse(path):
    import email
    import email.policy
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        parts.append({"type": part.get_content_type(), "charset": part.get_content_charset(),
                      "text": part.get_content()})
    print(json.dumps({"type": message.get_content_type(), "from": str(message["From"]),
                      "to": str(message["To"]), "subject": str(message["Subject"]),
                      "recipients": [[a.display_name, a.addr_spec] for a in message["To"].addresses],
                      "date": str(message["Date"]), "defects": [str(d) for d in message.defects],
                      "parts": parts}, ensure_ascii=False))


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "serve":
        serve(sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "parse":
        parse(sys.argv[2])
    else:
        sys.exit(__doc__)
