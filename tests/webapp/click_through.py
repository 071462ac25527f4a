#!/usr/bin/env python3
"""Clicks through the browser application in headless Chromium over WebDriver:
the data files, a file's products with their pictograms, a product's safety
data sheet, attachment, safety card and ADR form (each must come back as a PDF
that poppler reads), sorting and the search field, and a screenshot of each
step.

  click_through.py --fixture ARCHIVE --lang CZ --lang EN --shots DIR
      starts tests/webapp/fixture_server.py per language (canned answers) and
      also checks the canned texts and that a changed stamp reloads the rows;
  click_through.py --base-url http://127.0.0.1:PORT/ --label NAME [--lang CZ] --shots DIR
      runs against a running web server of the program with whatever data it
      publishes; with --lang the page's texts must be that language's.
Exit status 0 when every step passed.
"""
import argparse
import base64
import json
import os
import pathlib
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

import reader_checks

HERE = pathlib.Path(__file__).resolve().parent
SEED_TEXTS = HERE.parents[1] / "dataservice" / "seed" / "tolva" / "translator.web.json"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
WAIT_S = 30  # a step that never happens fails after this long


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def http(method, url, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(url, data=data, method=method, headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(request, timeout=120) as answer:
            return json.loads(answer.read() or b"{}")
    except urllib.error.HTTPError as e:
        raise Failure(f"{method} {url}: {e.code} {e.read()[:500]!r}")


class Browser:
    """The few WebDriver commands the test needs."""

    def __init__(self, driver_url, language):
        self.base = driver_url
        caps = {"browserName": "chrome", "goog:chromeOptions": {
            "binary": shutil.which("chromium") or "/usr/bin/chromium",
            "args": ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,860", "--hide-scrollbars", "--lang=" + language,
                     "--no-first-run", "--disable-extensions", "--disable-background-networking"]}}
        self.session = http("POST", driver_url + "/session", {"capabilities": {"alwaysMatch": caps}})["value"]["sessionId"]
        self.url = f"{driver_url}/session/{self.session}"

    def close(self):
        try:
            http("DELETE", self.url)
        except Exception:
            pass

    def go(self, url):
        http("POST", self.url + "/url", {"url": url})

    def run(self, script, *args):
        return http("POST", self.url + "/execute/sync", {"script": script, "args": list(args)})["value"]

    def run_async(self, script, *args):
        return http("POST", self.url + "/execute/async", {"script": script, "args": list(args)})["value"]

    def find(self, css):
        found = http("POST", self.url + "/elements", {"using": "css selector", "value": css})["value"]
        return [e[ELEMENT] for e in found]

    def click(self, element):
        http("POST", f"{self.url}/element/{element}/click", {})

    def type(self, element, text):
        http("POST", f"{self.url}/element/{element}/value", {"text": text})

    def wait(self, script, what, *args):
        deadline = time.monotonic() + WAIT_S
        while True:
            value = self.run(script, *args)
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure("waited in vain for " + what)
            time.sleep(0.1)

    def shot(self, path):
        png = http("GET", self.url + "/screenshot")["value"]
        path.write_bytes(base64.b64decode(png))
        print("screenshot", path)


# The page fetches a document the way a click on its link would, and hands back what came.
FETCH = """
const done = arguments[arguments.length - 1];
fetch(arguments[0]).then(async (r) => {
  const bytes = new Uint8Array(await r.arrayBuffer());
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b);
  done({status: r.status, type: r.headers.get('Content-Type') || '', body: btoa(text)});
}).catch((e) => done({status: 0, type: '', body: '', error: String(e)}));
"""


def pdf_text(browser, url, work):
    answer = browser.run_async(FETCH, url)
    check(answer["status"] == 200, f"{url}: status {answer['status']} {answer.get('error', '')}")
    body = base64.b64decode(answer["body"])
    check(body.startswith(b"%PDF"), f"{url}: not a PDF ({answer['type']}, {body[:20]!r})")
    path = work / "document.pdf"
    path.write_bytes(body)
    text = subprocess.run(["pdftotext", "-q", str(path), "-"], capture_output=True, text=True)
    check(text.returncode == 0, f"{url}: poppler cannot read the PDF")
    check(text.stdout.strip() != "", f"{url}: the PDF holds no text")
    return text.stdout


ROWS = "return document.querySelectorAll('#grid:not([hidden]) tbody tr').length;"
IMAGES_LOADED = """
const images = [...document.querySelectorAll(arguments[0])];
return images.length > 0 && images.every((i) => i.complete && i.naturalWidth > 0);
"""


def seed_texts(language):
    rows = json.loads(SEED_TEXTS.read_text(encoding="utf-8"))
    return {r["data"]["n"]: r["data"]["t"] for r in rows if r["lang"] == language}


def click_through(browser, base, label, shots, work, fixture, key="", language=None):
    texts = {}
    query = "?key=" + urllib.parse.quote(key, safe="") if key else ""
    if key:
        # Without the key the page says what is missing instead of showing nothing.
        browser.go(base)
        browser.wait("return document.getElementById('state').textContent.includes('?key=');", "the missing key")
        check(not browser.find("#file-list button"), "no data without the key")
    if language:
        texts = seed_texts(language)

    # The data files.
    browser.go(base + query)
    browser.wait("return document.querySelectorAll('#file-list button').length > 0", "the data files")
    if texts:
        check(browser.run("return document.title;") == texts["web_title"], "the page title is the translated one")
        check(browser.run("return document.getElementById('files-heading').textContent;") == texts["web_files"],
              "the file list heading is translated")
        check(browser.run("return document.documentElement.lang;") == texts["web_lang"], "the page language")
    browser.shot(shots / f"webapp-{label}-1-files.png")

    # The products of the first file, with pictograms.
    files = browser.find("#file-list button")
    browser.click(files[0])
    browser.wait(ROWS, "the products of the first file")
    browser.wait(IMAGES_LOADED, "the pictograms in the grid", "#grid tbody .ghs img")
    count = browser.run(ROWS)
    if fixture:
        check(count == 3, f"three products, not {count}")
        first = browser.run("return document.querySelector('#grid tbody tr td').textContent;")
        check(first.startswith("Aceton"), f"the first product is the acetone, not {first}")

    # A product with pictograms, a safety data sheet and an ADR form: its detail and documents.
    lines = browser.find("#grid tbody tr")
    chosen = None
    for index, line in enumerate(lines):
        has = browser.run("const tr = document.querySelectorAll('#grid tbody tr')[arguments[0]];"
                          "return !!tr.querySelector('.ghs img') && !!tr.querySelector('a.msds') && "
                          "!!tr.querySelector('a.adr');", index)
        if has:
            chosen = index
            break
    check(chosen is not None, "a product with pictograms, a safety data sheet and an ADR form")
    cells = browser.find(f"#grid tbody tr:nth-child({chosen + 1}) td")
    browser.click(cells[0])
    browser.wait("return !document.getElementById('detail').hidden;", "the product's detail")
    browser.wait(IMAGES_LOADED, "the pictograms of the detail", "#detail-pictograms img")
    product = browser.run("return document.querySelector('#grid tbody tr.selected').dataset.id;")
    check(product is not None, "the chosen row is marked")
    hrefs = browser.run("return ['doc-msds','doc-scard','doc-adr'].map((id) => { const a = "
                        "document.getElementById(id); return a.hidden ? '' : a.href; });")
    for href, what in zip(hrefs, ("safety data sheet", "safety card", "ADR form")):
        check(href, f"the detail offers the {what}")
        text = pdf_text(browser, href, work)
        print(f"{label}: {what} {href}: {text.strip()[:60]!r}")
        if fixture:
            expected = {"safety card": f"Safety card {product}", "ADR form": f"ADR form {product}",
                        "safety data sheet": "Safety data sheet"}[what]
            check(expected in text, f"the {what} of product {product}")
        elif what == "safety card":
            check(("BEZPEČNOSTNÍ KARTA" in text or "SAFETY CARD" in text) and "ADR" not in text,
                  f"the safety card of product {product} is titled as one")
        elif what == "ADR form":
            check("UN" in text and "1090" in text, f"the ADR form of product {product} names its UN number")
    addons = browser.run("return [...document.querySelectorAll('#detail-addons a')].map((a) => a.href);")
    if fixture:
        check(len(addons) == 1, "one attachment")
    for href in addons[:1]:
        pdf_text(browser, href, work) if fixture else check(browser.run_async(FETCH, href)["status"] == 200, href)
    if fixture:
        phrases = browser.run("return document.getElementById('detail-h').textContent;")
        check(texts and "H225" in phrases and ("hořlavá" in phrases or "flammable" in phrases),
              "H statements with their texts")
    browser.shot(shots / f"webapp-{label}-2-product.png")

    # Sorting by the first sortable column, twice reverses.
    headers = browser.find("#grid thead th button.sort")
    check(headers, "a sortable column")
    browser.click(headers[0])
    up = browser.run("return [...document.querySelectorAll('#grid tbody tr')].map((r) => r.dataset.id);")
    browser.click(browser.find("#grid thead th button.sort")[0])
    down = browser.run("return [...document.querySelectorAll('#grid tbody tr')].map((r) => r.dataset.id);")
    check(up == list(reversed(down)), "the second click on a header reverses the order")

    # The search field keeps the products whose texts match.
    name = browser.run("return document.querySelector('#grid tbody tr.selected td').textContent;")
    field = browser.find("#filter")[0]
    browser.type(field, name)
    browser.wait("return document.querySelectorAll('#grid tbody tr').length >= 1 && "
                 "[...document.querySelectorAll('#grid tbody tr td:first-child')].every((td) => "
                 "td.textContent.toLowerCase().includes(arguments[0].toLowerCase()));", "the search", name)
    browser.shot(shots / f"webapp-{label}-3-search.png")

    if fixture:
        # A changed stamp in the refresh answer reloads the shown file; the
        # refresh reports the user's last action in the server's time.
        http("POST", base + "fixture/bump/2000001", {})
        browser.run_async("window.TolvaWeb.poll().then(arguments[arguments.length - 1]);")
        browser.run("const f = document.getElementById('filter'); f.value = '';"
                    "f.dispatchEvent(new Event('input'));")
        browser.wait("return document.querySelectorAll('#grid tbody tr').length === 4;", "the reloaded rows")
        # "forcerefresh" reloads it too, with the stamp unchanged.
        http("POST", base + "fixture/force/2000001", {})
        browser.run_async("window.TolvaWeb.poll().then(arguments[arguments.length - 1]);")
        browser.wait("return document.querySelectorAll('#grid tbody tr').length === 5;", "the rows after forcerefresh")
        asked = http("GET", base + "fixture/requests")
        refreshes = [p for p in asked if p.startswith("/api/refresh/")]
        now = int(time.time())
        check(any(p.rstrip("/").split("/")[-1].isdigit() and abs(int(p.rstrip("/").split("/")[-1]) - now) < 3600
                  for p in refreshes), f"a refresh with the time of the user's action: {refreshes}")

    if fixture:
        # Markup in the register's texts shows as text and runs nothing.
        browser.click(browser.find("#file-list button")[1])
        browser.wait("const tr = document.querySelector('#grid tbody tr');"
                     "return tr && tr.dataset.id === '2000101';", "the products of the second file")
        browser.click(browser.find("#grid tbody tr td")[0])
        browser.wait("return !document.getElementById('detail').hidden;", "the detail of the second file's product")
        check(browser.run("return document.getElementById('detail-name').textContent;").startswith("<img"),
              "the product name shows as it stands")
        check(browser.run("return window.injected === undefined && "
                          "document.querySelectorAll('#grid img, #detail img, #detail-addons a').length === 0;"),
              "no markup from the data was run or inserted")

    # Any other path gives the application, which still finds its API.
    browser.go(base + "some/deeper/path" + query)
    browser.wait("return document.querySelectorAll('#file-list button').length > 0", "the application on a deep path")


def start(command, what):
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    line = process.stdout.readline()
    check(line.startswith("listening on "), f"{what} did not start: {line}")
    return process, line.split()[-1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fixture", help="the built webapi.zip: run against the fixture server")
    parser.add_argument("--lang", action="append",
                        help="fixture languages (CZ, EN); with --base-url the language the program serves in")
    parser.add_argument("--base-url", help="a running web server of the program")
    parser.add_argument("--label", default="server")
    parser.add_argument("--key", default="", help="the server's access key, when it has one")
    parser.add_argument("--shots", required=True)
    options = parser.parse_args()
    check(bool(options.fixture) != bool(options.base_url), "either --fixture or --base-url")
    shots = pathlib.Path(options.shots)
    shots.mkdir(parents=True, exist_ok=True)

    port = free_port()
    driver = subprocess.Popen([shutil.which("chromedriver") or "/usr/bin/chromedriver", f"--port={port}"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    driver_url = f"http://127.0.0.1:{port}"
    failures = 0
    try:
        deadline = time.monotonic() + WAIT_S
        while True:
            try:
                if http("GET", driver_url + "/status")["value"].get("ready"):
                    break
            except (OSError, Failure):
                pass
            check(time.monotonic() < deadline, "chromedriver did not start")
            time.sleep(0.1)
        if options.fixture:
            runs = [(lang, None, lang) for lang in (options.lang or ["CZ", "EN"])]
        else:
            runs = [(options.label, options.base_url, options.lang[0] if options.lang else None)]
        for label, base, language in runs:
            server = None
            browser = None
            with tempfile.TemporaryDirectory() as work:
                try:
                    # The English run's server asks for an access key.
                    key = "k3y&x" if options.fixture and label == "EN" else options.key
                    if options.fixture:
                        server, base = start([sys.executable, str(HERE / "fixture_server.py"), options.fixture,
                                              "--lang", label, "--key", key], "the fixture server")
                    if not base.endswith("/"):
                        base += "/"
                    browser = Browser(driver_url, "cs" if (language or label) == "CZ" else "en")
                    if not options.fixture:
                        reader_checks.load_figures(browser, http, base, label)
                    click_through(browser, base, label, shots, pathlib.Path(work), bool(options.fixture), key,
                                  language)
                    if not options.fixture and language:
                        reader_checks.run(browser, http, check, base, label, shots, seed_texts(language),
                                          paths=language == "CZ")
                    print(f"{label}: passed")
                except Failure as e:
                    failures += 1
                    print(f"{label}: FAILED: {e}", file=sys.stderr)
                    if browser:
                        try:
                            browser.shot(shots / f"webapp-{label}-failed.png")
                        except Exception:
                            pass
                finally:
                    if browser:
                        browser.close()
                    if server:
                        server.terminate()
                        server.wait()
    finally:
        driver.terminate()
        driver.wait()
    return 1 if failures else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as e:
        print("FAILED:", e, file=sys.stderr)
        sys.exit(1)
