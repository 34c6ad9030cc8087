#!/usr/bin/env python3
"""One player floods another with trade requests; the victim is a real headless client.

Starts quendrith-server (the one given, so that an older build can be compared), a headless
client that signs in and stands in the world, and a flooder on the game link that sends
`--requests` trade requests naming the victim as fast as the server takes them. Prints, every
second, the victim's resident memory, whether its process still runs, and what the server's log
says of it; at the end whether the victim's link was closed (its log) and the trade requests
its feed shows.

    bench/characters/victim_memory.py --bin build/bin --requests 1000000
"""
import argparse
import os
import socket
import struct
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "e2e"))
import e2ekit as k  # noqa: E402


def packet(body):
    data = body.encode("utf-8")
    return struct.pack("<i", len(data)) + data


def read_packet(sock):
    head = b""
    while len(head) < 4:
        more = sock.recv(4 - len(head))
        if not more:
            return None
        head += more
    length = struct.unpack("<i", head)[0]
    body = b""
    while len(body) < length:
        more = sock.recv(length - len(body))
        if not more:
            return None
        body += more
    return body.decode("utf-8", "replace")


def sign_up(port, account, password, nickname):
    s = socket.create_connection(("127.0.0.1", port))
    for body in (f"0\n0\n{account}\n{password}", f"0\n1\n{account}\n{password}",
                 f"0\n2\n{account}\n{password}\n{nickname}"):
        s.sendall(packet(body))
        read_packet(s)
    return s


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True, help="folder of quendrith (the client)")
    ap.add_argument("--server-bin", help="folder of the quendrith-server to use (default --bin)")
    ap.add_argument("--requests", type=int, default=1_000_000)
    ap.add_argument("--watch", type=float, default=60,
                    help="seconds the victim stands in the world once the flood begins")
    args = ap.parse_args()
    work = tempfile.TemporaryDirectory(prefix="victim-memory-")
    with k.Server(args.server_bin or args.bin, work.name) as server:
        victim = k.Client(args.bin, server, work.name, "victim",
                          k.intro() + k.register("victim001", "pw345678") + k.login() +
                          k.enter_world("受害者") + "dump HUD/SmallFeed/SmallChannel\n"
                          f"wait {args.watch}\n"
                          "dump HUD/SmallFeed/SmallChannel\n")
        victim.start()
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            with open(victim.out_path, encoding="utf-8", errors="replace") as f:
                if "SmallChannel" in f.read():
                    break
            time.sleep(0.2)
        else:
            sys.exit("the victim never entered the world")
        flooder = sign_up(server.game_port, "flooder01", "pw345678", "洪水")
        # Whatever the server sends the flooder is read and dropped, so it never backs up.
        threading.Thread(target=lambda: [None for _ in iter(lambda: flooder.recv(65536), b"")],
                         daemon=True).start()
        one = packet("1\n0\n洪水\n受害者")
        batch = one * 10000
        samples = []
        start = time.monotonic()
        sent = 0

        def sample(label):
            samples.append((time.monotonic() - start, rss_kib(victim.proc.pid),
                            victim.proc.poll() is None, label))
            t, rss, alive, what = samples[-1]
            print(f"{t:7.1f} s  victim RSS {rss} KiB  running {alive}  {what}", flush=True)

        sample("before the flood")
        next_sample = time.monotonic() + 1
        while sent < args.requests:
            n = min(10000, args.requests - sent)
            flooder.sendall(batch if n == 10000 else one * n)
            sent += n
            if time.monotonic() >= next_sample:
                sample(f"{sent} requests sent")
                next_sample += 1
        sample(f"all {sent} requests sent")
        while victim.proc.poll() is None and time.monotonic() - start < args.watch + 30:
            time.sleep(1)
            sample("after the flood")
        result = victim.wait(timeout=30)
        log = server.log_text()
    closed = "does not read its messages; closing it" in log
    feeds = result.output.dumps("SmallChannel")
    requests_in_feed = feeds[-1]["text"].count("收到玩家") if len(feeds) > 1 else None
    print(f"server closed a connection for unread output: {closed}")
    print("server log lines on the flood:")
    for line in log.splitlines():
        if "over the rate" in line or "unread" in line or "closing it" in line:
            print("   ", line[:160])
    rss = [s[1] for s in samples if s[1]]
    print(f"victim RSS: first {rss[0]} KiB, last {rss[-1]} KiB, most {max(rss)} KiB")
    print(f"victim's script finished: {result.returncode == 0}; trade requests in its feed: "
          f"{requests_in_feed}")


if __name__ == "__main__":
    main()
