#!/usr/bin/python3
# A broken or hostile FTP server on 127.0.0.1 for the FTP control tests: one connection at a
# time, passive data connections only, every command recorded (one line each) in --record.
#   --greeting trickle: the greeting is a multi-line reply that never ends, a line every 0.2 s
#   --silent CWD: that command is never answered
#   --short: RETR announces 1000 bytes, sends 500 and answers 226
#   --long: RETR announces 1000 bytes and sends 1 MB
#   --trickle-data: RETR sends its bytes one every 0.2 s
#   --listing FILE: LIST of "/" answers "ordner" as a folder; any other LIST sends FILE's lines
# RETR sends "inhalt\n"; DELE and RMD answer 250 (and remove nothing). The server ends itself after --lifetime seconds (120).
import argparse
import os
import socket
import threading
import time

parser = argparse.ArgumentParser()
parser.add_argument("--port-file", required=True)
parser.add_argument("--record", required=True)
parser.add_argument("--greeting", default="")
parser.add_argument("--silent", default="")
parser.add_argument("--short", action="store_true")
parser.add_argument("--long", action="store_true")
parser.add_argument("--trickle-data", action="store_true")
parser.add_argument("--listing")
parser.add_argument("--lifetime", type=float, default=120)
args = parser.parse_args()
threading.Timer(args.lifetime, lambda: os._exit(0)).start()
ROOT_LISTING = b"drwxr-xr-x   2 ftp      ftp          4096 Jan 01  2024 ordner\r\n"
DATA = b"inhalt\n"


def serve(conn):
    f = conn.makefile("rb")
    send = lambda text: conn.sendall(text.encode("latin-1") + b"\r\n")
    if args.greeting == "trickle":
        send("220-Willkommen")
        while True:
            time.sleep(0.2)
            send("220-noch ein wenig Geduld")
    send("220 Skript bereit.")
    cwd = "/"
    pasv = None
    for _ in range(10000):
        raw = f.readline(4096)
        if not raw:
            return
        line = raw.decode("latin-1").rstrip("\r\n")
        with open(args.record, "a", encoding="latin-1") as r:
            r.write(line + "\n")
        word, _, arg = line.partition(" ")
        word = word.upper()
        if word == args.silent:
            continue
        if word == "USER":
            send("331 Passwort bitte.")
        elif word == "PASS":
            send("230 Angemeldet.")
        elif word == "PWD":
            send('257 "%s" ist der Ordner.' % cwd)
        elif word == "CWD":
            cwd = arg if arg.startswith("/") else (cwd.rstrip("/") + "/" + arg)
            send("250 Ordner gewechselt.")
        elif word == "CDUP":
            cwd = os.path.dirname(cwd.rstrip("/")) or "/"
            send("250 Ordner gewechselt.")
        elif word in ("TYPE", "MODE", "STRU", "NOOP"):
            send("200 Gut.")
        elif word in ("DELE", "RMD"):
            send("250 Entfernt.")
        elif word == "PASV":
            if pasv:
                pasv.close()
            pasv = socket.socket()
            pasv.bind(("127.0.0.1", 0))
            pasv.listen(1)
            port = pasv.getsockname()[1]
            send("227 Entering Passive Mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))
        elif word in ("LIST", "RETR") and pasv:
            pasv.settimeout(10)
            try:
                data, _ = pasv.accept()
            except OSError:
                send("425 Keine Datenverbindung.")
                continue
            if word == "LIST":
                send("150 Hier kommt die Liste.")
                if cwd == "/" or not args.listing:
                    data.sendall(ROOT_LISTING)
                else:
                    with open(args.listing, "rb") as listing:
                        data.sendall(listing.read())
            elif args.short or args.long:
                send("150 Opening BINARY mode data connection for %s (1000 bytes)." % arg)
                try:
                    data.sendall(b"k" * (500 if args.short else 1 << 20))
                except OSError:
                    pass
            else:
                send("150 Opening BINARY mode data connection for %s (%d bytes)." % (arg, len(DATA)))
                if args.trickle_data:
                    for k in range(len(DATA)):
                        time.sleep(0.2)
                        data.sendall(DATA[k:k + 1])
                else:
                    data.sendall(DATA)
            data.close()
            pasv.close()
            pasv = None
            send("226 Fertig.")
        elif word == "QUIT":
            send("221 Tschuess.")
            return
        else:
            send("502 Nicht hier.")


server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(4)
with open(args.port_file + ".tmp", "w") as p:
    p.write(str(server.getsockname()[1]))
os.rename(args.port_file + ".tmp", args.port_file)
while True:
    conn, _ = server.accept()
    try:
        serve(conn)
    except OSError:
        pass
    conn.close()
