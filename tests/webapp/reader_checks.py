"""What an employee sees of the demo register in the browser application, on
a desk screen (1366x768) and a phone (390x844): every pictogram of every
product in its row, package sizes and statements as text a reader writes, a
phone layout of one column, the open file and product in the address, search
without case and diacritics, a missing document said in the page's language,
the keyboard path to a safety card, accessibility (axe-core) and load figures.

Used by click_through.py against the desktop program's own server.
"""
import json
import pathlib
import re
import urllib.error
import urllib.request

HERE = pathlib.Path(__file__).resolve().parent
AXE = HERE / "node_modules" / "axe-core" / "axe.min.js"
SIZES = (("desk", 1366, 768), ("phone", 390, 844))
TAB, ENTER, ESCAPE = "\ue004", "\ue007", "\ue00c"

FILES = "return [...document.querySelectorAll('#file-list button')].map((b) => b.dataset.id);"
ROWS_SHOWN = "return document.querySelectorAll('#grid:not([hidden]) tbody tr').length;"
DETAIL_SHOWN = "return !document.getElementById('detail').hidden && document.getElementById('detail-name').textContent;"

# Per row: the pictograms shown whole inside their cell (and, on a phone, inside the screen).
PICTOGRAMS_SHOWN = """
const shown = {}, cut = [];
const screen = document.documentElement.clientWidth;
for (const tr of document.querySelectorAll('#grid tbody tr')) {
  const td = tr.querySelector('td.col-ghs');
  let n = 0;
  if (td) {
    const box = td.getBoundingClientRect();
    for (const img of td.querySelectorAll('img')) {
      const r = img.getBoundingClientRect();
      const whole = r.width >= 16 && r.height >= 16 && r.left >= box.left - 1 && r.right <= box.right + 1 &&
                    r.top >= box.top - 1 && r.bottom <= box.bottom + 1 && td.scrollWidth <= td.clientWidth + 1 &&
                    (!arguments[0] || r.right <= screen + 1);
      if (whole) n++; else cut.push(tr.cells[0].textContent + ' ' + img.alt);
    }
  }
  shown[tr.dataset.id] = n;
}
return {shown, cut};
"""

# The texts a reader gets of every product: its cells and their titles, and its detail.
READER_TEXTS = """
const out = [];
for (const tr of document.querySelectorAll('#grid tbody tr')) {
  for (const td of tr.cells) out.push({key: td.className, text: td.textContent, title: td.title || ''});
  tr.click();
  out.push({key: 'detail', text: document.getElementById('detail').innerText, title: ''});
}
return out;
"""

# A phone shows one column that scrolls as a whole: nothing wider than the
# screen, no box inside that scrolls on its own.
PHONE_LAYOUT = """
const screen = document.documentElement.clientWidth;
const problems = [];
if (document.documentElement.scrollWidth > screen + 1) problems.push('the page scrolls sideways');
for (const node of document.querySelectorAll('body *')) {
  const style = getComputedStyle(node);
  if (style.display === 'none') continue;
  const scrolls = /(auto|scroll)/.test(style.overflowY + style.overflowX) &&
                  (node.scrollHeight > node.clientHeight + 1 || node.scrollWidth > node.clientWidth + 1);
  if (scrolls) problems.push('a box scrolls on its own: ' + (node.id || node.className || node.tagName));
}
const head = [...document.querySelectorAll('#grid thead th')].filter((th) => th.offsetParent !== null);
const keys = head.map((th) => th.className);
if (arguments[0] && keys.join(' ') !== 'col-nazev_prod col-ghs') problems.push('the row shows ' + keys.join(' '));
return problems;
"""

FOCUS = """
const a = document.activeElement;
if (!a || a === document.body) return null;
const style = getComputedStyle(a);
return {id: a.id, tag: a.tagName, row: a.dataset ? a.dataset.id || '' : '', href: a.href || '',
        outline: style.outlineStyle !== 'none' ? parseFloat(style.outlineWidth) : 0};
"""

AXE_RUN = """
const done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations'], rules: {'label-content-name-mismatch': {enabled: true}}}).then((r) => done(r.violations.map((v) =>
  ({id: v.id, impact: v.impact, nodes: v.nodes.length, target: String(v.nodes[0].target)}))),
  (e) => done([{id: 'axe failed: ' + e, impact: 'critical', nodes: 0, target: ''}]));
"""

# Requests, bytes and time of a page load until the data files show.
LOAD_FIGURES = """
const nav = performance.getEntriesByType('navigation')[0];
const res = performance.getEntriesByType('resource');
const bytes = res.reduce((s, r) => s + r.transferSize, nav.transferSize);
return {requests: res.length + 1, bytes, ms: Math.round(performance.now())};
"""

STATEMENT_MARKERS = re.compile(r"[<>\[\]…]")
EXPONENT = re.compile(r"\d[eE][+-]?\d")


def axe_serious(browser, check, where):
    """Runs axe-core in the page; fails on violations of serious or critical impact."""
    check(AXE.exists(), f"axe-core is missing ({AXE}): scripts/install-deps installs it")
    browser.run(AXE.read_text(encoding="utf-8") + "\nreturn true;")
    found = browser.run_async(AXE_RUN)
    print(f"axe {where}: {len(found)} violations " + ", ".join(f"{v['id']} ({v['impact']}, {v['nodes']})" for v in found))
    serious = [v for v in found if v["impact"] in ("serious", "critical")]
    check(not serious, f"axe on {where}: {serious}")
    return len(found)


def api(base, path):
    with urllib.request.urlopen(base + "api/" + path, timeout=60) as answer:
        return json.loads(answer.read())


def status_of(base, path):
    try:
        with urllib.request.urlopen(base + "api/" + path, timeout=120) as answer:
            return answer.status
    except urllib.error.HTTPError as e:
        return e.code


def emulate(browser, http, width, height, phone):
    """The page's screen: a desk's or a phone's (a window cannot get as narrow as a phone)."""
    http("POST", browser.url + "/goog/cdp/execute", {"cmd": "Emulation.setDeviceMetricsOverride", "params": {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": phone}})


def keys(browser, http, *pressed):
    actions = []
    for key in pressed:
        actions += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
    http("POST", browser.url + "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})


def open_file(browser, file_id):
    browser.click(browser.find(f"#file-list button[data-id='{file_id}']")[0])
    browser.wait("const t = document.querySelector('#grid tbody tr');"
                 "return document.querySelector('#file-list button[aria-current]')?.dataset.id === arguments[0] && "
                 "!!t && !!document.querySelector('#file-name').textContent;", f"the products of file {file_id}",
                 str(file_id))


def run(browser, http, check, base, label, shots, texts, paths=True):
    """Everything at both sizes; with paths also the address, keyboard and returning visit,
    which do not depend on the language (one language's run is enough for them)."""
    files = {}
    for f in api(base, "init")["files"]:
        files[f["id"]] = {r["id"]: r for r in api(base, f"files/{f['id']}")["rows"]}
    check(len(files) >= 2, "the demo register publishes its two data files")
    decimal = "," if texts["web_lang"] in ("cs", "sk") else "."
    axe_counts = {}

    for size, width, height in SIZES:
        phone = size == "phone"
        emulate(browser, http, width, height, phone)
        browser.go(base)
        browser.wait("return document.querySelectorAll('#file-list button').length > 0", "the data files")
        check(browser.run("return window.innerWidth;") == width, f"the page is {width} wide")
        if size == "desk":
            axe_counts["start"] = axe_serious(browser, check, f"{label} start page")
        browser.shot(shots / f"webapp-{label}-{size}-1-start.png")
        for index, file_id in enumerate(files):
            open_file(browser, file_id)
            browser.wait("return [...document.querySelectorAll('#grid tbody .ghs img')].every((i) => i.complete);",
                         "the pictograms")
            seen = browser.run(PICTOGRAMS_SHOWN, phone)
            for row_id, row in files[file_id].items():
                want = len(row.get("ghs") or [])
                check(seen["shown"].get(str(row_id)) == want,
                      f"{size}: {row['nazev_prod']} shows {seen['shown'].get(str(row_id))} of its {want} pictograms "
                      f"whole in its row ({seen['cut'][:5]})")
            if phone:
                problems = browser.run(PHONE_LAYOUT, True)
                check(not problems, f"phone layout of file {file_id}: {problems}")
            browser.shot(shots / f"webapp-{label}-{size}-2-file{index + 1}.png")
            if size == "desk":
                if index == 0:
                    axe_counts["file"] = axe_serious(browser, check, f"{label} file")
                # Every cell and detail as a reader gets them.
                for item in browser.run(READER_TEXTS):
                    if "col-package" in item["key"]:
                        check(not EXPONENT.search(item["text"]), f"a package size in exponent form: {item['text']}")
                        check(("." if decimal == "," else ",") not in item["text"],
                              f"a package size not in the page's language: {item['text']}")
                    if "col-h" in item["key"].split() or "col-p" in item["key"].split() or item["key"] == "detail":
                        found = STATEMENT_MARKERS.search(item["title"] + item["text"])
                        check(not found, f"a statement keeps the regulation's marker {found and found.group()}: "
                                         f"{(item['title'] + item['text'])[:300]}")
                    if "col-class" in item["key"].split():
                        names = item["text"].split(", ")
                        check(len(set(names)) == len(names), f"classes that differ by route named apart: {item['text']}")
                    if "col-nazev_prod" in item["key"]:
                        check(item["title"] == item["text"], f"the name's cell says it whole: {item['text']}")
        # The window cleaner of the demo comes in half-litre bottles.
        open_file(browser, list(files)[0])
        half = browser.run("return [...document.querySelectorAll('#grid tbody td.col-package')]"
                           ".map((td) => td.textContent);")
        check(f"0{decimal}5 l" in half, f"a half-litre package reads 0{decimal}5 l: {half}")

        # A product with three or more pictograms: its detail.
        many = next((i for i, r in files[list(files)[0]].items() if len(r.get("ghs") or []) >= 3), None)
        check(many is not None, "a demo product with three pictograms")
        browser.click(browser.find(f"#grid tbody tr[data-id='{many}'] td")[0])
        browser.wait(DETAIL_SHOWN, "the detail")
        if phone:
            widths = browser.run("return [document.getElementById('detail').getBoundingClientRect().width,"
                                 "document.documentElement.clientWidth, "
                                 "document.querySelector('.products').offsetParent === null];")
            check(widths[0] >= widths[1] - 2 and widths[2], f"the detail takes the phone's width alone: {widths}")
            check(not browser.run(PHONE_LAYOUT, False),
                  "the detail scrolls with the page")
        else:
            axe_counts["product"] = axe_serious(browser, check, f"{label} product")
            names = browser.run("return [...document.querySelectorAll('#detail-pictograms img')].map((i) => i.alt);")
            check(names and all(n and not re.fullmatch(r"GHS0\d", n) for n in names),
                  f"pictograms are named by their meaning: {names}")
        browser.shot(shots / f"webapp-{label}-{size}-3-product.png")

        # Search without case and diacritics; an empty result says so.
        browser.go(base + f"#file={list(files)[0]}")
        browser.wait(ROWS_SHOWN, "the products from the address")
        field = browser.find("#filter")[0]
        browser.type(field, "lih")
        browser.wait("return [...document.querySelectorAll('#grid tbody tr td.col-nazev_prod')].some((td) => "
                     "td.textContent.startsWith('Líh technický'));", "'lih' finding 'Líh technický'")
        if size == "desk":
            axe_counts["search"] = axe_serious(browser, check, f"{label} search")
        browser.shot(shots / f"webapp-{label}-{size}-4-search.png")
        browser.run("const f = document.getElementById('filter'); f.value = ''; f.dispatchEvent(new Event('input'));")
        browser.type(field, "zzqqxx")
        browser.wait("const n = document.getElementById('no-results');"
                     "return !n.hidden && n.textContent === arguments[0];", "the word for no result",
                     texts["web_noresults"])
        browser.shot(shots / f"webapp-{label}-{size}-5-noresult.png")

    emulate(browser, http, 1366, 768, False)
    missing_document(browser, http, check, base, files, texts)
    if paths:
        address(browser, http, check, base, files)
        keyboard(browser, http, check, base, files)
        language_before_init(browser, http, check, base, texts)
    return axe_counts


def language_before_init(browser, http, check, base, texts):
    """A returning visit: while init has not answered, the page already says its language and title."""
    cdp = lambda cmd, params: http("POST", browser.url + "/goog/cdp/execute", {"cmd": cmd, "params": params})
    cdp("Network.enable", {})
    cdp("Network.setBlockedURLs", {"urls": ["*/api/init*"]})
    try:
        browser.go("about:blank")
        browser.go(base)
        page = browser.run("return [document.documentElement.lang, document.title, "
                           "document.querySelectorAll('#file-list button').length];")
    finally:
        cdp("Network.setBlockedURLs", {"urls": []})
    check(page[2] == 0, "init was held back")
    check(page[:2] == [texts["web_lang"], texts["web_title"]], f"the page's language and title before init: {page}")


def address(browser, http, check, base, files):
    """The open file and product live in the address: Back, reload and a link restore them."""
    first, second = list(files)[:2]
    product = next(iter(files[second]))
    browser.go("about:blank")
    browser.go(base)
    browser.wait("return document.querySelectorAll('#file-list button').length > 0", "the data files")
    open_file(browser, first)
    open_file(browser, second)
    browser.click(browser.find(f"#grid tbody tr[data-id='{product}'] td")[0])
    name = browser.wait(DETAIL_SHOWN, "the detail")
    link = browser.run("return location.href;")
    check(str(second) in link and str(product) in link, f"the address names the file and product: {link}")
    http("POST", browser.url + "/refresh", {})
    check(browser.wait(DETAIL_SHOWN, "the product after a reload") == name, "a reload keeps the product open")
    http("POST", browser.url + "/back", {})
    browser.wait("return document.getElementById('detail').hidden && "
                 "document.querySelector('#file-list button[aria-current]')?.dataset.id === arguments[0];",
                 "Back closing the product, its file open", str(second))
    http("POST", browser.url + "/back", {})
    browser.wait("return document.querySelector('#file-list button[aria-current]')?.dataset.id === arguments[0];",
                 "Back to the first file", str(first))
    http("POST", browser.url + "/forward", {})
    http("POST", browser.url + "/forward", {})
    check(browser.wait(DETAIL_SHOWN, "Forward to the product") == name, "Forward opens the product again")
    browser.go("about:blank")
    browser.go(link)
    check(browser.wait(DETAIL_SHOWN, "the product from a link") == name, "a link opens the product")


def missing_document(browser, http, check, base, files, texts):
    """A document the server does not have: the page says so in its language, no error tab stays."""
    first = list(files)[0]
    missing = None
    for row_id, row in files[first].items():
        if row.get("msds") and status_of(base, f"msds/{row['msds']}") == 404:
            missing = row_id
            break
    check(missing is not None, "a demo product whose safety data sheet has no file")
    browser.go(base + f"#file={first}&product={missing}")
    browser.wait(DETAIL_SHOWN, "the detail")
    handles = len(http("GET", browser.url + "/window/handles")["value"])
    browser.click(browser.find("#doc-msds")[0])
    browser.wait("const n = document.getElementById('notice'); return !n.hidden && n.textContent === arguments[0];",
                 "the word that the document is not available", texts["web_notavailable"])
    check(len(http("GET", browser.url + "/window/handles")["value"]) == handles, "no error page stays open")


def keyboard(browser, http, check, base, files):
    """From the start page to a product's safety card with the keyboard alone."""
    browser.go("about:blank")
    browser.go(base)
    browser.wait("return document.querySelectorAll('#file-list button').length > 0", "the data files")
    keys(browser, http, TAB)
    at = browser.run(FOCUS)
    check(at and at["tag"] == "BUTTON" and at["outline"] >= 2, f"Tab reaches the first data file, plainly: {at}")
    keys(browser, http, ENTER)
    browser.wait(ROWS_SHOWN, "the products after Enter")
    # The other file, the search field, the sortable headers, then the grid: one stop.
    for _ in range(6):
        keys(browser, http, TAB)
        at = browser.run(FOCUS)
        if at and at["tag"] == "TR":
            break
    check(at and at["tag"] == "TR" and at["outline"] >= 2, f"Tab reaches the grid's first row, plainly: {at}")
    row = at["row"]
    keys(browser, http, "\ue015")  # down
    check(browser.run(FOCUS)["row"] not in ("", row), "the down arrow moves to the next row")
    keys(browser, http, "\ue013")  # and up again
    check(browser.run(FOCUS)["row"] == row, "the up arrow moves back")
    keys(browser, http, ENTER)
    name = browser.wait(DETAIL_SHOWN, "the detail after Enter")
    # The sheet's tab is titled by the name the address ends in.
    sheet = browser.run("const a = document.getElementById('doc-msds');"
                        "return a.hidden ? '' : decodeURIComponent(a.pathname.split('/').pop());")
    check(sheet == name + ".pdf", f"the safety data sheet's address ends in its name: {sheet}")
    at = browser.run(FOCUS)
    check(at and at["id"] == "detail-name", f"Enter moves the focus into the detail: {at}")
    for _ in range(3):
        keys(browser, http, TAB)
        at = browser.run(FOCUS)
        if at and at["id"] == "doc-scard":
            break
    check(at and at["id"] == "doc-scard" and at["outline"] >= 2, f"the safety card within three Tabs: {at}")
    check(status_of(base, at["href"].split("/api/", 1)[1]) == 200, f"the safety card answers: {at['href']}")
    keys(browser, http, ESCAPE)
    browser.wait("return document.getElementById('detail').hidden;", "Escape closing the detail")
    back = browser.wait("const a = document.activeElement; return a && a.tagName === 'TR' && a.dataset.id;",
                        "the focus back on the row")
    check(back == row, f"the focus returns to row {row}, not {back}")


def load_figures(browser, http, base, label):
    """Requests, bytes and time until the data files show, first cold, then warm."""
    figures = []
    for kind in ("cold", "warm"):
        if kind == "cold":
            http("POST", browser.url + "/goog/cdp/execute", {"cmd": "Network.clearBrowserCache", "params": {}})
        browser.go("about:blank")
        browser.go(base)
        browser.wait("return document.querySelectorAll('#file-list button').length > 0", "the data files")
        figures.append((kind, browser.run(LOAD_FIGURES)))
    print(f"{label} load: " + "; ".join(f"{k} {f['requests']} requests, {f['bytes']} bytes, {f['ms']} ms"
                                        for k, f in figures))
