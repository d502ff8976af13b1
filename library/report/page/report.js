// The report's code: draws the page from its data, the JSON element above
// the script, in the language of the html element (texts.js holds the
// texts). Everything the data supplies reaches the document through
// textContent, createTextNode or setAttribute, never as markup, so a keyword
// such as "<script>" is shown as those characters. This file and texts.js go
// into the page inside one script element: neither may hold a closing
// script tag or an HTML comment opener.
(function () {
'use strict';
var SVG = 'http://www.w3.org/2000/svg';
var DASH = '\u2014';
// The texts of the page's language (texts.js); a text missing from it falls
// back to English and marks the page, so that a test finds the gap.
var TEXTS = REPORT_TEXTS[document.documentElement.lang] || REPORT_TEXTS.en;
function t(key, values) {
  var text = TEXTS[key];
  if (text === undefined) {
    text = REPORT_TEXTS.en[key];
    document.documentElement.setAttribute('data-missing-text', key);
  }
  return String(text).replace(/\{(\w+)\}/g, function (whole, name) {
    return values && Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : whole;
  });
}
var numbers = new Intl.NumberFormat(TEXTS.number);
var compact = new Intl.NumberFormat(TEXTS.number, { notation: 'compact', maximumFractionDigits: 1 });
// The keywords are Chinese whatever the page's language: pinyin order.
var collator = new Intl.Collator('zh-CN', { numeric: true });
var KEYWORDS_PER_PAGE = 100;
var GROUPS_PER_PAGE = 15;
var ROOTS_SHOWN = 20;

function fmt(n) { return n === null || n === undefined ? DASH : numbers.format(n); }
function percent(part, whole) { return whole > 0 ? (100 * part / whole).toFixed(1) + '%' : DASH; }
function el(tag, className, text) {
  var e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined && text !== null) e.appendChild(document.createTextNode(String(text)));
  return e;
}
function svgEl(tag, attrs, text) {
  var e = document.createElementNS(SVG, tag);
  for (var k in attrs) {
    if (Object.prototype.hasOwnProperty.call(attrs, k)) e.setAttribute(k, String(attrs[k]));
  }
  if (text !== undefined && text !== null) e.appendChild(document.createTextNode(String(text)));
  return e;
}
function clip(text, max) {
  var chars = Array.from(text);
  return chars.length > max ? chars.slice(0, max - 1).join('') + '\u2026' : text;
}
// The library's own rule for what counts as the same keyword, so that a
// filter finds "iPhone" with "iphone" and full-width letters with ASCII.
function normalise(text) {
  return text.replace(/[\uFF01-\uFF5E]/g, function (c) { return String.fromCharCode(c.charCodeAt(0) - 0xFEE0); })
    .replace(/\u3000/g, ' ').toLowerCase().replace(/[ \t]+/g, ' ').trim();
}
function dayNumber(day) {
  var m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(day);
  return m ? Date.UTC(+m[1], +m[2] - 1, +m[3]) / 86400000 : NaN;
}

var data, days, kw;

function dayText(index) { return index >= 0 && index < days.length ? days[index] : ''; }
function parentText(i) {
  var p = kw[i][1];
  if (typeof p === 'number') return p >= 0 && p < kw.length ? kw[p][0] : '';
  return String(p);
}
function historyOf(i) {
  var flat = kw[i][5];
  var points = [];
  if (!flat) return points;
  for (var k = 0; k + 2 < flat.length; k += 3) points.push({ day: dayText(flat[k]), today: flat[k + 1], total: flat[k + 2] });
  return points;
}

function renderTexts() {
  Array.prototype.forEach.call(document.querySelectorAll('[data-text]'), function (e) {
    e.textContent = t(e.getAttribute('data-text'));
  });
}

function renderHeader() {
  document.title = (data.title ? data.title + ' \u2014 ' : '') + t('reportTitle');
  var parts = [];
  if (data.title) parts.push(data.title);
  if (data.generated) parts.push(t('made', { date: data.generated }));
  document.getElementById('subtitle').textContent = parts.join(' \u00b7 ');
}

function renderSummary() {
  var s = data.summary;
  var box = document.getElementById('summary');
  function card(field, label, value, note) {
    var c = el('div', 'card');
    c.appendChild(el('div', 'label', label));
    var v = el('div', 'value', value);
    v.setAttribute('data-field', field);
    c.appendChild(v);
    var n = el('div', 'note', note);
    n.setAttribute('data-field', field + '-note');
    c.appendChild(n);
    box.appendChild(c);
  }
  card('keywords', t('cardKeywords'), fmt(s.keywords),
       t('cardKeywordsNote', { expanded: fmt(s.expanded), share: percent(s.expanded, s.keywords) }));
  card('with-volume', t('cardWithVolume'), fmt(s.withVolume),
       t('cardWithVolumeNote', { share: percent(s.withVolume, s.keywords) }));
  card('days', t('cardDays'), fmt(s.dayCount),
       !s.firstDay ? t('cardDaysNone') : s.firstDay === s.lastDay ? s.firstDay : t('dayRange', { first: s.firstDay, last: s.lastDay }));
  card('volume', t('cardVolume'), fmt(s.volume), t('cardVolumeNote'));
}

function renderRoots() {
  var box = document.getElementById('roots');
  var roots = data.roots.slice(0, ROOTS_SHOWN);
  var hint = document.getElementById('roots-hint');
  if (!roots.length) {
    hint.textContent = t('rootsHintEmpty');
    box.appendChild(el('p', 'empty', t('rootsNone')));
    return;
  }
  hint.textContent = data.roots.length > roots.length ? t('rootsHintSome', { count: fmt(roots.length) }) : t('rootsHintAll');
  var legend = el('div', 'legend');
  [['bar-kw', t('legendKeywords'), 'var(--kw)'], ['bar-vol', t('legendVolume'), 'var(--vol)']].forEach(function (item) {
    var span = el('span');
    var swatch = el('i');
    swatch.style.background = item[2];
    span.appendChild(swatch);
    span.appendChild(document.createTextNode(item[1]));
    legend.appendChild(span);
  });
  box.appendChild(legend);
  var maxKeywords = 1, maxVolume = 1;
  roots.forEach(function (r) { maxKeywords = Math.max(maxKeywords, r[1]); maxVolume = Math.max(maxVolume, r[2]); });
  var width = 560, labelWidth = 108, x = labelWidth + 10, barMax = width - x - 78;
  var rowHeight = 28;
  var height = roots.length * rowHeight;
  var svg = svgEl('svg', { id: 'roots-chart', viewBox: '0 0 ' + width + ' ' + height, width: '100%', role: 'img',
                           'aria-label': t('rootsChart') });
  roots.forEach(function (r, i) {
    var y = i * rowHeight + 3;
    var g = svgEl('g', { 'class': 'root-row', 'data-index': i });
    g.appendChild(svgEl('title', {}, t('rootTip', { root: r[0], keywords: fmt(r[1]), volume: fmt(r[2]) })));
    g.appendChild(svgEl('text', { x: labelWidth, y: y + 14, 'text-anchor': 'end', 'class': 'chart-label root-name' }, clip(r[0], 8)));
    var wk = r[1] > 0 ? Math.max(2, barMax * r[1] / maxKeywords) : 0;
    var wv = r[2] > 0 ? Math.max(2, barMax * r[2] / maxVolume) : 0;
    g.appendChild(svgEl('rect', { x: x, y: y, width: wk.toFixed(1), height: 11, rx: 2, 'class': 'bar-kw' }));
    g.appendChild(svgEl('text', { x: (x + wk + 5).toFixed(1), y: y + 10, 'class': 'chart-value root-keywords' }, fmt(r[1])));
    g.appendChild(svgEl('rect', { x: x, y: y + 13, width: wv.toFixed(1), height: 8, rx: 2, 'class': 'bar-vol' }));
    g.appendChild(svgEl('text', { x: (x + wv + 5).toFixed(1), y: y + 21, 'class': 'chart-value chart-small root-volume' }, fmt(r[2])));
    svg.appendChild(g);
  });
  box.appendChild(svg);
}

// A table over `count` rows drawn one page at a time: sorting and filtering
// work on arrays of row numbers; only the page's rows become elements.
// columns: { name, label, width, align, type: 'num' | 'text', key(i), cell(i, td) }.
function makeGrid(o) {
  var state = { order: null, view: null, page: 0, query: '', extra: false, col: -1, dir: 1, selected: -1 };
  var controls = el('div', 'controls');
  var input = null, check = null;
  if (o.filterText) {
    input = el('input');
    input.type = 'search';
    input.id = o.id + '-filter';
    input.placeholder = o.placeholder;
    input.setAttribute('aria-label', o.placeholder);
    input.autocomplete = 'off';
    controls.appendChild(input);
  }
  if (o.extraFilter) {
    var label = el('label');
    check = el('input');
    check.type = 'checkbox';
    check.id = o.id + '-extra';
    label.appendChild(check);
    label.appendChild(document.createTextNode(' ' + o.extraFilter.label));
    controls.appendChild(label);
  }
  var status = el('span', 'status');
  status.id = o.id + '-status';
  controls.appendChild(status);

  var table = el('table', 'grid');
  table.id = o.id + '-table';
  var colgroup = el('colgroup');
  var headRow = el('tr');
  var heads = [];
  o.columns.forEach(function (c, i) {
    var col = el('col');
    if (c.width) col.style.width = c.width;
    colgroup.appendChild(col);
    var th = el('th', c.align === 'right' ? 'num' : '');
    th.setAttribute('data-col', c.name);
    if (c.title) th.title = c.title;
    if (c.key) {
      var button = el('button');
      button.type = 'button';
      button.appendChild(document.createTextNode(c.label));
      var arrow = el('span', 'arrow');
      button.appendChild(arrow);
      button.addEventListener('click', function () {
        sortBy(i, state.col === i ? -state.dir : (c.type === 'num' ? -1 : 1));
      });
      th.appendChild(button);
      heads.push({ th: th, arrow: arrow });
    } else {
      th.appendChild(document.createTextNode(c.label));
      heads.push(null);
    }
    headRow.appendChild(th);
  });
  var thead = el('thead');
  thead.appendChild(headRow);
  var tbody = el('tbody');
  table.appendChild(colgroup);
  table.appendChild(thead);
  table.appendChild(tbody);

  var pager = el('div', 'pager');
  pager.id = o.id + '-pager';
  function pagerButton(name, text, title) {
    var b = el('button', '', text);
    b.type = 'button';
    b.title = title;
    b.setAttribute('data-page', name);
    pager.appendChild(b);
    return b;
  }
  var firstButton = pagerButton('first', '\u00ab', t('firstPage'));
  var prevButton = pagerButton('prev', t('previous'), t('previousPage'));
  var pageLabel = el('span', 'page');
  pager.appendChild(pageLabel);
  var nextButton = pagerButton('next', t('next'), t('nextPage'));
  var lastButton = pagerButton('last', '\u00bb', t('lastPage'));

  o.box.appendChild(controls);
  o.box.appendChild(table);
  o.box.appendChild(pager);

  var all = new Array(o.count);
  for (var i = 0; i < o.count; ++i) all[i] = i;
  state.order = all;

  function missing(v) { return v === null || v === undefined; }
  function comparer(c, dir) {
    if (c.type === 'num') {
      return function (a, b) {
        var x = c.key(a), y = c.key(b);
        // Rows without a figure go last whichever way the column is sorted.
        if (missing(x)) return missing(y) ? a - b : 1;
        if (missing(y)) return -1;
        return x === y ? a - b : (x < y ? -dir : dir);
      };
    }
    var rank = textRanks(c);
    return function (a, b) { return (rank[a] - rank[b]) * dir; };
  }
  // Collating 100,000 texts is the slow part of a sort: done once per column,
  // later sorts compare the ranks it gave.
  function textRanks(c) {
    if (!c.ranks) {
      var sorted = all.slice().sort(function (a, b) { return collator.compare(c.key(a), c.key(b)) || a - b; });
      c.ranks = new Int32Array(o.count);
      for (var k = 0; k < sorted.length; ++k) c.ranks[sorted[k]] = k;
    }
    return c.ranks;
  }
  function sortBy(index, dir) {
    state.col = index;
    state.dir = dir;
    state.order = all.slice().sort(comparer(o.columns[index], dir));
    heads.forEach(function (h, k) {
      if (!h) return;
      h.arrow.textContent = k === index ? (dir > 0 ? '\u25b2' : '\u25bc') : '';
      h.th.setAttribute('aria-sort', k === index ? (dir > 0 ? 'ascending' : 'descending') : 'none');
    });
    refilter();
  }
  function refilter() {
    var q = state.query, extra = state.extra;
    if (!q && !extra) {
      state.view = state.order;
    } else {
      state.view = state.order.filter(function (i) {
        return (!extra || o.extraFilter.test(i)) && (!q || o.filterText(i).indexOf(q) >= 0);
      });
    }
    state.page = 0;
    render();
  }
  function pageCount() { return Math.max(1, Math.ceil(state.view.length / o.pageSize)); }
  function goTo(page) {
    state.page = Math.min(Math.max(0, page), pageCount() - 1);
    render();
  }
  function render() {
    var n = state.view.length;
    var start = state.page * o.pageSize, end = Math.min(n, start + o.pageSize);
    var rows = document.createDocumentFragment();
    for (var k = start; k < end; ++k) {
      var row = state.view[k];
      var tr = el('tr', o.onRow ? 'clickable' : '');
      tr.setAttribute('data-index', row);
      if (row === state.selected) tr.classList.add('selected');
      if (o.onRow) tr.tabIndex = 0;
      for (var c = 0; c < o.columns.length; ++c) {
        var td = el('td', o.columns[c].align === 'right' ? 'num' : '');
        o.columns[c].cell(row, td);
        tr.appendChild(td);
      }
      rows.appendChild(tr);
    }
    if (n === 0) {
      var emptyRow = el('tr');
      var emptyCell = el('td', 'empty', o.count ? t('nothingMatches') : t('nothingToShow'));
      emptyCell.colSpan = o.columns.length;
      emptyRow.appendChild(emptyCell);
      rows.appendChild(emptyRow);
    }
    tbody.textContent = '';
    tbody.appendChild(rows);
    var text = n === 0 ? t('statusNone', { noun: o.noun })
                       : t('statusSome', { from: fmt(start + 1), to: fmt(end), count: fmt(n), noun: o.noun });
    if (n < o.count) text += t('statusFiltered', { count: fmt(o.count) });
    status.textContent = text;
    pageLabel.textContent = t('page', { page: fmt(state.page + 1), pages: fmt(pageCount()) });
    firstButton.disabled = prevButton.disabled = state.page === 0;
    nextButton.disabled = lastButton.disabled = state.page >= pageCount() - 1;
    pager.hidden = n <= o.pageSize;
  }

  firstButton.addEventListener('click', function () { goTo(0); });
  prevButton.addEventListener('click', function () { goTo(state.page - 1); });
  nextButton.addEventListener('click', function () { goTo(state.page + 1); });
  lastButton.addEventListener('click', function () { goTo(pageCount() - 1); });
  if (input) {
    input.addEventListener('input', function () {
      state.query = normalise(input.value);
      refilter();
    });
  }
  if (check) {
    check.addEventListener('change', function () {
      state.extra = check.checked;
      refilter();
    });
  }
  if (o.onRow) {
    var choose = function (target) {
      var tr = target.closest('tr[data-index]');
      if (!tr || !tbody.contains(tr)) return;
      state.selected = +tr.getAttribute('data-index');
      Array.prototype.forEach.call(tbody.querySelectorAll('tr.selected'), function (r) { r.classList.remove('selected'); });
      tr.classList.add('selected');
      o.onRow(state.selected);
    };
    tbody.addEventListener('click', function (e) { choose(e.target); });
    tbody.addEventListener('keydown', function (e) { if (e.key === 'Enter') choose(e.target); });
  }

  if (o.sort) {
    var index = 0;
    o.columns.forEach(function (c, k) { if (c.name === o.sort[0]) index = k; });
    sortBy(index, o.sort[1]);
  } else {
    refilter();
  }
  return { sortBy: sortBy, goTo: goTo };
}

// The group of keywords with no shared root is "(ungrouped)" in the data, as
// in the groups CSV that scripts read (no root can be spelt so); people see it
// named in the page's language.
var UNGROUPED_KEY = '(ungrouped)';

function renderGroups() {
  var groups = data.groups.map(function (g) { return g[0] === UNGROUPED_KEY ? [t('ungrouped')].concat(g.slice(1)) : g; });
  var totalKeywords = 0, totalVolume = 0, largest = 1;
  groups.forEach(function (g) { totalKeywords += g[1]; totalVolume += g[2]; largest = Math.max(largest, g[1]); });
  makeGrid({
    id: 'groups', box: document.getElementById('groups'), count: groups.length, pageSize: GROUPS_PER_PAGE, noun: t('groupsNoun'),
    placeholder: t('groupsFilter'),
    filterText: (function () {
      var keys = null;
      return function (i) {
        if (!keys) keys = groups.map(function (g) { return normalise(g[0]); });
        return keys[i];
      };
    })(),
    columns: [
      { name: 'group', label: t('columnGroup'), width: '27%', type: 'text', key: function (i) { return groups[i][0]; },
        cell: function (i, td) { td.textContent = groups[i][0]; td.title = groups[i][0]; } },
      { name: 'size', label: t('columnSize'), width: '20%', align: 'right', type: 'num', key: function (i) { return groups[i][1]; },
        cell: function (i, td) { td.textContent = fmt(groups[i][1]); } },
      { name: 'share', label: t('columnShare'), title: t('columnShareOfKeywords'), width: '21%', align: 'right', type: 'num', key: function (i) { return groups[i][1]; },
        cell: function (i, td) {
          var wrap = el('div', 'share');
          var bar = el('span', 'bar');
          bar.style.width = Math.max(1, Math.round(48 * groups[i][1] / largest)) + 'px';
          wrap.appendChild(bar);
          wrap.appendChild(el('span', '', percent(groups[i][1], totalKeywords)));
          td.appendChild(wrap);
        } },
      { name: 'volume', label: t('columnVolume'), width: '18%', align: 'right', type: 'num', key: function (i) { return groups[i][2]; },
        cell: function (i, td) { td.textContent = fmt(groups[i][2]); } },
      { name: 'volume-share', label: t('columnShare'), title: t('columnShareOfVolume'), width: '14%', align: 'right', type: 'num', key: function (i) { return groups[i][2]; },
        cell: function (i, td) { td.textContent = percent(groups[i][2], totalVolume); } }
    ]
  });
}

function sparkline(points) {
  var w = 96, h = 22, pad = 2;
  var min = Infinity, max = -Infinity;
  points.forEach(function (p) { min = Math.min(min, p.total); max = Math.max(max, p.total); });
  var xs = placeDays(points, pad, w - pad);
  var coords = points.map(function (p, k) {
    var y = max === min ? h / 2 : h - pad - (h - 2 * pad) * (p.total - min) / (max - min);
    return xs[k].toFixed(1) + ',' + y.toFixed(1);
  });
  var svg = svgEl('svg', { width: w, height: h, viewBox: '0 0 ' + w + ' ' + h, 'class': 'sparkline' });
  svg.appendChild(svgEl('title', {}, t('sparkline', { days: fmt(points.length), first: fmt(points[0].total),
                                                      last: fmt(points[points.length - 1].total) })));
  svg.appendChild(svgEl('polyline', { points: coords.join(' '), 'class': 'spark' }));
  var last = coords[coords.length - 1].split(',');
  svg.appendChild(svgEl('circle', { cx: last[0], cy: last[1], r: 2.2, 'class': 'dot-total' }));
  return svg;
}

// x positions for the points by their calendar distance, so that a gap of a
// week looks like one; evenly spaced when a day cannot be read.
function placeDays(points, left, right) {
  var n = points.map(function (p) { return dayNumber(p.day); });
  var ok = n.every(function (v) { return !isNaN(v); }) && n[n.length - 1] > n[0];
  return points.map(function (p, k) {
    var f = ok ? (n[k] - n[0]) / (n[n.length - 1] - n[0]) : (points.length > 1 ? k / (points.length - 1) : 0.5);
    return left + (right - left) * f;
  });
}

// An axis range with round ends around the values: from zero when they are
// all equal, otherwise close around them so that a change of a few per cent
// shows; the labels say where the axis starts.
function axisRange(values) {
  var lo = Math.min.apply(null, values), hi = Math.max.apply(null, values);
  if (hi === lo) { lo = 0; hi = hi > 0 ? hi : 1; }
  var pad = (hi - lo) * 0.15;
  var raw = (hi - lo + 2 * pad) / 2;
  var step = Math.pow(10, Math.floor(Math.log10(raw)));
  step *= [1, 2, 2.5, 5, 10].find(function (f) { return f * step >= raw; });
  var low = Math.max(0, Math.floor((lo - pad) / step) * step);
  return [low, Math.max(low + step, Math.ceil((hi + pad) / step) * step)];
}

function historyChart(points, field, label, lineClass, dotClass) {
  var w = 430, h = 132, left = 50, right = 12, top = 22, bottom = 22;
  var range = axisRange(points.map(function (p) { return p[field]; }));
  var lo = range[0], hi = range[1];
  var xs = placeDays(points, left, w - right);
  var svg = svgEl('svg', { width: '100%', viewBox: '0 0 ' + w + ' ' + h, 'class': 'history-chart', 'data-series': field,
                           role: 'img', 'aria-label': label });
  svg.appendChild(svgEl('text', { x: 0, y: 11, 'class': 'chart-head' }, label));
  [0, 0.5, 1].forEach(function (f) {
    var y = top + (h - top - bottom) * (1 - f);
    svg.appendChild(svgEl('line', { x1: left, x2: w - right, y1: y, y2: y, 'class': 'grid-line' }));
    svg.appendChild(svgEl('text', { x: left - 6, y: y + 4, 'text-anchor': 'end', 'class': 'axis' }, compact.format(lo + (hi - lo) * f)));
  });
  svg.appendChild(svgEl('text', { x: left, y: h - 5, 'class': 'axis' }, points[0].day));
  svg.appendChild(svgEl('text', { x: w - right, y: h - 5, 'text-anchor': 'end', 'class': 'axis' }, points[points.length - 1].day));
  var coords = points.map(function (p, k) {
    return [xs[k], top + (h - top - bottom) * (1 - (p[field] - lo) / (hi - lo))];
  });
  svg.appendChild(svgEl('polyline', { points: coords.map(function (c) { return c[0].toFixed(1) + ',' + c[1].toFixed(1); }).join(' '),
                                      'class': lineClass }));
  coords.forEach(function (c, k) {
    var dot = svgEl('circle', { cx: c[0].toFixed(1), cy: c[1].toFixed(1), r: 3, 'class': dotClass });
    dot.appendChild(svgEl('title', {}, points[k].day + ': ' + fmt(points[k][field])));
    svg.appendChild(dot);
  });
  return svg;
}

function showDetail(i) {
  var panel = document.getElementById('detail');
  var r = kw[i];
  panel.textContent = '';
  var close = el('button', 'close', '\u00d7');
  close.type = 'button';
  close.title = t('close');
  close.setAttribute('aria-label', t('close'));
  close.addEventListener('click', function () { panel.hidden = true; });
  panel.appendChild(close);
  panel.appendChild(el('h3', 'detail-keyword', r[0]));
  var points = historyOf(i);
  var dl = el('dl');
  function item(term, value) { dl.appendChild(el('dt', '', term)); dl.appendChild(el('dd', '', value)); }
  item(t('detailParent'), parentText(i) || DASH);
  item(t('detailFirstSeen'), dayText(r[4]) || DASH);
  item(t('detailToday'), fmt(r[2]));
  item(t('detailTotal'), fmt(r[3]));
  item(t('detailDays'), fmt(points.length ? points.length : (r[3] === null ? 0 : 1)));
  panel.appendChild(dl);
  if (points.length >= 2) {
    panel.appendChild(historyChart(points, 'total', t('chartTotal'), 'line-total', 'dot-total'));
    panel.appendChild(historyChart(points, 'today', t('chartToday'), 'line-today', 'dot-today'));
    var table = el('table', 'history-table');
    var head = el('tr');
    [t('historyDay'), t('historyToday'), t('historyTotal')].forEach(function (t) { head.appendChild(el('th', '', t)); });
    table.appendChild(head);
    points.slice().reverse().forEach(function (p) {
      var tr = el('tr');
      tr.appendChild(el('td', '', p.day));
      tr.appendChild(el('td', '', fmt(p.today)));
      tr.appendChild(el('td', '', fmt(p.total)));
      table.appendChild(tr);
    });
    panel.appendChild(table);
  } else {
    panel.appendChild(el('p', 'hint', t('noHistory')));
  }
  panel.hidden = false;
}

function renderKeywords() {
  var keys = null;
  function filterText(i) {
    if (!keys) keys = kw.map(function (r) { return normalise(r[0]); });
    return keys[i];
  }
  makeGrid({
    id: 'keywords', box: document.getElementById('keywords'), count: kw.length, pageSize: KEYWORDS_PER_PAGE, noun: t('keywordsNoun'),
    placeholder: t('keywordsFilter'), filterText: filterText,
    extraFilter: { label: t('withHistoryOnly'), test: function (i) { return !!kw[i][5]; } },
    sort: ['total', -1],
    onRow: showDetail,
    columns: [
      { name: 'keyword', label: t('columnKeyword'), width: '31%', type: 'text', key: function (i) { return kw[i][0]; },
        cell: function (i, td) { td.textContent = kw[i][0]; td.title = kw[i][0]; } },
      { name: 'parent', label: t('columnParent'), width: '22%', type: 'text', key: parentText,
        cell: function (i, td) {
          var p = parentText(i);
          td.textContent = p || DASH;
          if (p) td.title = p; else td.className = 'none';
        } },
      { name: 'today', label: t('columnToday'), width: '10%', align: 'right', type: 'num', key: function (i) { return kw[i][2]; },
        cell: function (i, td) { td.textContent = fmt(kw[i][2]); if (kw[i][2] === null) td.classList.add('none'); } },
      { name: 'total', label: t('columnTotal'), width: '12%', align: 'right', type: 'num', key: function (i) { return kw[i][3]; },
        cell: function (i, td) { td.textContent = fmt(kw[i][3]); if (kw[i][3] === null) td.classList.add('none'); } },
      { name: 'first-seen', label: t('columnFirstSeen'), width: '12%', align: 'right', type: 'num',
        key: function (i) { return kw[i][4] >= 0 ? kw[i][4] : null; },
        cell: function (i, td) { td.textContent = dayText(kw[i][4]) || DASH; } },
      { name: 'history', label: t('columnHistory'), width: '13%', align: 'right', type: 'num',
        key: function (i) { return kw[i][5] ? kw[i][5].length / 3 : null; },
        cell: function (i, td) { var p = historyOf(i); if (p.length >= 2) td.appendChild(sparkline(p)); } }
    ]
  });
}

function fail(error) {
  var box = el('p', 'error', t('failed', { reason: error && error.message ? error.message : String(error) }));
  var app = document.getElementById('app');
  app.insertBefore(box, app.firstChild);
  document.documentElement.setAttribute('data-report-error', String(error && error.message ? error.message : error));
}

try {
  renderTexts();
  data = JSON.parse(document.getElementById('report-data').textContent);
  days = data.days;
  kw = data.kw;
  renderHeader();
  renderSummary();
  renderRoots();
  renderGroups();
  renderKeywords();
} catch (error) {
  fail(error);
}
document.addEventListener('keydown', function (e) {
  if (e.key === 'Escape') document.getElementById('detail').hidden = true;
});
// When the page has drawn itself; the browser tests and the load-time
// benchmark read it.
document.documentElement.setAttribute('data-rendered-ms', String(Math.round(performance.now())));
})();
