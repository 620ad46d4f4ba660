#!/usr/bin/python3
# proftpd on 127.0.0.1 for the FTP control tests: a configuration written into the work folder,
# no anonymous logins; one user "anna" (password "geheim") from a password file of the work
# folder, with the running user's ids, chrooted into --root; the folder fest below it refuses
# writes; listings show dot files; passive ports 41100-41199. The listening port goes to
# --port-file once the daemon answers; ending this script (SIGTERM) ends the daemon. A daemon
# that does not start ends the script with its log.
import argparse
import grp
import os
import pwd
import signal
import socket
import subprocess
import sys
import time

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--port-file", required=True)
args = parser.parse_args()

root = os.path.abspath(args.root)
os.makedirs(root, exist_ok=True)
uid, gid = os.getuid(), os.getgid()
hashed = subprocess.run(["/usr/bin/openssl", "passwd", "-6", "-salt", "portix", "geheim"], check=True,
                        capture_output=True, text=True).stdout.strip()
with open("proftpd.passwd", "w") as f:
    f.write("anna:%s:%d:%d::%s:/bin/false\n" % (hashed, uid, gid, root))
with open("proftpd.group", "w") as f:
    f.write("anna:x:%d:anna\n" % gid)
os.chmod("proftpd.passwd", 0o600)
os.chmod("proftpd.group", 0o600)

probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
here = os.path.abspath(".")
log = os.path.join(here, "proftpd.log")
config = os.path.join(here, "proftpd.conf")
with open(config, "w") as f:
    f.write("\n".join([
        'ServerName "proftpd bereit."', "ServerType standalone", "UseIPv6 off",
        "DefaultAddress 127.0.0.1", "SocketBindTight on", "Port %d" % port, "PassivePorts 41100 41199",
        "User %s" % pwd.getpwuid(uid).pw_name, "Group %s" % grp.getgrgid(gid).gr_name,
        "PidFile " + os.path.join(here, "proftpd.pid"), "ScoreboardFile " + os.path.join(here, "proftpd.scoreboard"),
        "DelayEngine off", "WtmpLog off", "UseReverseDNS off", "SystemLog " + log,
        "TransferLog none", "AuthOrder mod_auth_file.c", "AuthUserFile " + os.path.abspath("proftpd.passwd"),
        "AuthGroupFile " + os.path.abspath("proftpd.group"), "RequireValidShell off", "RootLogin on",
        "DefaultRoot ~", "AllowOverwrite on", "Umask 022", 'ListOptions "-A"', "TimesGMT on", "MaxInstances 30",
        "<Directory %s/fest>" % root, "  <Limit WRITE>", "    DenyAll", "  </Limit>", "</Directory>", ""]))

daemon = subprocess.Popen(["/usr/sbin/proftpd", "-n", "-q", "-c", config], stdout=subprocess.DEVNULL,
                          stderr=open(log, "a"))
signal.signal(signal.SIGTERM, lambda *_: (daemon.terminate(), sys.exit(0)))
for _ in range(200):
    if daemon.poll() is not None:
        sys.exit("proftpd ended at once (%d):\n%s" % (daemon.returncode, open(log).read()))
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        break
    except OSError:
        time.sleep(0.05)
else:
    daemon.terminate()
    sys.exit("proftpd does not answer:\n" + open(log).read())
with open(args.port_file + ".tmp", "w") as f:
    f.write(str(port))
os.rename(args.port_file + ".tmp", args.port_file)
# The test ends this script; the daemon goes with it.
try:
    daemon.wait()
finally:
    daemon.terminate()
