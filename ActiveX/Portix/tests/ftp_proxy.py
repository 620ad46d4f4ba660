#!/usr/bin/python3
# A stand-in FTP proxy for the firewall modes: it takes the firewall's own login
# (USER/PASS of --user and --password, the user also as user@host), then "SITE host" or
# "OPEN host", or the remote user in one of the forms user@host, user@host fireID,
# user@fireID@host (its password then as password@firepassword), or alone after the firewall's
# login, connects it to the server on 127.0.0.1:--upstream; from there it only relays. Every
# line it reads before relaying goes to --record.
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


def connect_upstream(client):
    upstream = socket.create_connection(("127.0.0.1", args.upstream))
    reader = upstream.makefile("rb")
    if not reader.readline().startswith(b"220"):
        client.sendall(b"421 Server nicht erreichbar.\r\n")
        client.close()
        return None, None
    return upstream, reader


def forward(upstream, reader, client, line):
    # One command to the server and its (one-line) answer back.
    upstream.sendall(line.encode("latin-1") + b"\r\n")
    client.sendall(reader.readline())


def relay(client, upstream):
    threading.Thread(target=pump, args=(upstream, client), daemon=True).start()
    pump(client, upstream)


def serve(client):
    reader = client.makefile("rb")
    client.sendall(b"220 Proxy bereit.\r\n")
    logged_in = False
    password_split = False
    upstream = upstream_reader = None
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
        if upstream:
            # USER remote@firewall@host: the password comes as remote@firewall.
            remote, _, fire = rest.rpartition("@")
            if word == "PASS" and password_split and fire == args.password:
                forward(upstream, upstream_reader, client, "PASS " + remote)
                relay(client, upstream)
            else:
                client.sendall(b"530 Proxy-Passwort falsch.\r\n")
                client.close()
            return
        if word == "USER" and rest in (args.user, args.user + "@127.0.0.1"):
            client.sendall(b"331 Proxy-Passwort?\r\n")
        elif word == "PASS" and rest == args.password:
            logged_in = True
            client.sendall(b"230 Proxy-Anmeldung gelungen.\r\n")
        elif word in ("SITE", "OPEN") and (logged_in or word == "OPEN"):
            upstream, _ = connect_upstream(client)
            if not upstream:
                return
            # SITE goes on with the remote login (3xx); OPEN answers like the server.
            client.sendall(b"331 Verbunden, Benutzer?\r\n" if word == "SITE" else b"220 Verbunden.\r\n")
            relay(client, upstream)
            return
        elif word == "USER" and ("@" in rest or logged_in):
            # remote@host (after the firewall's login or without one), remote@host fireID,
            # remote@fireID@host, or the remote user alone after the firewall's login.
            user, fire = rest, None
            if " " in rest:
                user, _, fire = rest.partition(" ")
            parts = user.split("@")
            if len(parts) == 3:
                fire = parts[1]
                password_split = True
            if fire is not None and fire != args.user:
                client.sendall(b"530 Unbekannte Firewall-Kennung.\r\n")
                continue
            upstream, upstream_reader = connect_upstream(client)
            if not upstream:
                return
            forward(upstream, upstream_reader, client, "USER " + parts[0])
            if not password_split:
                relay(client, upstream)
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
