// The register, read-only, in the browser: data files, their products, and a
// product's documents. Everything comes from the program's web API under /api/.
'use strict';

(function () {
  const API = '/api/';
  const POLL_MS = 30000;
  // A server that asks for an access key gets it from the page's address
  // (?key=...): as a header on the API calls, in the query of document links.
  const KEY = new URLSearchParams(location.search).get('key') || '';
  const withKey = (url) => KEY ? url + (url.includes('?') ? '&' : '?') + 'key=' + encodeURIComponent(KEY) : url;

  const state = {
    t: {},            // translations by key
    lang: 'cs',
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

  async function getJSON(path) {
    const headers = {Accept: 'application/json'};
    if (KEY) headers['X-Access-Key'] = KEY;
    const answer = await fetch(API + path, {cache: 'no-store', headers});
    if (!answer.ok) throw Object.assign(new Error('HTTP ' + answer.status), {status: answer.status});
    return answer.json();
  }

  function setState(key, time) {
    const node = $('state');
    node.textContent = key ? tr(key) + (time ? ' ' + time : '') : '';
    node.classList.toggle('offline', key === 'web_offline');
  }

  function applyTexts() {
    document.documentElement.lang = state.lang;
    for (const node of document.querySelectorAll('[data-t]')) node.textContent = tr(node.dataset.t);
    for (const node of document.querySelectorAll('[data-tp]')) node.placeholder = tr(node.dataset.tp);
    for (const node of document.querySelectorAll('[data-ta]')) {
      node.title = tr(node.dataset.ta);
      node.setAttribute('aria-label', tr(node.dataset.ta));
    }
    document.title = tr('web_title');
  }

  // ---- documents of a product ----
  const isID = (v) => (typeof v === 'number' && Number.isInteger(v) && v > 0) ||
                      (typeof v === 'string' && /^[1-9][0-9]*$/.test(v));
  const msdsURL = (row) => isID(row.msds) ? withKey(API + 'msds/' + String(row.msds)) : '';
  const docPath = (row) => encodeURIComponent(String(state.fileId)) + '/' + encodeURIComponent(String(row.id));
  const scardURL = (row) => withKey(API + 'scard/' + docPath(row));
  const adrURL = (row) => withKey(API + 'adr/' + docPath(row));
  // Without the "adr" column the row does not say; the form is offered and the server decides.
  const hasADR = (row) => row.adr === true || !('adr' in row);

  // In the grid the column says which document it is; the link itself stays short.
  function docLink(url, key, cls) {
    return el('a', {href: url, target: '_blank', rel: 'noopener', class: 'doc-link ' + cls, text: 'PDF',
                    title: tr(key), 'aria-label': tr(key)});
  }

  function pictograms(codes) {
    const box = el('span', {class: 'ghs'});
    for (const code of Array.isArray(codes) ? codes : []) {
      if (!/^GHS0[1-9]$/.test(String(code))) continue;
      box.append(el('img', {src: API + 'images/' + code + '.svg', alt: code, title: code, width: 32, height: 32}));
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
  function cell(row, column) {
    const key = column.key;
    const value = row[key];
    const td = el('td');
    if (column.width > 0) td.style.width = column.width + 'px';
    if (!column.multirow) td.classList.add('single');
    if (key === 'ghs') td.append(pictograms(value));
    else if (key === 'msds') { const url = msdsURL(row); if (url) td.append(docLink(url, 'web_msds', 'msds')); }
    else if (key === 'scard') { if (value !== false) td.append(docLink(scardURL(row), 'web_scard', 'scard')); }
    else if (key === 'adr') { if (value === true) td.append(docLink(adrURL(row), 'web_adr', 'adr')); }
    else if (key === 'h' || key === 'p') {
      const codes = codesOf(value);
      td.textContent = codes.join(', ');
      td.title = codes.map((c) => c + ' ' + (state[key][c] || '')).join('\n');
    } else td.textContent = asText(value);
    return td;
  }

  function sortValue(row, key) {
    const v = row[key];
    return typeof v === 'number' ? v : asText(v);
  }

  function visibleRows() {
    const needle = state.filter.trim().toLocaleLowerCase(state.lang);
    let rows = state.rows;
    if (needle) rows = rows.filter((r) => state.columns.some((c) => asText(r[c.key]).toLocaleLowerCase(state.lang).includes(needle)) ||
                                          asText(r.nazev_prod).toLocaleLowerCase(state.lang).includes(needle));
    if (state.sortKey) {
      const key = state.sortKey, dir = state.sortDir;
      const collator = new Intl.Collator(state.lang, {numeric: true, sensitivity: 'base'});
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
      const th = el('th', {scope: 'col'});
      if (column.width > 0) th.style.width = column.width + 'px';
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

  function renderGrid() {
    const grid = $('grid');
    const chosen = state.fileId > 0;
    $('choose').hidden = chosen;
    $('bar').hidden = !chosen;
    $('grid-wrap').hidden = !chosen;
    if (!chosen) { grid.hidden = true; return; }
    renderHead();
    const rows = visibleRows();
    const body = grid.tBodies[0];
    const fragment = document.createDocumentFragment();
    for (const row of rows) {
      const line = el('tr', {'data-id': String(row.id), tabindex: '0'});
      if (row.id === state.selected) line.classList.add('selected');
      for (const column of state.columns) line.append(cell(row, column));
      fragment.append(line);
    }
    body.replaceChildren(fragment);
    grid.hidden = false;
    $('row-count').textContent = rows.length === state.rows.length
      ? tr('web_products') + ': ' + state.rows.length
      : tr('web_products') + ': ' + rows.length + ' / ' + state.rows.length;
    if (state.rows.length === 0) $('row-count').textContent = tr('web_nodata');
  }

  // ---- the detail of one product ----
  function showDetail(id) {
    const row = state.rows.find((r) => r.id === id);
    const panel = $('detail');
    state.selected = row ? id : 0;
    for (const line of $('grid').tBodies[0].rows) line.classList.toggle('selected', Number(line.dataset.id) === state.selected);
    if (!row) { panel.hidden = true; return; }
    $('detail-name').textContent = asText(row.nazev_prod);
    $('detail-pictograms').replaceChildren(pictograms(row.ghs));
    const setDoc = (id_, url) => {
      const a = $(id_);
      a.hidden = !url;
      if (url) a.href = url; else a.removeAttribute('href');
    };
    setDoc('doc-msds', msdsURL(row));
    setDoc('doc-scard', row.scard === false ? '' : scardURL(row));
    setDoc('doc-adr', hasADR(row) ? adrURL(row) : '');

    const addons = $('detail-addons');
    addons.replaceChildren();
    for (const addon of Array.isArray(row.addon) ? row.addon : []) {
      if (!isID(addon.id)) continue;
      const item = el('li');
      item.append(el('a', {href: withKey(API + 'addon/' + addon.id), target: '_blank', rel: 'noopener', text: asText(addon.name) || String(addon.id)}));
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

  // ---- data files ----
  function renderFiles() {
    const list = $('file-list');
    list.replaceChildren();
    for (const file of state.files) {
      const button = el('button', {type: 'button', 'data-id': String(file.id)});
      button.append(el('span', {class: 'name', text: asText(file.name)}));
      if (file.company) button.append(el('span', {class: 'company', text: asText(file.company)}));
      if (file.id === state.fileId) button.setAttribute('aria-current', 'true');
      button.addEventListener('click', () => openFile(file.id));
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
    if (state.selected) showDetail(state.selected);
    setState('web_updated', new Date().toLocaleTimeString(state.lang));
  }

  async function openFile(id) {
    if (id !== state.fileId) {
      state.fileId = id;
      state.rows = [];
      state.selected = 0;
      state.sortKey = '';
      $('detail').hidden = true;
      $('filter').value = state.filter = '';
    }
    renderFiles();
    setState('web_loading');
    try {
      await loadFile(id);
    } catch (e) {
      setState('web_offline');
    }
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
      else if (!$('state').textContent || $('state').classList.contains('offline')) setState('web_updated', new Date().toLocaleTimeString(state.lang));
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
    poll();
  }

  document.addEventListener('DOMContentLoaded', () => {
    $('filter').addEventListener('input', (e) => { state.filter = e.target.value; renderGrid(); });
    $('grid').tBodies[0].addEventListener('click', (e) => {
      if (e.target.closest('a')) return;
      const line = e.target.closest('tr');
      if (line) showDetail(Number(line.dataset.id));
    });
    $('grid').tBodies[0].addEventListener('keydown', (e) => {
      const line = e.target.closest('tr');
      if (line && e.key === 'Enter') showDetail(Number(line.dataset.id));
    });
    $('detail-close').addEventListener('click', () => showDetail(0));
    for (const kind of ['click', 'keydown']) document.addEventListener(kind, noteActivity, {passive: true});
    start();
  });

  // For the browser test: poll now instead of waiting for the timer.
  window.TolvaWeb = {poll};
})();
