#!/usr/bin/env python3
"""A stand-in for the program's web server, for the browser test: serves the
browser application from the built archive with the listener's routing rules
and answers the web API with canned data of two data files.

  fixture_server.py ARCHIVE --lang CZ|EN [--port N] [--key KEY]

With --key the API methods (not the application's files) answer 401 unless
the request carries the key (header X-Access-Key or the query item key=).

Prints "listening on http://127.0.0.1:PORT/" first. Besides the API it
answers POST /fixture/bump/<file id> (the file gets one more product and its
stamp moves on), POST /fixture/force/<file id> (one more product, the same
stamp, and the next refresh says "forcerefresh") and GET /fixture/requests
(the API paths asked so far, as JSON).
"""
import argparse
import http.server
import json
import pathlib
import threading
import time
import urllib.parse
import zipfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
SEED = ROOT / "dataservice" / "seed" / "tolva"

TEXTS = {
    "CZ": {
        "files": [(2000001, "Sklad chemikálií", "Demo s.r.o."), (2000002, "Laboratoř", "Demo s.r.o.")],
        "columns": ["Název produktu", "Bezpečnostní list", "Piktogramy", "H-věty", "Balení", "ADR", "Bezpečnostní karta"],
        "addon": ("Návod k použití", "Návod"),
        "aou": ["Sklad chemikálií", "Laboratoř 2"],
        "h": {"H225": "Vysoce hořlavá kapalina a páry.", "H319": "Způsobuje vážné podráždění očí.",
              "H336": "Může způsobit ospalost nebo závratě.", "H290": "Může být korozivní pro kovy.",
              "H314": "Způsobuje těžké poleptání kůže a poškození očí."},
        "p": {"P210": "Chraňte před teplem.", "P280": "Používejte ochranné rukavice."},
        "copyright": "© 2026 Tolva",
    },
    "EN": {
        "files": [(2000001, "Chemical store", "Demo Ltd."), (2000002, "Laboratory", "Demo Ltd.")],
        "columns": ["Product name", "Safety data sheet", "Pictograms", "H statements", "Package", "ADR", "Safety card"],
        "addon": ("Instructions for use", "Instructions"),
        "aou": ["Chemical store", "Laboratory 2"],
        "h": {"H225": "Highly flammable liquid and vapour.", "H319": "Causes serious eye irritation.",
              "H336": "May cause drowsiness or dizziness.", "H290": "May be corrosive to metals.",
              "H314": "Causes severe skin burns and eye damage."},
        "p": {"P210": "Keep away from heat.", "P280": "Wear protective gloves."},
        "copyright": "© 2026 Tolva",
    },
}


def pdf(text):
    """A one-page PDF whose text poppler reads back (ASCII only)."""
    safe = text.encode("ascii", "replace").decode().replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
    stream = f"BT /F1 18 Tf 72 760 Td ({safe}) Tj ET".encode()
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


class Fixture:
    def __init__(self, archive, lang, key=""):
        self.key = key
        self.lang = lang
        self.texts = TEXTS[lang]
        with zipfile.ZipFile(archive) as z:
            self.files = {name: z.read(name) for name in z.namelist() if not name.endswith("/")}
        keys = json.loads(self.files.get("translate.json", b"[]"))
        rows = json.loads((SEED / "translator.web.json").read_text(encoding="utf-8"))
        self.translate = {r["data"]["n"]: r["data"]["t"] for r in rows if r["lang"] == lang and r["data"]["n"] in keys}
        self.stamps = {2000001: 1765700000001, 2000002: -1}
        self.added = {}  # file ID -> products added since the start
        self.force = False
        self.requests = []
        self.lock = threading.Lock()

    def columns(self):
        t = self.texts["columns"]
        keys = [("nazev_prod", 220, True, False), ("msds", 110, False, False), ("ghs", 120, False, False),
                ("h", 160, False, True), ("package", 80, True, False), ("adr", 60, False, False),
                ("scard", 110, False, False)]
        return [{"key": k, "title": title, "width": w, "sort": s, "multirow": m, "typ": "c"}
                for (k, w, s, m), title in zip(keys, t)]

    def rows(self, file_id):
        if file_id == 2000002:
            # Texts from the register are data, never markup.
            return [{"id": 2000101, "nazev_prod": '<img src="x" onerror="window.injected=1">', "msds": "",
                     "addon": [{"id": 'x" onclick="window.injected=1', "name": "<b>a</b>", "atyp": ""}],
                     "aou": ["<script>window.injected=1</script>"], "ghs": ["GHS02\"><img src=x onerror=window.injected=1>"],
                     "h": [], "package": "", "adr": False, "scard": True}]
        if file_id != 2000001:
            return []
        name, atyp = self.texts["addon"]
        acetone = "Aceton technický" if self.lang == "CZ" else "Acetone technical"
        acid = "Kyselina chlorovodíková 35 %" if self.lang == "CZ" else "Hydrochloric acid 35 %"
        water = "Destilovaná voda" if self.lang == "CZ" else "Distilled water"
        rows = [
            {"id": 2000001, "nazev_prod": acetone, "msds": 2000002, "addon": [{"id": 2000001, "name": name, "atyp": atyp}],
             "aou": self.texts["aou"], "ghs": ["GHS02", "GHS07"], "h": ["H225", "H319", "H336"], "package": "10 l",
             "adr": True, "scard": True, "p": ["P210"]},
            {"id": 2000003, "nazev_prod": acid, "msds": 2000003, "addon": [], "aou": self.texts["aou"][:1],
             "ghs": ["GHS05", "GHS07"], "h": ["H290", "H314"], "package": "1 l", "adr": True, "scard": True, "p": ["P280"]},
            {"id": 2000004, "nazev_prod": water, "msds": "", "addon": [], "aou": [], "ghs": [], "h": [],
             "package": "5 l", "adr": False, "scard": True},
        ]
        for n in range(self.added.get(file_id, 0)):
            rows.append({"id": 2000005 + n, "nazev_prod": f"Ethanol 96 % ({n + 1})", "msds": "", "addon": [],
                         "aou": [], "ghs": ["GHS02"], "h": ["H225"], "package": "1 l", "adr": True, "scard": True})
        return rows

    def answer(self, path, key_header=""):
        """(status, content type, body) of a GET."""
        parts = [p for p in path.split("?")[0].split("/") if p]
        if not parts or parts[0] != "api":
            page = path.split("?")[0]
            if page == "/" or not page.endswith(".html") or page.lstrip("/") not in self.files:
                page = "/index.html"
            return 200, "text/html; charset=utf-8", self.files[page.lstrip("/")]
        method, args = (parts[1] if len(parts) > 1 else ""), parts[2:]
        with self.lock:
            self.requests.append(path)
        if method in ("images", "fonts", "css", "static"):
            body = self.files.get("/".join(["api", method] + args))
            if body is None:
                return 404, "text/html; charset=UTF-8", b""
            kind = {"svg": "image/svg+xml", "css": "text/css", "js": "text/javascript"}.get(args[-1].rsplit(".", 1)[-1],
                                                                                          "application/octet-stream")
            return 200, kind, body
        if self.key and method not in ("images", "fonts", "css", "static"):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(path).query)
            if key_header != self.key and query.get("key", [""])[0] != self.key:
                return 401, "text/html; charset=UTF-8", b""
        number = lambda i: int(args[i]) if len(args) > i and args[i].isdigit() else -1
        if method == "init":
            return self.json({"status": 200, "translate": self.translate or [], "columns": self.columns(),
                              "files": [{"id": i, "name": n, "company": c} for i, n, c in self.texts["files"]],
                              "p": self.texts["p"], "h": self.texts["h"], "copyright": self.texts["copyright"],
                              "timestamp": int(time.time()), "support": {"email": "podpora@tolva.example", "tel": "+420 555 123 456"}})
        if method == "refresh":
            with self.lock:
                force, self.force = self.force, False
            return self.json({"status": 200, "forcerefresh": force,
                              "refresh": {str(k): v for k, v in self.stamps.items()},
                              "timestamp": int(time.time()), "columns": self.columns()})
        if method == "files":
            file_id = number(0)
            known = {i: n for i, n, _ in self.texts["files"]}
            if file_id not in known:
                return self.json({"status": 204, "rowcount": 0, "id": 0, "lmd": "", "name": "", "rows": []})
            rows = self.rows(file_id)
            return self.json({"status": 200, "rowcount": len(rows), "id": file_id, "lmd": str(self.stamps[file_id]),
                              "name": known[file_id], "rows": rows})
        products = {r["id"]: r for r in self.rows(2000001)}
        if method == "msds" and number(0) in (2000002, 2000003):
            return 200, "application/pdf", pdf(f"Safety data sheet {number(0)}")
        if method == "addon" and number(0) == 2000001:
            return 200, "application/pdf", pdf("Attachment 2000001")
        if method in ("scard", "adr") and number(0) == 2000001 and number(1) in products:
            if method == "adr" and not products[number(1)]["adr"]:
                return 404, "text/html; charset=UTF-8", b""
            title = "Safety card" if method == "scard" else "ADR form"
            return 200, "application/pdf", pdf(f"{title} {number(1)}")
        if method in ("msds", "addon", "scard", "adr"):
            return 404, "text/html; charset=UTF-8", b""
        return 301, "", b""

    def json(self, value):
        return 200, "application/json; charset=UTF-8", json.dumps(value, ensure_ascii=False).encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("archive")
    parser.add_argument("--lang", default="CZ", choices=sorted(TEXTS))
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--key", default="")
    options = parser.parse_args()
    fixture = Fixture(options.archive, options.lang, options.key)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def send(self, status, kind, body, extra=()):
            self.send_response(status)
            if kind:
                self.send_header("Content-Type", kind)
            for name, value in extra:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            if self.path == "/fixture/requests":
                with fixture.lock:
                    return self.send(200, "application/json", json.dumps(fixture.requests).encode())
            status, kind, body = fixture.answer(self.path, self.headers.get("X-Access-Key", ""))
            self.send(status, kind, body, [("Location", "/index.html")] if status == 301 else ())

        def do_POST(self):
            parts = self.path.strip("/").split("/")
            if len(parts) == 3 and parts[:2] in (["fixture", "bump"], ["fixture", "force"]) and parts[2].isdigit():
                with fixture.lock:
                    file_id = int(parts[2])
                    fixture.added[file_id] = fixture.added.get(file_id, 0) + 1
                    if parts[1] == "bump":
                        fixture.stamps[file_id] = fixture.stamps.get(file_id, 0) + 1000
                    else:
                        fixture.force = True
                return self.send(200, "application/json", b"{}")
            self.send(404, "text/plain", b"")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    print(f"listening on http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
