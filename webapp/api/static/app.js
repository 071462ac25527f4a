// The register, read-only, in the browser: data files, their products, and a
// product's documents. Everything comes from the program's web API under /api/.
// The open file and product live in the address (#file=…&product=…), so Back,
// a reload and a link bring them back.
'use strict';

(function () {
  const API = '/api/';
  const POLL_MS = 30000;
  // A server that asks for an access key gets it from the page's address
  // (?key=...): as a header on the API calls, in the query of document links.
  const KEY = new URLSearchParams(location.search).get('key') || '';
  const withKey = (url) => KEY ? url + (url.includes('?') ? '&' : '?') + 'key=' + encodeURIComponent(KEY) : url;
  // The language and title of the last visit, so the page is not announced
  // in a wrong language until init answers.
  const REMEMBERED = 'tolva.web.page';
  const PHONE = window.matchMedia('(max-width: 700px)');

  const state = {
    t: {},            // translations by key
    lang: '',
    columns: [],
    files: [],
    h: {},
    p: {},
    fileId: 0,
    rows: [],
    sortKey: '',
    sortDir: 1,
    filter: '',
    selected: 0,      // product row ID shown in the detail
    returnTo: 0,      // row that gets the focus back once the detail closed
    loading: 0,       // file whose rows are on the way
    stamps: null,     // file ID -> stamp of the last refresh answer
    serverOffset: 0,  // server Unix time minus the page's clock, seconds
    lastActivity: 0,  // server Unix time of the user's last action; 0 = none yet
    pollTimer: 0,
  };

  const $ = (id) => document.getElementById(id);

  function tr(key) {
    const text = state.t[key];
    return typeof text === 'string' && text !== '' ? text : key;
  }

  function el(tag, attrs, children) {
    const node = document.createElement(tag);
    if (attrs) for (const [k, v] of Object.entries(attrs)) {
      if (k === 'text') node.textContent = v;
      else if (k === 'class') node.className = v;
      else node.setAttribute(k, v);
    }
    for (const c of children || []) node.append(c);
    return node;
  }

  // The browser's clock is not the server's: times sent back are derived from
  // the server's own timestamp and the page's monotonic clock.
  function serverNow() {
    return Math.round(performance.now() / 1000 + state.serverOffset);
  }
  function takeServerTime(timestamp) {
    if (typeof timestamp === 'number' && timestamp > 0)
      state.serverOffset = timestamp - performance.now() / 1000;
  }

  const apiHeaders = () => KEY ? {'X-Access-Key': KEY} : {};

  async function getJSON(path) {
    const answer = await fetch(API + path, {cache: 'no-store', headers: {Accept: 'application/json', ...apiHeaders()}});
    if (!answer.ok) throw Object.assign(new Error('HTTP ' + answer.status), {status: answer.status});
    return answer.json();
  }

  function setState(key, time) {
    const node = $('state');
    node.textContent = key ? tr(key) + (time ? ' ' + time : '') : '';
    node.classList.toggle('offline', key === 'web_offline');
  }

  function notify(key) {
    const node = $('notice');
    node.textContent = key ? tr(key) : '';
    node.hidden = !key;
  }

  function rememberedPage() {
    try {
      const page = JSON.parse(localStorage.getItem(REMEMBERED) || '{}');
      return page && typeof page === 'object' ? page : {};
    } catch (e) {
      return {};
    }
  }

  function applyPage(lang, title) {
    if (/^[a-z]{2}$/.test(lang || '')) document.documentElement.lang = lang;
    if (typeof title === 'string' && title) document.title = title;
  }

  function applyTexts() {
    applyPage(state.lang, tr('web_title'));
    try {
      localStorage.setItem(REMEMBERED, JSON.stringify({lang: state.lang, title: tr('web_title')}));
    } catch (e) { /* private mode: the next visit starts plain */ }
    for (const node of document.querySelectorAll('[data-t]')) node.textContent = tr(node.dataset.t);
    for (const node of document.querySelectorAll('[data-tp]')) node.placeholder = tr(node.dataset.tp);
    for (const node of document.querySelectorAll('[data-ta]')) {
      node.title = tr(node.dataset.ta);
      node.setAttribute('aria-label', tr(node.dataset.ta));
    }
  }

  // Search and sorting compare texts without case and diacritics ("lih" finds "Líh").
  const fold = (text) => text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLocaleLowerCase(state.lang || undefined);

  // ---- the address ----
  function readAddress() {
    const items = new URLSearchParams(location.hash.replace(/^#/, ''));
    const id = (name) => /^[1-9][0-9]{0,17}$/.test(items.get(name) || '') ? Number(items.get(name)) : 0;
    const file = id('file');
    return {file, product: file ? id('product') : 0};
  }

  function addressOf(file, product) {
    const items = new URLSearchParams();
    if (file) items.set('file', String(file));
    if (file && product) items.set('product', String(product));
    const hash = items.toString();
    return location.pathname + location.search + (hash ? '#' + hash : '');
  }

  // One history entry per file or product the user opens; another product
  // while one is open takes the place of the first.
  function pushAddress(opened) {
    const wanted = addressOf(state.fileId, state.selected);
    const entry = {file: state.fileId, product: state.selected, opened};
    if (opened && history.state && history.state.opened) history.replaceState(entry, '', wanted);
    else if (wanted !== location.pathname + location.search + location.hash) history.pushState(entry, '', wanted);
  }

  // ---- documents of a product ----
  const isID = (v) => (typeof v === 'number' && Number.isInteger(v) && v > 0) ||
                      (typeof v === 'string' && /^[1-9][0-9]*$/.test(v));
  // The sheet's name as the last part of its address: the browser titles its tab by it.
  const sheetName = (row) => encodeURIComponent((asText(row.nazev_prod) || String(row.msds)).replace(/[/\\]/g, '-')) + '.pdf';
  const msdsURL = (row) => isID(row.msds) ? withKey(API + 'msds/' + String(row.msds) + '/' + sheetName(row)) : '';
  const docPath = (row) => encodeURIComponent(String(state.fileId)) + '/' + encodeURIComponent(String(row.id));
  const scardURL = (row) => withKey(API + 'scard/' + docPath(row));
  const adrURL = (row) => withKey(API + 'adr/' + docPath(row));
  // Without the "adr" column the row does not say; the form is offered and the server decides.
  const hasADR = (row) => row.adr === true || !('adr' in row);

  // In the grid the column says which document it is; the link itself stays
  // short, and its accessible name holds what it shows. Keyboard users reach
  // the documents in the detail, so the grid stays one Tab stop.
  function docLink(url, key, cls) {
    return el('a', {href: url, target: '_blank', rel: 'noopener', class: 'doc-link ' + cls, text: 'PDF',
                    title: tr(key), 'aria-label': 'PDF ' + tr(key), tabindex: '-1'});
  }

  // A document link is asked first: a missing document is said on the page,
  // in its language, instead of the browser's own error page.
  async function openDocument(link) {
    notify('');
    const url = link.href;
    const tab = window.open('', '_blank');
    if (tab) tab.opener = null;
    let ok = false;
    try {
      const answer = await fetch(url, {headers: apiHeaders()});
      ok = answer.ok;
      if (answer.body) answer.body.cancel().catch(() => {});
    } catch (e) {
      ok = false;
    }
    if (!ok) {
      if (tab) tab.close();
      notify('web_notavailable');
      return;
    }
    if (tab) tab.location.replace(url);
    else window.open(url, '_blank', 'noopener');
  }

  function pictograms(codes) {
    const box = el('span', {class: 'ghs'});
    for (const code of Array.isArray(codes) ? codes : []) {
      if (!/^GHS0[1-9]$/.test(String(code))) continue;
      const meaning = tr('web_' + String(code).toLowerCase());
      const alt = meaning.startsWith('web_') ? String(code) : meaning;
      box.append(el('img', {src: API + 'images/' + code + '.svg', alt, title: alt, width: 32, height: 32}));
    }
    return box;
  }

  function codesOf(value) {
    if (Array.isArray(value)) return value.map(String);
    if (typeof value === 'string' && value !== '') return value.split(/[;,]\s*/);
    return [];
  }

  function asText(value) {
    if (value === null || value === undefined) return '';
    if (Array.isArray(value)) return value.map(asText).filter((s) => s !== '').join(', ');
    if (typeof value === 'boolean') return value ? '\u2713' : '';
    if (typeof value === 'object') return '';
    return String(value);
  }

  // ---- the product grid ----
  // Columns differ by route and key: each cell and header carries its key's class.
  const columnClass = (key) => 'col-' + String(key).replace(/[^A-Za-z0-9_-]/g, '_');

  function cell(row, column) {
    const key = column.key;
    const value = row[key];
    const td = el('td', {class: columnClass(key)});
    if (!column.multirow) td.classList.add('single');
    if (key === 'ghs') td.append(pictograms(value));
    else if (key === 'msds') { const url = msdsURL(row); if (url) td.append(docLink(url, 'web_msds', 'msds')); }
    else if (key === 'scard') { if (value !== false) td.append(docLink(scardURL(row), 'web_scard', 'scard')); }
    else if (key === 'adr') { if (value === true) td.append(docLink(adrURL(row), 'web_adr', 'adr')); }
    else if (key === 'h' || key === 'p') {
      const codes = codesOf(value);
      td.textContent = codes.join(', ');
      td.title = codes.map((c) => c + ' ' + (state[key][c] || '')).join('\n');
    } else {
      td.textContent = asText(value);
      if (td.textContent) td.title = td.textContent;
    }
    return td;
  }

  function sortValue(row, key) {
    const v = row[key];
    return typeof v === 'number' ? v : asText(v);
  }

  function visibleRows() {
    const needle = fold(state.filter.trim());
    let rows = state.rows;
    if (needle) rows = rows.filter((r) => state.columns.some((c) => fold(asText(r[c.key])).includes(needle)) ||
                                          fold(asText(r.nazev_prod)).includes(needle));
    if (state.sortKey) {
      const key = state.sortKey, dir = state.sortDir;
      const collator = new Intl.Collator(state.lang || undefined, {numeric: true, sensitivity: 'base'});
      rows = rows.slice().sort((a, b) => {
        const x = sortValue(a, key), y = sortValue(b, key);
        if (typeof x === 'number' && typeof y === 'number') return (x - y) * dir;
        return collator.compare(String(x), String(y)) * dir;
      });
    }
    return rows;
  }

  // A document column without a caption of its own is headed by its document's name, not its key.
  const DOC_TITLES = {msds: 'web_msds', scard: 'web_scard', adr: 'web_adr'};
  const headText = (column) => column.title || (DOC_TITLES[column.key] ? tr(DOC_TITLES[column.key]) : column.key);

  function renderHead() {
    const tr_ = el('tr');
    for (const column of state.columns) {
      const th = el('th', {scope: 'col', class: columnClass(column.key)});
      if (column.width > 0) th.style.minWidth = column.width + 'px';
      if (column.sort) {
        const button = el('button', {type: 'button', class: 'sort', text: headText(column)});
        button.addEventListener('click', () => {
          state.sortDir = state.sortKey === column.key ? -state.sortDir : 1;
          state.sortKey = column.key;
          renderGrid();
        });
        th.append(button);
        if (state.sortKey === column.key) th.setAttribute('aria-sort', state.sortDir > 0 ? 'ascending' : 'descending');
      } else th.textContent = headText(column);
      tr_.append(th);
    }
    const thead = $('grid').tHead;
    thead.replaceChildren(tr_);
  }

  // The grid is one Tab stop: the chosen row (else the first) takes the focus, arrows move it.
  function setRovingRow(lines) {
    const chosen = lines.find((line) => Number(line.dataset.id) === state.selected) || lines[0];
    for (const line of lines) line.tabIndex = line === chosen ? 0 : -1;
  }

  function renderGrid() {
    const grid = $('grid');
    const chosen = state.fileId > 0;
    $('choose').hidden = chosen;
    $('bar').hidden = !chosen;
    $('grid-wrap').hidden = !chosen;
    if (!chosen) { grid.hidden = true; $('no-results').hidden = true; return; }
    renderHead();
    const rows = visibleRows();
    const body = grid.tBodies[0];
    const fragment = document.createDocumentFragment();
    const lines = [];
    for (const row of rows) {
      const line = el('tr', {'data-id': String(row.id)});
      if (row.id === state.selected) line.classList.add('selected');
      for (const column of state.columns) line.append(cell(row, column));
      fragment.append(line);
      lines.push(line);
    }
    setRovingRow(lines);
    body.replaceChildren(fragment);
    grid.hidden = rows.length === 0;
    $('row-count').textContent = rows.length === state.rows.length
      ? tr('web_products') + ': ' + state.rows.length
      : tr('web_products') + ': ' + rows.length + ' / ' + state.rows.length;
    const none = $('no-results');
    none.textContent = state.rows.length === 0 ? tr('web_nodata') : rows.length === 0 ? tr('web_noresults') : '';
    none.hidden = rows.length > 0;
    if (state.rows.length === 0) $('row-count').textContent = '';
  }

  const rowLine = (id) => $('grid').tBodies[0].querySelector('tr[data-id="' + String(Number(id)) + '"]');

  // ---- the detail of one product ----
  function showDetail(id) {
    const row = state.rows.find((r) => r.id === id);
    const panel = $('detail');
    state.selected = row ? id : 0;
    const lines = [...$('grid').tBodies[0].rows];
    for (const line of lines) line.classList.toggle('selected', Number(line.dataset.id) === state.selected);
    if (state.selected) setRovingRow(lines);
    document.body.classList.toggle('has-detail', !!row);
    if (!row) { panel.hidden = true; return; }
    $('detail-name').textContent = asText(row.nazev_prod);
    $('detail-pictograms').replaceChildren(pictograms(row.ghs));
    const setDoc = (id_, url, key) => {
      const a = $(id_);
      a.hidden = !url;
      if (url) a.href = url; else a.removeAttribute('href');
      a.textContent = tr(key);
    };
    setDoc('doc-msds', msdsURL(row), 'web_msds');
    setDoc('doc-scard', row.scard === false ? '' : scardURL(row), 'web_scard');
    setDoc('doc-adr', hasADR(row) ? adrURL(row) : '', 'web_adr');

    const addons = $('detail-addons');
    addons.replaceChildren();
    for (const addon of Array.isArray(row.addon) ? row.addon : []) {
      if (!isID(addon.id)) continue;
      const item = el('li');
      item.append(el('a', {href: withKey(API + 'addon/' + addon.id), target: '_blank', rel: 'noopener',
                           class: 'addon', text: asText(addon.name) || String(addon.id)}));
      if (addon.atyp) item.append(el('span', {class: 'atyp', text: ' (' + asText(addon.atyp) + ')'}));
      addons.append(item);
    }
    if (!addons.children.length) addons.append(el('li', {class: 'none', text: tr('web_none')}));

    const places = $('detail-workplaces');
    places.replaceChildren();
    for (const place of Array.isArray(row.aou) ? row.aou : []) places.append(el('li', {text: asText(place)}));
    if (!places.children.length) places.append(el('li', {class: 'none', text: tr('web_none')}));

    for (const kind of ['h', 'p']) {
      const list = $('detail-' + kind);
      list.replaceChildren();
      const codes = codesOf(row[kind]);
      for (const code of codes) list.append(el('dt', {text: code}), el('dd', {text: state[kind][code] || ''}));
      list.hidden = codes.length === 0;
      $('detail-' + kind + '-heading').hidden = codes.length === 0;
    }
    panel.hidden = false;
  }

  // The user opens a product: one history entry, the detail in view.
  function openProduct(id, focusDetail) {
    notify('');
    showDetail(id);
    if (!state.selected) return;
    pushAddress(true);
    if (PHONE.matches) window.scrollTo(0, 0);
    if (focusDetail) $('detail-name').focus();
  }

  // Closing goes back when the product's entry is the current one, so Back
  // after closing does not open it again; the focus returns to its row.
  function closeDetail() {
    const id = state.selected;
    if (!id) return;
    state.returnTo = id;
    const entry = history.state;
    if (entry && entry.file === state.fileId && entry.product === id && entry.opened) {
      history.back();
      return;
    }
    showDetail(0);
    history.replaceState({file: state.fileId, product: 0, opened: false}, '', addressOf(state.fileId, 0));
    focusReturnRow();
  }

  function focusReturnRow() {
    if (!state.returnTo || state.selected) return;
    const line = rowLine(state.returnTo);
    if (!line) return;
    for (const l of $('grid').tBodies[0].rows) l.tabIndex = l === line ? 0 : -1;
    line.focus();
    state.returnTo = 0;
  }

  // ---- data files ----
  function renderFiles() {
    const list = $('file-list');
    list.replaceChildren();
    for (const file of state.files) {
      const button = el('button', {type: 'button', 'data-id': String(file.id)});
      button.append(el('span', {class: 'name', text: asText(file.name)}));
      if (file.company) button.append(el('span', {class: 'company', text: asText(file.company)}));
      if (file.id === state.fileId) button.setAttribute('aria-current', 'true');
      button.addEventListener('click', () => {
        openFile(file.id, 0).then(() => { if (PHONE.matches) $('bar').scrollIntoView(); });
        pushAddress(false);
      });
      list.append(el('li', null, [button]));
    }
    $('no-files').hidden = state.files.length > 0;
  }

  async function loadFile(id) {
    const answer = await getJSON('files/' + id);
    if (id !== state.fileId) return;  // another file was chosen meanwhile
    state.rows = answer.status === 200 && Array.isArray(answer.rows) ? answer.rows : [];
    $('file-name').textContent = asText(answer.name) ||
      asText((state.files.find((f) => f.id === id) || {}).name);
    renderGrid();
    showDetail(state.selected);
    focusReturnRow();
    setState('web_updated', new Date().toLocaleTimeString(state.lang || undefined));
  }

  // Opens a file (and a product of it, from the address) without a history entry of its own.
  async function openFile(id, product) {
    notify('');
    if (id !== state.fileId) {
      state.fileId = id;
      state.rows = [];
      state.sortKey = '';
      $('filter').value = state.filter = '';
      showDetail(0);
      state.selected = product;  // shown once the file's rows came
      renderFiles();
      renderGrid();
      setState('web_loading');
      state.loading = id;
      try {
        await loadFile(id);
      } catch (e) {
        setState('web_offline');
      }
      if (state.loading === id) state.loading = 0;
      return;
    }
    // Its rows still on the way (Forward twice in a row): the product shows once they came.
    if (state.loading === id) { state.selected = product; return; }
    showDetail(product);
    focusReturnRow();
  }

  // The address changed (Back, Forward, a link into the page): the view follows it.
  function followAddress() {
    const wanted = readAddress();
    const known = state.files.some((f) => f.id === wanted.file);
    if (!known) {
      state.fileId = 0;
      state.rows = [];
      showDetail(0);
      renderFiles();
      renderGrid();
      return Promise.resolve();
    }
    return openFile(wanted.file, wanted.product);
  }

  // ---- polling ----
  async function poll() {
    clearTimeout(state.pollTimer);
    try {
      const answer = await getJSON('refresh/' + (state.lastActivity > 0 ? state.lastActivity : ''));
      takeServerTime(answer.timestamp);
      if (Array.isArray(answer.columns) && answer.columns.length &&
          JSON.stringify(answer.columns) !== JSON.stringify(state.columns)) {
        state.columns = answer.columns;
        renderGrid();
      }
      const stamps = answer.refresh && typeof answer.refresh === 'object' ? answer.refresh : {};
      const key = String(state.fileId);
      const changed = state.stamps !== null && key in stamps && stamps[key] !== state.stamps[key];
      if (answer.status !== 400) state.stamps = stamps;
      if (state.fileId > 0 && (changed || answer.forcerefresh === true)) await loadFile(state.fileId);
      else if (!$('state').textContent || $('state').classList.contains('offline')) setState('web_updated', new Date().toLocaleTimeString(state.lang || undefined));
    } catch (e) {
      setState('web_offline');
    }
    state.pollTimer = setTimeout(poll, POLL_MS);
  }

  function noteActivity() {
    state.lastActivity = serverNow();
  }

  async function start() {
    let init;
    try {
      init = await getJSON('init');
    } catch (e) {
      if (e.status === 401) {
        // Without the key there are no translated texts either.
        $('state').textContent = KEY ? 'Neplatný přístupový klíč / Wrong access key'
                                     : 'Chybí přístupový klíč (?key=…) / Access key missing (?key=…)';
        $('state').classList.add('offline');
        return;
      }
      setState('web_offline');
      setTimeout(start, POLL_MS);
      return;
    }
    state.t = init.translate && !Array.isArray(init.translate) ? init.translate : {};
    state.lang = /^[a-z]{2}$/.test(state.t.web_lang || '') ? state.t.web_lang : 'cs';
    takeServerTime(init.timestamp);
    state.columns = Array.isArray(init.columns) ? init.columns : [];
    state.files = Array.isArray(init.files) ? init.files : [];
    state.h = init.h && typeof init.h === 'object' ? init.h : {};
    state.p = init.p && typeof init.p === 'object' ? init.p : {};
    applyTexts();
    $('copyright').textContent = asText(init.copyright);
    const support = $('support');
    support.replaceChildren();
    if (init.support && (init.support.email || init.support.tel)) {
      support.append(tr('web_support') + ': ');
      if (init.support.email) support.append(el('a', {href: 'mailto:' + init.support.email, text: init.support.email}));
      if (init.support.tel) support.append(' ' + asText(init.support.tel));
    }
    renderFiles();
    renderGrid();
    if (init.status === 400) setState('web_nodata');
    await followAddress();
    poll();
  }

  function moveRow(line, key) {
    const lines = [...$('grid').tBodies[0].rows];
    const at = lines.indexOf(line);
    const to = key === 'ArrowDown' ? at + 1 : key === 'ArrowUp' ? at - 1 : key === 'Home' ? 0 : lines.length - 1;
    const next = lines[Math.max(0, Math.min(lines.length - 1, to))];
    if (!next) return;
    for (const l of lines) l.tabIndex = l === next ? 0 : -1;
    next.focus();
  }

  applyPage(rememberedPage().lang, rememberedPage().title);

  document.addEventListener('DOMContentLoaded', () => {
    $('filter').addEventListener('input', (e) => { state.filter = e.target.value; renderGrid(); });
    const body = $('grid').tBodies[0];
    body.addEventListener('click', (e) => {
      if (e.target.closest('a')) return;
      const line = e.target.closest('tr');
      if (line) openProduct(Number(line.dataset.id), false);
    });
    body.addEventListener('keydown', (e) => {
      const line = e.target.closest('tr');
      if (!line || e.target !== line) return;
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        openProduct(Number(line.dataset.id), true);
      } else if (['ArrowDown', 'ArrowUp', 'Home', 'End'].includes(e.key)) {
        e.preventDefault();
        moveRow(line, e.key);
      }
    });
    $('detail-close').addEventListener('click', closeDetail);
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && state.selected) {
        e.preventDefault();
        closeDetail();
      }
    });
    document.addEventListener('click', (e) => {
      const link = e.target.closest('a.doc, a.doc-link, a.addon');
      if (!link || !link.href || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
      e.preventDefault();
      openDocument(link);
    });
    window.addEventListener('popstate', () => followAddress());
    for (const kind of ['click', 'keydown']) document.addEventListener(kind, noteActivity, {passive: true});
    start();
  });

  // For the browser test: poll now instead of waiting for the timer.
  window.TolvaWeb = {poll};
})();
