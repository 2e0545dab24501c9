#!/usr/bin/python3
"""A local SMTP server for tests, on 127.0.0.1 and a port the system picks.

Usage: smtp_server.py OUTDIR [accept | reject-data | reject-rcpt=ADDR | stall]

Writes the port to OUTDIR/port once it listens (by rename, so a reader never sees half of it), every
command it receives to OUTDIR/commands.log, and each message it accepts as OUTDIR/msg-N.eml (the
bytes as received) with OUTDIR/msg-N.json (envelope sender and recipients). Ends on SIGTERM.
Modes: accept everything; reject-data answers 554 to the final "."; reject-rcpt=ADDR answers 550
to that one recipient; stall accepts connections and never says a word.
"""
import asyncio
import json
import os
import signal
import sys

from aiosmtpd.smtp import SMTP


def main():
    out = sys.argv[1]
    mode = sys.argv[2] if len(sys.argv) > 2 else "accept"
    os.makedirs(out, exist_ok=True)
    log = open(os.path.join(out, "commands.log"), "a", buffering=1)
    count = [0]

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if mode.startswith("reject-rcpt=") and address == mode.split("=", 1)[1]:
                return "550 5.1.1 No such user here"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if mode == "reject-data":
                return "554 5.6.0 Message refused by test server"
            count[0] += 1
            base = os.path.join(out, "msg-%d" % count[0])
            with open(base + ".eml.tmp", "wb") as f:
                f.write(envelope.original_content)
            with open(base + ".json.tmp", "w") as f:
                json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, f)
            os.rename(base + ".json.tmp", base + ".json")
            os.rename(base + ".eml.tmp", base + ".eml")
            return "250 OK"

    class Recorder(SMTP):
        async def smtp_EHLO(self, arg):
            log.write("EHLO %s\n" % arg)
            await super().smtp_EHLO(arg)

        async def smtp_MAIL(self, arg):
            log.write("MAIL %s\n" % arg)
            await super().smtp_MAIL(arg)

        async def smtp_RCPT(self, arg):
            log.write("RCPT %s\n" % arg)
            await super().smtp_RCPT(arg)

        async def smtp_DATA(self, arg):
            log.write("DATA\n")
            await super().smtp_DATA(arg)

        async def smtp_QUIT(self, arg):
            log.write("QUIT\n")
            await super().smtp_QUIT(arg)

    async def stall(reader, writer):
        await asyncio.sleep(3600)

    async def run():
        loop = asyncio.get_running_loop()
        stop = loop.create_future()
        loop.add_signal_handler(signal.SIGTERM, lambda: stop.done() or stop.set_result(None))
        if mode == "stall":
            server = await asyncio.start_server(stall, "127.0.0.1", 0)
        else:
            handler = Handler()
            server = await loop.create_server(
                lambda: Recorder(handler, data_size_limit=None, enable_SMTPUTF8=True,
                                 decode_data=False, hostname="test.invalid"),
                "127.0.0.1", 0)
        port = server.sockets[0].getsockname()[1]
        with open(os.path.join(out, "port.tmp"), "w") as f:
            f.write("%d\n" % port)
        os.rename(os.path.join(out, "port.tmp"), os.path.join(out, "port"))
        await stop
        server.close()

    asyncio.run(run())


if __name__ == "__main__":
    main()
