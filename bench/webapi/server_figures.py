#!/usr/bin/env python3
"""Figures of both servers under load: the program's web server and the stand-in data service.

For each server, on a copy of the demo seed (release build recommended):
  1. connections held: idle connections are opened in steps up to --flood; after
     each step a fresh client asks once. Printed: how many flood connections the
     server still holds, and whether the fresh client was served.
  2. CPU while refusing: with the flood in place and new clients knocking
     (connect, ask, close) for 10 s, the server's CPU time over that time.
  3. requests per second against nginx serving the same bytes, wrk at 64 and
     1 024 connections, with p99 and the answers that were not 2xx.
  4. RSS over a soak: wrk (64 connections) for --soak seconds against both at once;
     the resident memory sampled every 5 s: first, highest, last.
The program's server answers GET /api/files/<id>; the stand-in POST /api/db/
(a requestupdate poll, wrk's Lua script); nginx GETs the same bytes.
With --limit N both servers run with a descriptor limit of N (soft and hard), as
on a desktop with the usual 1 024.

Usage: server_figures.py <build dir> [--flood 3000] [--limit 1024] [--seconds 10] [--soak 180]
Not part of the test suite.
"""
import argparse
import json
import os
import pathlib
import re
import resource
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "webapp"))
from desktop_server import FILE_ID, Processes, free_port, seed_copy, start  # noqa: E402

POLL = json.dumps({"function": "requestupdate", "lang": "CZ",
                   "data": [["tolva", "languages", 0, "tolva", "translator", 4102444800000]]})


class LimitedProcesses(Processes):
    """Starts the servers under a descriptor limit (soft = hard) when one is given."""

    def __init__(self, limit):
        super().__init__()
        self.limit = limit

    def start(self, command, **kw):
        if self.limit and ("tolva-dataservice" in command[0] or command[0].endswith("/src/tolva")):
            command = ["prlimit", f"--nofile={self.limit}:{self.limit}", "--"] + list(command)
        return super().start(command, **kw)


def pid_of(processes, name):
    """The pid of a started server (prlimit execs it, so the pid is the server's)."""
    for p in processes.started:
        if any(name in str(a) for a in p.args):
            return p.pid
    raise RuntimeError(name + " was not started")


def cpu_seconds(pid):
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def rss_mib(pid):
    match = re.search(r"VmRSS:\s+(\d+)", pathlib.Path(f"/proc/{pid}/status").read_text())
    return int(match.group(1)) / 1024 if match else 0.0


def ask(port, request, timeout=5, source="127.0.0.1"):
    """The status of one request on a fresh connection; 0 when none came (refused, closed, timed out).
    The connection ends with a reset, so that many of them leave no ports waiting on this side."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0)) as s:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.sendall(request)
            data = b""
            while b"\r\n" not in data:
                chunk = s.recv(4096)
                if not chunk:
                    break
                data += chunk
    except OSError:
        return 0
    match = re.match(rb"HTTP/1\.[01] (\d{3})", data)
    return int(match.group(1)) if match else 0


def open_idle(port, count, sockets):
    for _ in range(count):
        try:
            s = socket.create_connection(("127.0.0.1", port), timeout=5)
            sockets.append(s)
        except OSError:
            break


def still_open(sockets):
    """Flood connections the server holds: neither closed nor answered (a refusal sends its 503 first)."""
    alive = 0
    for s in sockets:
        s.setblocking(False)
        try:
            s.recv(1, socket.MSG_PEEK)
        except BlockingIOError:
            alive += 1
        except OSError:
            pass
    return alive


def flood_figures(name, port, pid, request, flood):
    print(f"== {name}: idle connections from 127.0.0.1; after each step one browser asks from 127.0.0.2")
    sockets, steps = [], []
    step = max(1, flood // 6)
    while len(sockets) < flood:
        open_idle(port, min(step, flood - len(sockets)), sockets)
        time.sleep(0.5)
        steps.append((len(sockets), still_open(sockets), ask(port, request, source="127.0.0.2")))
    for opened, held, status in steps:
        print(f"  opened {opened}: held {held}, fresh client {status or 'refused'}")
    # New clients knocking from the flooding address (each about 50 a second)
    # and browsers from another while the flood stays: the server's CPU over 10 s.
    stop = threading.Event()
    answers = {}

    def knock(source):
        while not stop.is_set():
            status = ask(port, request, timeout=2, source=source)
            key = f"{source} {status or 'refused'}"
            answers[key] = answers.get(key, 0) + 1
            time.sleep(0.02)

    before, t0 = cpu_seconds(pid), time.monotonic()
    knockers = [threading.Thread(target=knock, args=("127.0.0.1" if i < 6 else "127.0.0.2",)) for i in range(8)]
    for k in knockers:
        k.start()
    time.sleep(10)
    stop.set()
    for k in knockers:
        k.join()
    used = cpu_seconds(pid) - before
    print(f"  knocking 10 s beside the flood: CPU {100 * used / (time.monotonic() - t0):.0f} % of one core; "
          f"answers {dict(sorted(answers.items()))}")
    for s in sockets:
        s.close()
    time.sleep(1)


def wrk(url, connections, seconds, script=None, threads=4):
    command = ["wrk", f"-t{threads}", f"-c{connections}", f"-d{seconds}s", "--latency", "--timeout", "10s"]
    if script:
        command += ["-s", str(script)]
    run = subprocess.run(command + [url], capture_output=True, text=True)
    if run.returncode != 0 or "Requests/sec" not in run.stdout:
        raise RuntimeError(f"wrk failed on {url}: {run.stdout[-500:]} {run.stderr[-500:]}")
    out = run.stdout
    rps = float(re.search(r"Requests/sec:\s+([0-9.]+)", out).group(1))
    p99 = re.search(r"^\s+99%\s+([0-9.]+)(us|ms|s)\s*$", out, re.M)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    bad = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", out)
    errors = re.search(r"Socket errors:(.*)", out)
    return rps, float(p99.group(1)) * scale, int(bad.group(1)) if bad else 0, errors.group(1).strip() if errors else ""


def start_nginx(processes, work, bodies):
    root = work / "nginx"
    for path, body in bodies.items():
        target = root / "html" / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(body)
    (root / "logs").mkdir(parents=True, exist_ok=True)
    port = free_port()
    (root / "nginx.conf").write_text(f"""
{'user root;' if os.geteuid() == 0 else ''}
worker_processes {len(os.sched_getaffinity(0))};
worker_rlimit_nofile 8192;
daemon off;
pid {root}/nginx.pid;
error_log {root}/logs/error.log;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  gzip off;
  sendfile on;
  keepalive_requests 1000000;
  default_type application/json;
  client_body_temp_path {root}/tmp;
  proxy_temp_path {root}/tmp;
  fastcgi_temp_path {root}/tmp;
  uwsgi_temp_path {root}/tmp;
  scgi_temp_path {root}/tmp;
  server {{ listen 127.0.0.1:{port}; root {root}/html; }}
}}
""")
    processes.start(["nginx", "-p", str(root), "-c", str(root / "nginx.conf")], stderr=subprocess.DEVNULL)
    for _ in range(100):
        if ask(port, b"GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n") in (200, 404):
            return port
        time.sleep(0.1)
    raise RuntimeError("nginx did not start")


def body_of(port, request):
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.sendall(request)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    if not head.startswith(b"HTTP/1.1 200"):
        raise RuntimeError("no 200 answer: " + head.decode(errors="replace"))
    return body


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--flood", type=int, default=3000)
    parser.add_argument("--limit", type=int, default=0)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--soak", type=int, default=180)
    args = parser.parse_args()
    for tool in ("wrk", "nginx", "prlimit"):
        if not shutil.which(tool):
            print(f"server_figures: not available ({tool} missing)")
            return 1
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    processes = LimitedProcesses(args.limit)
    work = pathlib.Path(tempfile.mkdtemp(prefix="tolva-server-figures-"))
    work.chmod(0o755)
    try:
        base, files_body = start(pathlib.Path(args.build), work, seed_copy(work, products=500), processes, rows=500)
        ours = int(base.rsplit(":", 1)[1].strip("/"))
        service = re.search(r"listening on http://[^:]+:(\d+)", (work / "dataservice.out").read_text())
        stand_in = int(service.group(1))
        ours_pid, stand_in_pid = pid_of(processes, "/src/tolva"), pid_of(processes, "tolva-dataservice")
        files_path = f"/api/files/{FILE_ID}"
        files_get = f"GET {files_path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode()
        poll = (f"POST /api/db/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                f"Content-Length: {len(POLL)}\r\nConnection: close\r\n\r\n{POLL}").encode()
        poll_body = body_of(stand_in, poll)
        script = work / "poll.lua"
        script.write_text('wrk.method = "POST"\nwrk.headers["Content-Type"] = "application/json"\n'
                          f"wrk.body = {json.dumps(POLL)}\n")
        nginx = start_nginx(processes, work, {files_path: files_body, "/api/db/poll": poll_body})
        print(f"descriptor limit of the servers: {args.limit or 'as started (' + str(hard) + ', raised by the program)'}; "
              f"{len(os.sched_getaffinity(0))} cores; load {os.getloadavg()[0]:.1f}")
        print(f"files answer {len(files_body)} bytes; stand-in poll answer {len(poll_body)} bytes")

        flood_figures("program's web server", ours, ours_pid, files_get, args.flood)
        flood_figures("stand-in", stand_in, stand_in_pid, poll, args.flood)

        for connections in (64, 1024):
            print(f"== {connections} connections, {args.seconds} s a run")
            for name, url, script_path, theirs_url in (
                    ("program files", f"http://127.0.0.1:{ours}{files_path}", None,
                     f"http://127.0.0.1:{nginx}{files_path}"),
                    ("stand-in poll", f"http://127.0.0.1:{stand_in}/api/db/", script,
                     f"http://127.0.0.1:{nginx}/api/db/poll")):
                theirs = wrk(theirs_url, connections, args.seconds)
                mine = wrk(url, connections, args.seconds, script_path)
                print(f"  {name}: ours {mine[0]:.0f}/s p99 {mine[1]:.1f} ms non-2xx {mine[2]} {mine[3]} | "
                      f"nginx {theirs[0]:.0f}/s p99 {theirs[1]:.1f} ms | ratio {mine[0] / theirs[0]:.2f}")

        if args.soak:
            print(f"== soak: {args.soak} s, 64 connections on each server at once")
            samples = {"program": [], "stand-in": []}
            results = {}

            def soak(name, *wrk_args):
                results[name] = wrk(*wrk_args)

            runs = [threading.Thread(target=soak, args=("program", f"http://127.0.0.1:{ours}{files_path}", 64, args.soak)),
                    threading.Thread(target=soak, args=("stand-in", f"http://127.0.0.1:{stand_in}/api/db/", 64,
                                                        args.soak, script))]
            for r in runs:
                r.start()
            end = time.monotonic() + args.soak
            while time.monotonic() < end:
                samples["program"].append(rss_mib(ours_pid))
                samples["stand-in"].append(rss_mib(stand_in_pid))
                time.sleep(5)
            for r in runs:
                r.join()
            time.sleep(5)
            for name, pid in (("program", ours_pid), ("stand-in", stand_in_pid)):
                s = samples[name]
                r = results.get(name, (0, 0, 0, ""))
                print(f"  {name}: {r[0] * args.soak:.0f} requests ({r[0]:.0f}/s, p99 {r[1]:.1f} ms, non-2xx {r[2]}); "
                      f"RSS MiB: first {s[0]:.0f}, highest {max(s):.0f}, last under load {s[-1]:.0f}, "
                      f"5 s after {rss_mib(pid):.0f}")
        return 0
    finally:
        processes.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
