#!/usr/bin/python3
# The FTP control tests' server on 127.0.0.1: pyftpdlib with one user and an anonymous login
# over a folder of the test, a listening port of the system's choosing written to a file.
# --refuse: every connection is greeted with 421; --slow: data flows at 512 KB/s. Files whose names begin with "drop" end
# the control connection when they are retrieved. --vms: PWD answers a VMS path and LIST [name]
# sends the lines of the file name.vms (listing.vms without a name) in the folder above the root.
# The user "gast" (password "gast") may only read. --masquerade: PASV names that address instead of
# the server's; --intruder: before each active data connection one from 127.0.0.2 sends "BOESE".
import argparse
import os
import socket
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--refuse", action="store_true")
parser.add_argument("--slow", action="store_true")
parser.add_argument("--vms", action="store_true")
parser.add_argument("--masquerade")
parser.add_argument("--intruder", action="store_true")
args = parser.parse_args()


class Handler(FTPHandler):
    def handle(self):
        if args.refuse:
            self.respond("421 Zu viele Verbindungen.")
            self.close_when_done()
            return
        super().handle()

    def ftp_PWD(self, line):
        if not args.vms:
            return super().ftp_PWD(line)
        self.respond('257 "DISK$USER:[ANONYMOUS]" is current directory.')

    def ftp_LIST(self, path):
        if not args.vms:
            return super().ftp_LIST(path)
        # The path comes as the server's file-system path: a folder lists listing.vms.
        name = "listing" if os.path.isdir(path) else os.path.basename(path.rstrip("/"))
        with open(os.path.join(args.root, "..", name + ".vms"), "rb") as f:
            self.push_dtp_data(f.read(), cmd="LIST")
        return path

    def ftp_PORT(self, line):
        if args.intruder:
            try:
                parts = line.split(",")
                port = int(parts[4]) * 256 + int(parts[5])
                intruder = socket.socket()
                intruder.settimeout(5)
                intruder.bind(("127.0.0.2", 0))
                intruder.connect(("127.0.0.1", port))
                intruder.sendall(b"BOESE\r\n")
                intruder.close()
            except (OSError, ValueError, IndexError):
                pass
        return super().ftp_PORT(line)

    def ftp_RETR(self, file):
        if os.path.basename(file).startswith("drop"):
            self.close()
            return
        return super().ftp_RETR(file)


authorizer = DummyAuthorizer()
authorizer.add_user("anna", "geheim", args.root, perm="elradfmwMT")
authorizer.add_anonymous(args.root, perm="elradfmwMT")
authorizer.add_user("gast", "gast", args.root, perm="elr")
Handler.authorizer = authorizer
Handler.banner = "Testserver bereit."
Handler.passive_ports = None
if args.masquerade:
    Handler.masquerade_address = args.masquerade
if args.slow:
    ThrottledDTPHandler.read_limit = 512 * 1024
    ThrottledDTPHandler.write_limit = 512 * 1024
    Handler.dtp_handler = ThrottledDTPHandler
server = FTPServer(("127.0.0.1", 0), Handler)
port = server.socket.getsockname()[1]
with open(args.port_file + ".tmp", "w") as f:
    f.write(str(port))
os.rename(args.port_file + ".tmp", args.port_file)
sys.stdout.flush()
server.serve_forever()
