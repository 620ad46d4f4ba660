#!/usr/bin/python3
# A stand-in FTP proxy for the firewall modes: it takes the firewall's own login
# (USER/PASS of --user and --password), then "SITE host" or "OPEN host" connects it to the
# server on 127.0.0.1:--upstream and from there it only relays. Every line it reads before
# relaying goes to --record.
import argparse
import os
import socket
import threading

parser = argparse.ArgumentParser()
parser.add_argument("--upstream", type=int, required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--record", required=True)
args = parser.parse_args()


def pump(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    for s in (source, target):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(client):
    reader = client.makefile("rb")
    client.sendall(b"220 Proxy bereit.\r\n")
    logged_in = False
    while True:
        line = reader.readline()
        if not line:
            client.close()
            return
        text = line.decode("latin-1").rstrip("\r\n")
        with open(args.record, "a") as f:
            f.write(text + "\n")
        word, _, rest = text.partition(" ")
        word = word.upper()
        if word == "USER" and rest == args.user:
            client.sendall(b"331 Proxy-Passwort?\r\n")
        elif word == "PASS" and rest == args.password:
            logged_in = True
            client.sendall(b"230 Proxy-Anmeldung gelungen.\r\n")
        elif word in ("SITE", "OPEN") and (logged_in or word == "OPEN"):
            upstream = socket.create_connection(("127.0.0.1", args.upstream))
            greeting = upstream.makefile("rb").readline()
            if not greeting.startswith(b"220"):
                client.sendall(b"421 Server nicht erreichbar.\r\n")
                client.close()
                return
            # SITE goes on with the remote login (3xx); OPEN answers like the server.
            client.sendall(b"331 Verbunden, Benutzer?\r\n" if word == "SITE" else b"220 Verbunden.\r\n")
            threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
            pump(client, upstream)
            return
        else:
            client.sendall(b"530 Erst am Proxy anmelden.\r\n")


listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(4)
with open(args.port_file + ".tmp", "w") as f:
    f.write(str(listener.getsockname()[1]))
os.rename(args.port_file + ".tmp", args.port_file)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
