#!/usr/bin/python3
"""Runs a command in a network namespace of its own in which only loopback is up.

The real application binary has the publisher's and the translation service's
public addresses built in, and it asks the publisher for the updates count at
every start: run like this, nothing it starts can reach past this machine, not
even a DNS query, while loopback servers of the test still answer.

Usage: loopback_only.py COMMAND [ARG...]   (exits with the command's code)

As root only the network is unshared; otherwise a user namespace that maps the
caller's own ids comes with it, so the command runs as the same user.
"""

import ctypes
import errno
import fcntl
import os
import socket
import struct
import sys

CLONE_NEWNET = 0x40000000
CLONE_NEWUSER = 0x10000000
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1


def unshare_network():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) == 0:
        return
    first = ctypes.get_errno()
    if first != errno.EPERM:
        raise OSError(first, os.strerror(first))
    uid, gid = os.getuid(), os.getgid()
    if libc.unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0:
        code = ctypes.get_errno()
        raise OSError(code, os.strerror(code))
    with open("/proc/self/setgroups", "w") as f:
        f.write("deny")
    with open("/proc/self/uid_map", "w") as f:
        f.write(f"{uid} {uid} 1")
    with open("/proc/self/gid_map", "w") as f:
        f.write(f"{gid} {gid} 1")


def bring_loopback_up():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        request = struct.pack("16sH22x", b"lo", 0)
        flags = struct.unpack("16sH22x", fcntl.ioctl(s, SIOCGIFFLAGS, request))[1]
        fcntl.ioctl(s, SIOCSIFFLAGS, struct.pack("16sH22x", b"lo", flags | IFF_UP))


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        unshare_network()
        bring_loopback_up()
    except OSError as error:
        print(f"loopback_only: cannot make a network namespace with only loopback: {error}", file=sys.stderr)
        return 1
    others = [name for _, name in socket.if_nameindex() if name != "lo"]
    if others:
        print(f"loopback_only: the new namespace has more than loopback: {others}", file=sys.stderr)
        return 1
    os.execvp(argv[1], argv[1:])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
