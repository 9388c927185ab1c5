#!/usr/bin/env python3
"""Our HTTP server under hostile clients, on loopback only:
    bench/http/hostile.py [BUILD_DIR] [--seconds N] [--only ATTACK ...]
(BUILD_DIR defaults to build-bench: Release, -DPW_BUILD_BENCH=ON, target
http_serve_folder). One server serves a small folder; each attack in turn
runs for N seconds (default 30) while a normal client fetches a 1 KiB file
once a second. For each attack it prints the share of normal requests
answered whole within 1 s and the server's peak resident size (sampled
every 100 ms), beside the goals: at least 99 % answered, and a peak within
the server's memory budget (128 MiB by default) plus 64 MiB.

Attacks (every client is bounded in count and stops with its attack):
  slow        1,000 connections sending a request header a byte every 10 s,
              reconnecting when dropped
  idle        10,000 connections that send nothing
  unanswered  64 requests nobody can serve (a query on a file), sent again
              a second after each answer
  headers     8 clients sending requests of 5,000 header names, over and over
  pipelined   40 connections that leave an 8 MiB answer unread while
              pipelining 16 MiB behind it
  oversized   40 one-part POSTs of 15 MiB each
"""

import argparse
import asyncio
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUDGET_MIB = 128
HOST = "127.0.0.1"


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def fetch_once(port, expected):
    """One normal GET of the 1 KiB file: True when answered whole within 1 s."""
    start = time.monotonic()
    try:
        with socket.create_connection((HOST, port), timeout=1.0) as s:
            s.sendall(b"GET /k1.bin HTTP/1.0\r\n\r\n")
            data = b""
            while True:
                left = 1.0 - (time.monotonic() - start)
                if left <= 0:
                    return False
                s.settimeout(left)
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
    except OSError:
        return False
    return data.startswith(b"HTTP/1.0 200") and data.endswith(expected)


def normal_client(port, expected_path, seconds):
    """The normal client, in a process of its own so the attackers cannot slow it: one GET a second."""
    with open(expected_path, "rb") as f:
        expected = f.read()
    asked = answered = 0
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        began = time.monotonic()
        asked += 1
        answered += fetch_once(port, expected)
        time.sleep(max(0.0, 1.0 - (time.monotonic() - began)))
    print(asked, answered)


class Normal:
    def __init__(self, port, expected_path, seconds):
        self.process = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--normal", str(port), expected_path, str(seconds)],
            stdout=subprocess.PIPE)

    def result(self):
        out, _ = self.process.communicate()
        asked, answered = map(int, out.split())
        return asked, answered


class Sampler(threading.Thread):
    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid, self.peak = pid, 0
        self.stop = threading.Event()

    def run(self):
        while not self.stop.is_set():
            self.peak = max(self.peak, rss_kib(self.pid))
            self.stop.wait(0.1)


# ---------------------------------------------------------------- attacks


async def opened(port):
    try:
        return await asyncio.open_connection(HOST, port)
    except OSError:
        await asyncio.sleep(0.05)
        return None


async def close(writer):
    try:
        writer.close()
        await writer.wait_closed()
    except (OSError, ConnectionError):
        pass


async def slow_client(port, until):
    header = b"GET /k1.bin HTTP/1.0\r\nX-Slow: " + b"a" * 64 + b"\r\n\r\n"
    while time.monotonic() < until:
        pair = await opened(port)
        if not pair:
            continue
        reader, writer = pair
        try:
            for byte in header:
                writer.write(bytes([byte]))
                await writer.drain()
                # Dropped while waiting: reconnect at once.
                try:
                    if await asyncio.wait_for(reader.read(1), timeout=min(10.0, max(0.01, until - time.monotonic()))) == b"":
                        break
                except asyncio.TimeoutError:
                    pass
                if time.monotonic() >= until:
                    break
        except (OSError, ConnectionError):
            pass
        await close(writer)


async def idle_client(port, until, ready):
    pair = await opened(port)
    ready.append(1)
    if not pair:
        return
    reader, writer = pair
    try:
        await asyncio.wait_for(reader.read(1), timeout=max(0.01, until - time.monotonic()))
    except (asyncio.TimeoutError, OSError, ConnectionError):
        pass
    await close(writer)


async def unanswered_client(port, until):
    while time.monotonic() < until:
        pair = await opened(port)
        if not pair:
            continue
        reader, writer = pair
        try:
            writer.write(b"GET /k1.bin?x=1 HTTP/1.0\r\n\r\n")
            await writer.drain()
            await asyncio.wait_for(reader.read(), timeout=max(0.01, until - time.monotonic()))
        except (asyncio.TimeoutError, OSError, ConnectionError):
            pass
        await close(writer)
        await asyncio.sleep(1.0)


async def headers_client(port, until):
    request = b"GET /k1.bin HTTP/1.0\r\n" + b"".join(b"X-N%d: 1\r\n" % i for i in range(5000)) + b"\r\n"
    while time.monotonic() < until:
        pair = await opened(port)
        if not pair:
            continue
        reader, writer = pair
        try:
            writer.write(request)
            await writer.drain()
            await asyncio.wait_for(reader.read(), timeout=max(0.01, until - time.monotonic()))
        except (asyncio.TimeoutError, OSError, ConnectionError):
            pass
        await close(writer)


async def pipelined_client(port, until):
    pair = await opened(port)
    if not pair:
        return
    reader, writer = pair
    block = b"p" * (1 << 20)
    try:
        writer.write(b"GET /m8.bin HTTP/1.0\r\nConnection: Keep-Alive\r\nUser-Agent: QoClient\r\n\r\n")
        for _ in range(16):
            writer.write(block)
            await asyncio.wait_for(writer.drain(), timeout=max(0.01, until - time.monotonic()))
        await asyncio.sleep(max(0.0, until - time.monotonic()))
    except (asyncio.TimeoutError, OSError, ConnectionError):
        pass
    await close(writer)


async def oversized_client(port, until):
    delimiter = b"-" * 29 + b"b"
    body = (delimiter + b'\r\nContent-Disposition: form-data; name="f"\r\n\r\n' + b"o" * (15 << 20) + b"\r\n"
            + delimiter + b"--\r\n")
    head = (b"POST /up HTTP/1.0\r\nContent-Type: multipart/form-data; boundary=" + b"-" * 27 + b"b\r\n"
            + b"Content-Length: %d\r\n\r\n" % len(body))
    while time.monotonic() < until:
        pair = await opened(port)
        if not pair:
            continue
        reader, writer = pair
        try:
            writer.write(head + body)
            await asyncio.wait_for(writer.drain(), timeout=max(0.01, until - time.monotonic()))
            await asyncio.wait_for(reader.read(), timeout=max(0.01, until - time.monotonic()))
        except (asyncio.TimeoutError, OSError, ConnectionError):
            pass
        await close(writer)


async def attack(name, port, seconds):
    until = time.monotonic() + seconds
    if name == "slow":
        tasks = [slow_client(port, until) for _ in range(1000)]
    elif name == "idle":
        ready = []
        tasks = []
        for _ in range(10000):
            tasks.append(asyncio.ensure_future(idle_client(port, until, ready)))
            if len(tasks) % 500 == 0:
                await asyncio.sleep(0.05)
    elif name == "unanswered":
        tasks = [unanswered_client(port, until) for _ in range(64)]
    elif name == "headers":
        tasks = [headers_client(port, until) for _ in range(8)]
    elif name == "pipelined":
        tasks = [pipelined_client(port, until) for _ in range(40)]
    else:
        tasks = [oversized_client(port, until) for _ in range(40)]
    await asyncio.gather(*tasks, return_exceptions=True)


ATTACKS = ["slow", "idle", "unanswered", "headers", "pipelined", "oversized"]


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--normal":
        normal_client(int(sys.argv[2]), sys.argv[3], float(sys.argv[4]))
        return
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--only", nargs="*", choices=ATTACKS)
    args = parser.parse_args()
    serve = os.path.join(args.build, "bin", "http_serve_folder")
    if not os.access(serve, os.X_OK):
        sys.exit(f"no {serve}: build the http_serve_folder target first")

    with tempfile.TemporaryDirectory() as site:
        k1 = os.urandom(1024)
        with open(os.path.join(site, "k1.bin"), "wb") as f:
            f.write(k1)
        with open(os.path.join(site, "m8.bin"), "wb") as f:
            f.write(os.urandom(8 << 20))
        port = free_port()
        server = subprocess.Popen([serve, site, str(port)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            if server.stdout.readline().strip() != b"ready":
                sys.exit("the server did not start")
            print(f"{'attack':<11} {'normal answered in 1 s':>23} {'peak RSS MiB':>13}")
            met = True
            for name in args.only or ATTACKS:
                sampler = Sampler(server.pid)
                sampler.start()
                normal = Normal(port, os.path.join(site, "k1.bin"), args.seconds)
                asyncio.run(attack(name, port, args.seconds))
                asked, answered = normal.result()
                sampler.stop.set()
                sampler.join()
                share = answered / max(1, asked)
                peak = sampler.peak / 1024
                ok = share >= 0.99 and peak <= BUDGET_MIB + 64
                met = met and ok
                print(f"{name:<11} {100 * share:>7.1f} % of {asked:<4} {'':>5} {peak:>13.1f}"
                      f"   {'goal met' if ok else 'goal NOT met'}")
                if server.poll() is not None:
                    sys.exit("the server ended during the attack")
                time.sleep(2)  # connections of the attack close
            print(f"goals (>= 99 % answered, peak <= {BUDGET_MIB + 64} MiB): {'met' if met else 'NOT met'}")
        finally:
            server.kill()
            server.wait()


if __name__ == "__main__":
    main()
