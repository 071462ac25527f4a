#!/usr/bin/env python3
"""The desktop program's web server against nginx on the same read paths.

The stand-in service and the program (offscreen, web server on loopback) start
on a copy of the demo seed; nginx serves the program's unpacked browser
application and, at the same paths, the bytes the program answers for the API
reads (init, refresh, files, a safety data sheet). Then:
  1. the same raw requests go to both and their status codes are compared;
     a difference that is not one of the known ones below fails the run;
  2. with --seconds N and wrk installed, every read path is loaded with wrk
     (64 connections, and --connections for more) against both, alternately,
     and our requests per second over nginx's are printed with both p99.
Usage: read_paths_vs_nginx.py <build dir> [--seconds N] [--connections 64,1024]
"""
import argparse
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SOURCE = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(SOURCE / "tests" / "webapp"))
from desktop_server import FILE_ID, Processes, free_port, seed_copy, start  # noqa: E402

SHEET_ID = 2000002  # the demo acetone's safety data sheet

# Where the two may answer differently on purpose, by request name.
KNOWN = {
    "dot file": "ours never serves names starting with a dot (.hash is the application's version)",
    "encoded traversal": "nginx decodes %2F and resolves the path inside its root; ours refuses encoded slashes",
    "range": "ours ignores Range and sends the whole file (allowed by RFC 9110)",
    "plain traversal": "both refuse: nginx with 400 (a path above its root), ours with 404",
    "NUL byte": "both refuse: nginx with 400, ours with 404 (no such file)",
    "long URI": "both refuse: nginx with 414, ours with 431 (its limit is on the whole request head)",
}


def raw(port, request, timeout=10):
    """The status code of one raw request (the connection closed after it); 0 when none came."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(request)
        data = b""
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        except (socket.timeout, ConnectionResetError):
            pass
    match = re.match(rb"HTTP/1\.[01] (\d{3})", data)
    return int(match.group(1)) if match else 0, data


def header(data, name):
    match = re.search(rb"\r\n" + name.encode() + rb":\s*([^\r\n]*)", data, re.I)
    return match.group(1).decode() if match else ""


def get(port, path, extra=b""):
    return raw(port, b"GET " + path.encode() + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + b"\r\n")


def body_of(data):
    head, _, body = data.partition(b"\r\n\r\n")
    if re.search(rb"\r\nTransfer-Encoding:\s*chunked", head, re.I):
        out, rest = b"", body
        while rest:
            size_line, _, rest = rest.partition(b"\r\n")
            size = int(size_line.split(b";")[0], 16)
            if size == 0:
                break
            out, rest = out + rest[:size], rest[size + 2:]
        return out
    return body


def start_nginx(processes, work, app_folder, api_bodies):
    root = work / "nginx"
    shutil.copytree(app_folder, root / "html")
    for path, body in api_bodies.items():
        target = root / "html" / path.lstrip("/")
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(body)
    (root / "logs").mkdir()
    port = free_port()
    workers = len(os.sched_getaffinity(0))
    (root / "nginx.conf").write_text(f"""
{'user root;' if os.geteuid() == 0 else ''}
worker_processes {workers};
daemon off;
pid {root}/nginx.pid;
error_log {root}/logs/error.log;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  gzip off;
  sendfile on;
  keepalive_requests 1000000;
  default_type application/octet-stream;
  types {{ text/html html; text/css css; application/javascript js; application/json json; }}
  client_body_temp_path {root}/tmp;
  proxy_temp_path {root}/tmp;
  fastcgi_temp_path {root}/tmp;
  uwsgi_temp_path {root}/tmp;
  scgi_temp_path {root}/tmp;
  server {{
    listen 127.0.0.1:{port};
    root {root}/html;
  }}
}}
""")
    processes.start(["nginx", "-p", str(root), "-c", str(root / "nginx.conf")], stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            if get(port, "/index.html")[0] == 200:
                return port
        except OSError:
            pass
        time.sleep(0.1)
    raise RuntimeError("nginx did not start")


def status_checks(ours, nginx):
    """(name, request bytes) pairs; validators are taken from each server's own first answer."""
    def req(method, path, extra=b"", version=b"HTTP/1.1", host=True):
        line = method.encode() + b" " + path.encode() + b" " + version + b"\r\n"
        return line + (b"Host: 127.0.0.1\r\n" if host else b"") + b"Connection: close\r\n" + extra + b"\r\n"

    checks = [
        ("start page", lambda port: req("GET", "/")),
        ("index page", lambda port: req("GET", "/index.html")),
        ("style sheet", lambda port: req("GET", "/api/css/app.css")),
        ("script", lambda port: req("GET", "/api/static/app.js")),
        ("head of a file", lambda port: req("HEAD", "/api/css/app.css")),
        ("missing file", lambda port: req("GET", "/api/css/none.css")),
        ("missing script", lambda port: req("GET", "/api/static/none.js")),
        ("unknown page", lambda port: req("GET", "/nothing.html")),
        ("dot file", lambda port: req("GET", "/api/html/.hash")),
        ("encoded traversal", lambda port: req("GET", "/api/css/..%2f..%2findex.html")),
        ("plain traversal", lambda port: req("GET", "/api/css/../../../../etc/passwd")),
        ("NUL byte", lambda port: req("GET", "/api/css/app.css%00.png")),
        ("no Host in HTTP/1.1", lambda port: req("GET", "/index.html", host=False)),
        ("two Host headers", lambda port: req("GET", "/index.html", b"Host: 127.0.0.1\r\n")),
        ("delete", lambda port: req("DELETE", "/api/css/app.css")),
        ("trace", lambda port: req("TRACE", "/index.html")),
        ("range", lambda port: req("GET", "/api/css/app.css", b"Range: bytes=0-9\r\n")),
        ("gzip transfer coding", lambda port: req("GET", "/index.html", b"Transfer-Encoding: gzip\r\n")),
        ("long URI", lambda port: req("GET", "/api/css/" + "a" * 9000 + ".css")),
        ("HTTP/2 preface", lambda port: b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"),
        ("garbage", lambda port: b"\x16\x03\x01\x00\xa5\x01\x00\x00\xa1\x03\x03" + b"\0" * 40),
    ]
    # Conditional requests with the server's own validators.
    for name, path in (("css", "/api/css/app.css"), ("index", "/index.html")):
        for kind, field in (("ETag", "If-None-Match"), ("Last-Modified", "If-Modified-Since")):
            def make(port, path=path, kind=kind, field=field):
                value = header(get(port, path)[1], kind)
                return req("GET", path, f"{field}: {value}\r\n".encode() if value else b"")
            checks.append((f"{field} of the {name}", make))
    results, unexpected = [], []
    for name, make in checks:
        codes = []
        for port in (nginx, ours):
            try:
                codes.append(raw(port, make(port))[0])
            except OSError as e:
                codes.append(f"error {e.__class__.__name__}")
        same = codes[0] == codes[1]
        note = "" if same else KNOWN.get(name, "")
        if not same and not note:
            unexpected.append(name)
        results.append((name, codes[0], codes[1], "same" if same else ("known: " + note if note else "DIFFERS")))
    return results, unexpected


def wrk(url, connections, seconds, threads=4):
    out = subprocess.run(["wrk", f"-t{threads}", f"-c{connections}", f"-d{seconds}s", "--latency", url],
                         capture_output=True, text=True, check=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([0-9.]+)", out).group(1))
    p99 = re.search(r"^\s+99%\s+([0-9.]+)(us|ms|s)\s*$", out, re.M)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    bad = re.search(r"Non-2xx or 3xx responses:\s+(\d+)", out)
    return rps, float(p99.group(1)) * scale, int(bad.group(1)) if bad else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=int, default=0)
    parser.add_argument("--connections", default="64")
    args = parser.parse_args()
    if not shutil.which("nginx"):
        print("read_paths_vs_nginx: not available (nginx missing; scripts/install-deps installs it)")
        return 1
    processes = Processes()
    work = pathlib.Path(tempfile.mkdtemp(prefix="tolva-read-paths-"))
    work.chmod(0o755)
    try:
        base, _ = start(pathlib.Path(args.build), work, seed_copy(work, documents=True), processes)
        ours = int(base.rsplit(":", 1)[1].strip("/"))
        apps = [p.parent for p in work.rglob("webapi/index.html") if "nginx" not in p.parts and "seed" not in p.parts]
        if not apps:
            raise RuntimeError("the program's browser application was not found under " + str(work))
        api_paths = ["/api/init", "/api/refresh/0", f"/api/files/{FILE_ID}", f"/api/msds/{SHEET_ID}"]
        bodies = {}
        for path in api_paths:
            code, data = get(ours, path, b"Accept-Encoding: identity\r\n")
            if code == 200:
                bodies[path] = body_of(data)
            else:
                print(f"  {path}: ours answered {code}, left out of the rates")
        nginx = start_nginx(processes, work, apps[0], bodies)

        results, unexpected = status_checks(ours, nginx)
        width = max(len(r[0]) for r in results)
        print(f"{'request':<{width}}  nginx  ours  ")
        for name, theirs, mine, verdict in results:
            print(f"{name:<{width}}  {theirs!s:>5}  {mine!s:>4}  {verdict}")

        if args.seconds and shutil.which("wrk"):
            paths = ["/index.html", "/api/css/app.css", "/api/static/app.js"] + list(bodies)
            for connections in (int(c) for c in args.connections.split(",")):
                print(f"== {connections} connections, {args.seconds} s a run")
                for path in paths:
                    theirs = wrk(f"http://127.0.0.1:{nginx}{path}", connections, args.seconds)
                    mine = wrk(f"http://127.0.0.1:{ours}{path}", connections, args.seconds)
                    print(f"  {path}: ours {mine[0]:.0f}/s p99 {mine[1]:.2f} ms (non-2xx {mine[2]}), "
                          f"nginx {theirs[0]:.0f}/s p99 {theirs[1]:.2f} ms, ratio {mine[0] / theirs[0]:.2f}")
        if unexpected:
            print("read_paths_vs_nginx: status codes differ: " + ", ".join(unexpected))
            return 1
        return 0
    finally:
        processes.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
