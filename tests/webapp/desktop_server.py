"""The desktop program with its web server on loopback, over the stand-in
service with a copy of the demo seed: for the browser click-through against the
real server and for the web benchmark.

The copy can carry what the shared demo data leaves out (other tests rely on
it as it is): a first data file of many products, and a product with a safety
data sheet file and ADR data.
"""
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import time
import urllib.request

SOURCE = pathlib.Path(__file__).resolve().parents[2]
FILE_ID = 2000001
# The grid columns an installation publishes (rows of the service's web column table):
# pictograms, H statements, package, ADR and safety card.
WEB_COLUMNS = '["1","2","3","4","5"]'
# All seven: the class names and average amounts too.
ALL_WEB_COLUMNS = '["1","2","3","4","5","6","7"]'


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(url, timeout=10):
    request = urllib.request.Request(url, headers={"Accept-Encoding": "identity"})
    with urllib.request.urlopen(request, timeout=timeout) as answer:
        return answer.status, answer.headers.get("Content-Type", ""), answer.read()


class Processes:
    """Programs started here, each in a process group of its own, stopped in reverse order."""

    def __init__(self):
        self.started = []

    def start(self, command, **kw):
        p = subprocess.Popen(command, start_new_session=True, **kw)
        self.started.append(p)
        return p

    def stop(self):
        for p in reversed(self.started):
            if p.poll() is None:
                os.killpg(p.pid, signal.SIGTERM)
                try:
                    p.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
                    p.wait()


def seed_copy(work, products=0, documents=False):
    seed = work / "seed"
    shutil.copytree(SOURCE / "dataservice" / "seed", seed)
    path = seed / "demo" / f"t{FILE_ID}.json"
    rows = json.loads(path.read_text(encoding="utf-8"))
    if documents:
        # The acetone: its safety data sheet (sheet 2000002 with a file) and its ADR row (UN 1090).
        rows[0]["data"]["bl"] = 2000002
        rows[0]["data"]["adr"] = 2
        # The spirit names a sheet the service holds no file of: a missing document.
        rows[1]["data"]["bl"] = 2000003
        sheets_path = seed / "demo" / "msds.json"
        sheets = json.loads(sheets_path.read_text(encoding="utf-8"))
        for sheet in sheets:
            if sheet["id"] == 2000002:
                sheet["data"]["files"] = [["aceton_technicky.pdf", "2025-06-01", 0, 1, 0]]
            if sheet["id"] == 2000003:
                sheet["data"]["files"] = []
        sheets_path.write_text(json.dumps(sheets, ensure_ascii=False), encoding="utf-8")
        from fixture_server import pdf
        (seed / "files" / "demo" / "msds").mkdir(parents=True, exist_ok=True)
        (seed / "files" / "demo" / "msds" / "aceton_technicky.pdf").write_bytes(pdf("Safety data sheet: acetone (demo)"))
    if products:
        grown = []
        for n in range(products):
            row = json.loads(json.dumps(rows[n % len(rows)]))
            row["id"] = FILE_ID + n
            if n >= len(rows):
                row["data"]["nazev_prod"] += f" ({n // len(rows) + 1})"
                row["indexchar"] = row["data"]["nazev_prod"]
            row["indexint"] = n + 1
            grown.append(row)
        rows = grown
    path.write_text(json.dumps(rows, ensure_ascii=False), encoding="utf-8")
    return seed


def start(build, work, seed, processes, rows=0, wait_s=180, language=None, columns=WEB_COLUMNS):
    """Starts the stand-in on the seed and the program with its web server;
    gives the base URL once the first data file answers (with `rows` rows when given).
    With a language, a session before picks it on the flag and closes, as a
    returning user's last session did: the program then starts in it."""
    build = pathlib.Path(build)
    out_path = work / "dataservice.out"
    processes.start([str(build / "dataservice" / "tolva-dataservice"), "--port", "0", "--data", str(work / "ds"),
                     "--seed", str(seed)], stdout=out_path.open("w"), stderr=subprocess.STDOUT)
    service = ""
    for _ in range(300):
        match = re.search(r"listening on (http://\S+)", out_path.read_text())
        if match:
            service = match.group(1)
            break
        time.sleep(0.1)
    if not service:
        raise RuntimeError("the stand-in service did not start: " + out_path.read_text())
    # A runtime folder of its own: the program's one-instance lock lives there,
    # and another run beside this one must not take the start over.
    env = dict(os.environ, XDG_CONFIG_HOME=str(work / "config"), XDG_CACHE_HOME=str(work / "cache"),
               XDG_RUNTIME_DIR=str(work / "run"), QT_QPA_PLATFORM="offscreen", TOLVA_WEB_BIND="127.0.0.1", TOLVA_USER="admin", TOLVA_PASS="admin123",
               TOLVA_WEB_COLUMNS=columns)
    (work / "config").mkdir(exist_ok=True)
    (work / "cache").mkdir(exist_ok=True)
    (work / "run").mkdir(mode=0o700, exist_ok=True)
    subprocess.run([str(build / "tools" / "run-settings" / "tolva-run-settings"), str(work / "config" / "tolva"),
                    service, "demo"], check=True, env=env, stdout=subprocess.DEVNULL)
    if language:
        session_log = work / "language-session.out"
        with session_log.open("w") as out:
            session = subprocess.run([str(build / "tools" / "language-session" / "tolva-language-session"), language],
                                     env=env, stdout=out, stderr=subprocess.STDOUT, timeout=wait_s)
        if session.returncode != 0:
            raise RuntimeError(f"the session choosing {language} failed: " + session_log.read_text()[-2000:])
    port = free_port()
    log = work / "tolva.out"
    program = processes.start([str(build / "src" / "tolva"), "-html", "-port", str(port)], env=env,
                              stdout=log.open("w"), stderr=subprocess.STDOUT)
    base = f"http://127.0.0.1:{port}/"
    deadline = time.monotonic() + wait_s
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise RuntimeError("the program ended: " + log.read_text()[-2000:])
        try:
            status, _, body = get(base + f"api/files/{FILE_ID}")
            answer = json.loads(body)
            if status == 200 and answer.get("status") == 200 and (not rows or answer.get("rowcount") == rows):
                return base, body
        except (OSError, ValueError):
            pass
        time.sleep(0.5)
    raise RuntimeError(f"the web server did not list data file {FILE_ID}: " + log.read_text()[-2000:])
