#!/usr/bin/env python3
"""The memory the web server holds for pages that never read: N pages of dos that keep asking
for updates (the table filled and cleared) and never read one. Prints the server's peak RSS over
its RSS before, in all and per page, and how many of the pages it ended.

Usage: never_reads.py SERVER N
"""
import os
import re
import socket
import subprocess
import sys
import time


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def frame(text):
    payload = text.encode()
    mask = b"\x11\x22\x33\x44"
    head = bytes([0x81, 0x80 | len(payload)]) if len(payload) < 126 else bytes(
        [0x81, 0x80 | 126, len(payload) >> 8, len(payload) & 0xFF])
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


def main():
    server_path, n = sys.argv[1], int(sys.argv[2])
    server = subprocess.Popen(
        [server_path, "--listen", "127.0.0.1:0", "--max-sessions", str(n + 10), "--max-per-client",
         str(n + 10), "--max-per-address", str(n + 10)],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    port = int(re.search(r":(\d+)/", server.stdout.readline()).group(1))
    pages = []
    for _ in range(n):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.connect(("127.0.0.1", port))
        s.sendall(b"GET /ws/dos HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                  b"Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                  b"Sec-WebSocket-Version: 13\r\nOrigin: http://127.0.0.1:%d\r\n\r\n" % port)
        s.setblocking(False)
        pages.append(s)
    time.sleep(2)  # every session open, its form unread
    before = rss_kb(server.pid)
    peak = before
    seq = 0
    ended = set()
    deadline = time.monotonic() + 8
    while time.monotonic() < deadline and len(ended) < n:
        for i, s in enumerate(pages):
            if i in ended:
                continue
            seq += 3
            burst = (frame('{"type":"edit","control":"txtNumero","text":"7","origin":"typed",'
                           '"seq":%d}' % (seq - 2)) +
                     frame('{"type":"press","control":"cmdGenerar","seq":%d}' % (seq - 1)) +
                     frame('{"type":"press","control":"cmdRegenerar","seq":%d}' % seq))
            try:
                s.send(burst)
            except (BlockingIOError, InterruptedError):
                pass
            except OSError:
                ended.add(i)
        peak = max(peak, rss_kb(server.pid))
        time.sleep(0.02)
    time.sleep(1)
    after = rss_kb(server.pid)
    server.terminate()
    log = server.communicate(timeout=10)[1]
    saturated = log.count("página saturada")
    print(f"| {n} | {before / 1024:.1f} | {peak / 1024:.1f} | {(peak - before) / n:.0f} | "
          f"{after / 1024:.1f} | {saturated}/{n} |")


main()
