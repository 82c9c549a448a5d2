#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Slow and silent peers on loopback, run inside the program's own network
namespace (as root) before the program starts there:

    loopback_peers.py echo SECONDS   answers every IPv4 echo request after SECONDS
                                     (loopback must ignore echo requests itself:
                                     net.ipv4.icmp_echo_ignore_all=1)
    loopback_peers.py dns            reads every query sent to 127.0.0.1 port 53
                                     and never answers

Each ends with the process that started it (the program, which the starting
shell becomes), so nothing outlives a case.
"""

import ctypes
import heapq
import os
import select
import signal
import socket
import struct
import sys
import time

PR_SET_PDEATHSIG = 1


def end_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    parent = os.getppid()
    return lambda: os.getppid() == parent


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def echo(delay, alive):
    raw = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    pending = []  # (due, sequence number, destination, packet)
    count = 0
    while alive():
        timeout = 0.5 if not pending else max(0.0, min(0.5, pending[0][0] - time.monotonic()))
        readable, _, _ = select.select([raw], [], [], timeout)
        now = time.monotonic()
        while pending and pending[0][0] <= now:
            _, _, destination, packet = heapq.heappop(pending)
            raw.sendto(packet, (destination, 0))
        if readable:
            data, (source, _) = raw.recvfrom(65536)
            header = (data[0] & 0x0F) * 4
            icmp = data[header:]
            if len(icmp) < 8 or icmp[0] != 8 or icmp[1] != 0:
                continue  # not an echo request (our own replies come back too)
            reply = bytearray(icmp)
            reply[0] = 0
            reply[2:4] = b"\0\0"
            reply[2:4] = struct.pack("!H", checksum(bytes(reply)))
            count += 1
            heapq.heappush(pending, (now + delay, count, source, bytes(reply)))


def dns(alive):
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind(("127.0.0.1", 53))
    while alive():
        readable, _, _ = select.select([server], [], [], 0.5)
        if readable:
            server.recv(4096)


def main():
    alive = end_with_parent()
    if sys.argv[1] == "echo":
        echo(float(sys.argv[2]), alive)
    else:
        dns(alive)


if __name__ == "__main__":
    main()
