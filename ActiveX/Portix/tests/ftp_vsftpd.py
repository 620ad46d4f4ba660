#!/usr/bin/python3
# vsftpd on 127.0.0.1 for the FTP control tests: a configuration written into the work folder,
# anonymous logins only, chrooted into --root (owned by root) whose folder pub belongs to the
# user ftp and may be written; listings show dot files as pyftpdlib does; passive ports
# 41000-41099. The listening port goes to --port-file once the daemon answers; ending this
# script (SIGTERM) ends the daemon.
import argparse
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
pub = os.path.join(root, "pub")
os.makedirs(pub, exist_ok=True)
ftp = pwd.getpwnam("ftp")
os.chown(root, 0, 0)
os.chmod(root, 0o755)
for folder, _, files in os.walk(pub):
    os.chown(folder, ftp.pw_uid, ftp.pw_gid)
    for name in files:
        os.chown(os.path.join(folder, name), ftp.pw_uid, ftp.pw_gid)

probe = socket.socket()
probe.bind(("127.0.0.1", 0))
port = probe.getsockname()[1]
probe.close()
config = os.path.abspath("vsftpd.conf")
with open(config, "w") as f:
    f.write("\n".join([
        "listen=YES", "listen_ipv6=NO", "listen_address=127.0.0.1", "listen_port=%d" % port, "background=NO",
        "anonymous_enable=YES", "local_enable=NO", "no_anon_password=YES", "anon_root=" + root,
        "write_enable=YES", "anon_upload_enable=YES", "anon_mkdir_write_enable=YES", "anon_other_write_enable=YES",
        "anon_world_readable_only=NO", "force_dot_files=YES", "anon_umask=022", "pasv_enable=YES", "pasv_min_port=41000",
        "pasv_max_port=41099", "port_enable=YES", "connect_from_port_20=NO", "seccomp_sandbox=NO", "isolate=NO",
        "isolate_network=NO", "xferlog_enable=YES", "vsftpd_log_file=" + os.path.abspath("vsftpd.log"),
        "secure_chroot_dir=/var/run/vsftpd/empty", "ftpd_banner=vsftpd bereit.", "use_localtime=NO", ""]))

daemon = subprocess.Popen(["/usr/sbin/vsftpd", config])
signal.signal(signal.SIGTERM, lambda *_: (daemon.terminate(), sys.exit(0)))
for _ in range(100):
    if daemon.poll() is not None:
        sys.exit("vsftpd ended at once: %d" % daemon.returncode)
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        break
    except OSError:
        time.sleep(0.05)
with open(args.port_file + ".tmp", "w") as f:
    f.write(str(port))
os.rename(args.port_file + ".tmp", args.port_file)
# The test ends this script; the daemon goes with it.
try:
    daemon.wait()
finally:
    daemon.terminate()
