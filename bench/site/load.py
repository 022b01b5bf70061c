#!/usr/bin/env python3
"""A classroom's pupils opening a program within a minute, against one static server.

Usage: load.py URL SITE_DIR PUPILS SECONDS PID...
Each pupil, at a random moment of the SECONDS, opens one program's page as a browser with an
empty cache does: the page, then what it names (style, scripts, module, icon) and the faces
the window draws with, over at most six connections of its own, each kept alive. It measures
the CPU time and the peak resident memory of the server's processes (PIDs, summed) over the
run, and every answer must be a whole 200. Prints one line of JSON."""
import asyncio
import json
import os
import random
import re
import sys
import time

url, site, pupils, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4])
pids = [int(p) for p in sys.argv[5:]]
match = re.match(r"http://([^:/]+):(\d+)/", url)
host, port = match.group(1), int(match.group(2))
programs = sorted(d for d in os.listdir(site) if os.path.isfile(os.path.join(site, d, "index.html")))
# What a program's page loads besides itself: what its head names, and the faces it draws with.
page = open(os.path.join(site, programs[0], "index.html"), encoding="utf-8").read()
named = re.findall(r'<script src="\.\./([^"]+)"', page) + \
    re.findall(r'<link [^>]*href="\.\./([^"]+)"', page)
faces = ["fonts/liberation-sans.ttf", "fonts/liberation-sans-bold.ttf",
         "fonts/liberation-sans-narrow.ttf"]


def cpu_ms():
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        total += (int(fields[11]) + int(fields[12])) * 1000 // os.sysconf("SC_CLK_TCK")
    return total


def rss_kb():
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1])
    return total


async def fetch_all(paths, failures, latencies):
    reader, writer = await asyncio.open_connection(host, port)
    try:
        for path in paths:
            started = time.monotonic()
            writer.write(f"GET /{path} HTTP/1.1\r\nHost: {host}:{port}\r\n\r\n".encode())
            head = await reader.readuntil(b"\r\n\r\n")
            length = int(re.search(rb"(?i)content-length: *(\d+)", head).group(1))
            await reader.readexactly(length)
            if not head.startswith(b"HTTP/1.1 200"):
                failures.append(path)
            latencies.append(time.monotonic() - started)
    finally:
        writer.close()


async def pupil(delay, failures, latencies, opened):
    await asyncio.sleep(delay)
    program = random.choice(programs)
    started = time.monotonic()
    await fetch_all([f"{program}/index.html"], failures, latencies)
    rest = named + faces
    # As a browser does: up to six connections at once to one server.
    lanes = [rest[i::6] for i in range(6)]
    await asyncio.gather(*(fetch_all(lane, failures, latencies) for lane in lanes if lane))
    opened.append(time.monotonic() - started)


async def main():
    random.seed(1)
    failures, latencies, opened = [], [], []
    cpu0 = cpu_ms()
    peak = rss0 = rss_kb()
    tasks = [asyncio.create_task(pupil(random.uniform(0, seconds), failures, latencies, opened))
             for _ in range(pupils)]
    started = time.monotonic()
    while not all(t.done() for t in tasks):
        await asyncio.sleep(0.05)
        peak = max(peak, rss_kb())
    for t in tasks:
        t.result()
    opened.sort()
    print(json.dumps({
        "pupils": pupils, "seconds": round(time.monotonic() - started, 1),
        "cpu_ms": cpu_ms() - cpu0, "rss_start_kb": rss0, "rss_peak_kb": peak,
        "failures": len(failures), "requests": len(latencies),
        "open_median_ms": round(1000 * opened[len(opened) // 2], 1),
        "open_p99_ms": round(1000 * opened[int(len(opened) * 0.99)], 1),
    }))


asyncio.run(main())
