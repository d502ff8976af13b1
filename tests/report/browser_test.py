#!/usr/bin/env python3
"""The HTML report in a real browser: headless Chromium over the DevTools
protocol. Writes a fixture through the real page writer (report_from_fixture),
opens the page from its file and checks what a user sees: the figures, the
charts' numbers, a keyword holding markup shown as text, sorting, filtering,
paging that keeps the DOM small, the history panel, and that the page asks
the network for nothing. It does so in each language the page speaks, with
that language's headings, labels, buttons and number formats.

    browser_test.py REPORT_FROM_FIXTURE WORKDIR
    browser_test.py --program-report PAGE LIBRARY EXPECTED.json zh|en

The second form checks a page that `quorvane-library report` wrote from
LIBRARY against the library's own figures (worked out here with SQL) and the
roots and groups in EXPECTED.json (what `quorvane-library roots` and `groups`
gave for the same library), in the language it was asked for.

Exit code 0: passed; 1: failed; 77: no browser where none can be expected.
"""

import json
import os
import pathlib
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

SKIP = 77
PAGE_SIZE = 100
DASH = "\u2014"

# What each language's page says, written out here rather than read from the
# page's texts.js, so that a wrong or missing text there is caught.
LANGUAGES = {
    "zh": {
        "tag": "zh-CN", "title": "关键词库报告", "made": "生成于 {}",
        "headings": ["热门词根", "分组", "关键词"],
        "cards": ["关键词", "有搜索量的关键词", "搜索量覆盖天数", "总搜索量"],
        "keywords-note": "已拓展 {} 个（{}）", "with-volume-note": "占全部关键词的 {}", "range": "{} 至 {}",
        "volume-note": "每个关键词最新的总搜索量之和",
        "root-tip": "{}：{} 个关键词，搜索量 {}",
        "keyword-columns": ["关键词", "来源词", "今日搜索量", "总搜索量", "首次发现", "历史"],
        "group-columns": ["分组", "关键词数", "占比", "搜索量", "占比"],
        "filter": "筛选关键词\u2026", "extra": " 只看有搜索量历史的",
        "pager": ["\u00ab", "\u2039 上一页", "下一页 \u203a", "\u00bb"], "page": "第 {} / {} 页",
        "status": "第 {}\u2013{} 个，共 {} 个关键词", "filtered": "（筛选自 {} 个）",
        "nothing-matches": "没有符合筛选条件的结果。", "nothing": "没有可显示的内容。",
        "facts": ["来源词", "首次发现", "今日搜索量（最新）", "总搜索量（最新）", "有搜索量的天数"],
        "history": ["日期", "今日", "总"],
        # Short forms on the chart axes: 万 where English says K.
        "axis-small": ["4500", "5000", "5500"], "axis-large": ["8万", "9万", "10万"],
        "footer": "由 Quorvane 生成 \u00b7 独立的文件，不从网络加载任何内容",
        "ungrouped": "未归组",
    },
    "en": {
        "tag": "en", "title": "Keyword library report", "made": "made {}",
        "headings": ["Top roots", "Groups", "Keywords"],
        "cards": ["Keywords", "With volume figures", "Days covered", "Total volume"],
        "keywords-note": "{} expanded ({})", "with-volume-note": "{} of the keywords", "range": "{} \u2013 {}",
        "volume-note": "the latest total of every keyword, summed",
        "root-tip": "{}: {} keywords, volume {}",
        "keyword-columns": ["Keyword", "Parent", "Today", "Total", "First seen", "History"],
        "group-columns": ["Group", "Keywords", "Share", "Volume", "Share"],
        "filter": "Filter keywords\u2026", "extra": " with a volume history only",
        "pager": ["\u00ab", "\u2039 Previous", "Next \u203a", "\u00bb"], "page": "Page {} of {}",
        "status": "Showing {}\u2013{} of {} keywords", "filtered": " (filtered from {})",
        "nothing-matches": "Nothing matches the filter.", "nothing": "Nothing to show.",
        "facts": ["Parent", "First seen", "Today (latest)", "Total (latest)", "Days with figures"],
        "history": ["Day", "Today", "Total"],
        "axis-small": ["4.5K", "5K", "5.5K"], "axis-large": ["80K", "90K", "100K"],
        "footer": "Made by Quorvane \u00b7 a self-contained file: it loads nothing from the network",
    },
}


# -- the fixture ------------------------------------------------------------

def kw(shown, parent="", today=None, total=None, first="2026-11-01", history=()):
    return {"shown": shown, "parent": parent, "today": today, "total": total, "first": first,
            "history": list(history)}


def fixture():
    keywords = [
        kw("华为手机壳", today=120, total=98000, first="2026-11-01",
           history=[("2026-11-01", 100, 90000), ("2026-11-03", 80, 95000), ("2026-11-10", 120, 98000)]),
        kw("华为手机壳价格", parent="华为手机壳", today=7, total=5400, first="2026-11-03",
           history=[("2026-11-03", 3, 5000), ("2026-11-10", 7, 5400)]),
        kw("ｉＰｈｏｎｅ１５ 手机壳", parent="华为手机壳", today=9, total=7000, first="2026-11-03"),
        kw("<script>window.__pwned=1</script>", today=1, total=11, first="2026-11-02"),
        kw("</script><script>window.__pwned=2</script>", today=2, total=12, first="2026-11-02"),
        kw('<img src=x onerror="window.__pwned=3">', today=3, total=13, first="2026-11-02"),
        kw(b"bad\xff\xfeword", today=4, total=14, first="2026-11-02"),
        kw("line\u2028sep & <b>", today=5, total=15, first="2026-11-02"),
        kw("orphan child", parent="gone parent", today=6, total=16, first="2026-11-02"),
        kw("no figures", first="2026-11-10"),
    ]
    for n in range(241):
        history = []
        if n % 4 == 0:
            history = [("2026-11-0%d" % d, n + d, 1000 + 10 * n + d) for d in (4, 5, 6)]
        keywords.append(kw("shoe %03d" % n, parent="shoe 000" if n else "", today=n % 13,
                           total=(n * 37) % 500, first="2026-11-0%d" % (1 + n % 9), history=history))
    roots = [("手机壳", 3, 110400), ("shoe", 241, sum((n * 37) % 500 for n in range(241))),
             ("华为", 2, 103400), ("<b>root</b>", 1, 5), ("一个很长很长很长很长的词根名字", 1, 1)]
    groups = [("shoe", 241, roots[1][2]), ("手机壳", 3, 110400), ("</script>", 2, 23),
              ("(ungrouped)", 5, 55)]
    return keywords, roots, groups


def summary_of(keywords):
    days = set()
    for k in keywords:
        days.update(d for d, _, _ in k["history"])
    with_volume = [k for k in keywords if k["total"] is not None]
    return {"keywords": len(keywords), "expanded": 17, "withVolume": len(with_volume),
            "firstDay": min(days), "lastDay": max(days), "dayCount": len(days),
            "volume": sum(k["total"] for k in with_volume)}


def escape(value):
    data = value if isinstance(value, bytes) else str(value).encode("utf-8")
    return "".join(chr(b) if 0x21 <= b <= 0x7E and b != 0x25 else "%%%02X" % b for b in data)


def write_fixture(path, keywords, roots, groups, summary):
    def line(*fields):
        return "\t".join(escape(f) for f in fields) + "\n"
    with open(path, "w", encoding="ascii") as out:
        out.write(line("T", "kw <test>.db"))
        out.write(line("D", "2026-11-10 09:30"))
        s = summary
        out.write(line("S", s["keywords"], s["expanded"], s["withVolume"], s["firstDay"], s["lastDay"],
                       s["dayCount"], s["volume"]))
        for r in roots:
            out.write(line("R", *r))
        for g in groups:
            out.write(line("G", *g))
        for k in keywords:
            fields = ["K", k["shown"], k["parent"], "-" if k["today"] is None else k["today"],
                      "-" if k["total"] is None else k["total"], k["first"]]
            for point in k["history"]:
                fields.extend(point)
            out.write(line(*fields))


def text_of(k):
    shown = k["shown"]
    return shown.decode("utf-8", errors="replace") if isinstance(shown, bytes) else shown


def fmt(n):
    return DASH if n is None else "{:,}".format(n)


def clip(text, limit):
    return text if len(text) <= limit else text[:limit - 1] + "\u2026"


# -- the checks ---------------------------------------------------------------

class Failures:
    def __init__(self):
        self.items = []

    def equal(self, what, actual, expected):
        if actual != expected:
            self.items.append("%s:\n    shown:    %r\n    expected: %r" % (what, actual, expected))

    def true(self, what, condition, detail=""):
        if not condition:
            self.items.append("%s %s" % (what, detail))


ROWS = ("Array.from(document.querySelectorAll('#keywords-table tbody tr'))"
        ".map(function (tr) { return Array.from(tr.cells).map(function (td) { return td.textContent; }); })")


def set_filter(browser, grid, text):
    browser.evaluate("(function () { var i = document.getElementById(%s); i.value = %s;"
                     " i.dispatchEvent(new Event('input', { bubbles: true })); })()"
                     % (json.dumps(grid + "-filter"), json.dumps(text)))


def click(browser, selector):
    found = browser.evaluate("(function () { var e = document.querySelector(%s); if (!e) return false;"
                             " e.click(); return true; })()" % json.dumps(selector))
    if not found:
        raise cdp.BrowserError("nothing to click at " + selector)


def status(browser):
    return browser.evaluate("document.getElementById('keywords-status').textContent")


def order_by_total(keywords, descending):
    with_total = [i for i, k in enumerate(keywords) if k["total"] is not None]
    without = [i for i, k in enumerate(keywords) if k["total"] is None]
    with_total.sort(key=lambda i: ((-keywords[i]["total"]) if descending else keywords[i]["total"], i))
    return with_total + without


def first_number(text):
    found = re.search(r"[0-9][0-9,]*", text)
    return found.group() if found else text


def check_texts(browser, lang, fail):
    """The page's own texts in its language: headings, labels, buttons, and
    nothing of another language left among them."""
    t = LANGUAGES[lang]
    shown = browser.evaluate(
        "(function () { function texts(s) { return Array.from(document.querySelectorAll(s))"
        "   .map(function (e) { return e.textContent.replace(/[\\u25b2\\u25bc]/g, ''); }); }"
        " return { lang: document.documentElement.lang, heading: document.getElementById('title').textContent,"
        " headings: texts('main h2'), cards: texts('#summary .label'),"
        " keywordColumns: texts('#keywords-table th'), groupColumns: texts('#groups-table th'),"
        " filter: document.getElementById('keywords-filter').placeholder,"
        " extra: document.querySelector('#keywords .controls label').textContent,"
        " pager: texts('#keywords-pager button'), footer: document.querySelector('footer').textContent,"
        " missing: document.documentElement.getAttribute('data-missing-text') }; })()")
    fail.equal(lang + ": page's own texts", shown, {
        "lang": t["tag"], "heading": t["title"], "headings": t["headings"], "cards": t["cards"],
        "keywordColumns": t["keyword-columns"], "groupColumns": t["group-columns"], "filter": t["filter"],
        "extra": t["extra"], "pager": t["pager"], "footer": t["footer"], "missing": None})
    if lang != "en":
        # Every text the page itself puts up (not the data's), with no Latin
        # word in it but the program's name.
        chrome = browser.evaluate(
            "Array.from(document.querySelectorAll('h1, h2, .hint, .card .label, .card .note, th, .legend,"
            " .pager, .controls label, .status, footer')).map(function (e) { return e.textContent; })"
            ".concat(Array.from(document.querySelectorAll('[placeholder], [title], [aria-label]'))"
            ".filter(function (e) { return !e.closest('tbody'); })"
            ".map(function (e) { return [e.placeholder, e.title, e.getAttribute('aria-label')].join(' '); }))")
        leftovers = sorted({w for text in chrome for w in re.findall(r"[A-Za-z]{2,}", text)} - {"Quorvane"})
        fail.equal(lang + ": Latin words among the page's own texts", leftovers, [])
    # Both tables hold the same texts, so adding one means filling in a table.
    keys = browser.evaluate("Object.keys(REPORT_TEXTS).map(function (tag) {"
                            " return [tag, Object.keys(REPORT_TEXTS[tag]).sort()]; })")
    fail.true(lang + ": every language has every text", all(k == keys[0][1] for _, k in keys),
              str([(tag, len(k)) for tag, k in keys]))


def check_page(browser, url, lang, keywords, roots, groups, summary, fail):
    t = LANGUAGES[lang]
    browser.navigate(url)
    deadline = time.monotonic() + 30
    while browser.evaluate("document.documentElement.getAttribute('data-rendered-ms')") is None:
        if time.monotonic() > deadline:
            raise cdp.BrowserError("the page never finished drawing")
        time.sleep(0.05)
    browser.drain(0.3)
    fail.equal("error shown by the page", browser.evaluate(
        "document.documentElement.getAttribute('data-report-error')"), None)
    check_texts(browser, lang, fail)

    # Nothing left the page: no request but the page's own file, no resource
    # entries, no script error, no console error (a blocked load logs one).
    requests = [e["params"]["request"]["url"] for e in browser.events if e["method"] == "Network.requestWillBeSent"]
    fail.equal("requests the page made", [u for u in requests if u != url], [])
    fail.equal("the page's own load, seen by the watch", requests.count(url), 1)
    fail.equal("resource entries", browser.evaluate("performance.getEntriesByType('resource').length"), 0)
    errors = [e["params"]["exceptionDetails"].get("text") for e in browser.events if e["method"] == "Runtime.exceptionThrown"]
    errors += [e["params"]["entry"]["text"] for e in browser.events
               if e["method"] == "Log.entryAdded" and e["params"]["entry"]["level"] == "error"]
    fail.equal("script and console errors", errors, [])

    # Markup in the data stays text: nothing ran, nothing was added.
    fail.equal("scripts that ran from the data", browser.evaluate("window.__pwned === undefined"), True)
    fail.equal("script elements", browser.evaluate("document.scripts.length"), 2)
    fail.equal("img elements", browser.evaluate("document.images.length"), 0)
    fail.equal("title", browser.evaluate("document.title"), "kw <test>.db \u2014 " + t["title"])
    fail.equal("subtitle", browser.evaluate("document.getElementById('subtitle').textContent"),
               "kw <test>.db \u00b7 " + t["made"].format("2026-11-10 09:30"))

    # The summary cards against the data.
    cards = browser.evaluate("Object.fromEntries(Array.from(document.querySelectorAll('#summary [data-field]'))"
                             ".map(function (e) { return [e.getAttribute('data-field'), e.textContent]; }))")
    s = summary
    fail.equal("summary", cards, {
        "keywords": fmt(s["keywords"]), "keywords-note": t["keywords-note"].format(17, "6.8%"),
        "with-volume": fmt(s["withVolume"]), "with-volume-note": t["with-volume-note"].format("99.6%"),
        "days": fmt(s["dayCount"]), "days-note": t["range"].format(s["firstDay"], s["lastDay"]),
        "volume": fmt(s["volume"]), "volume-note": t["volume-note"]})

    # The roots chart: a label, the keyword count and the volume per root,
    # with bars in proportion.
    shown_roots = browser.evaluate(
        "Array.from(document.querySelectorAll('#roots-chart .root-row')).map(function (g) {"
        " return [g.querySelector('.root-name').textContent, g.querySelector('.root-keywords').textContent,"
        " g.querySelector('.root-volume').textContent, +g.querySelectorAll('rect')[0].getAttribute('width'),"
        " g.querySelector('title').textContent]; })")
    fail.equal("roots chart", [r[:3] for r in shown_roots],
               [[clip(r[0], 8), fmt(r[1]), fmt(r[2])] for r in roots])
    fail.equal("root tooltip", shown_roots[3][4], t["root-tip"].format("<b>root</b>", 1, 5))
    widest = max(r[3] for r in shown_roots)
    fail.true("bar of the largest root", shown_roots[1][3] == widest, str(shown_roots))
    fail.true("bars in proportion", abs(shown_roots[0][3] / widest - max(2 / widest, 3 / 241)) < 0.01, str(shown_roots))

    # The groups table.
    shown_groups = browser.evaluate(
        "Array.from(document.querySelectorAll('#groups-table tbody tr')).map(function (tr) {"
        " return Array.from(tr.cells).map(function (td) { return td.textContent; }); })")
    total_size = sum(g[1] for g in groups)
    # The ungrouped keywords' group shows in the page's language; its key in
    # the data stays as the groups CSV has it.
    fail.equal("groups", [[g[0], g[1], g[3]] for g in shown_groups],
               [[t.get("ungrouped", "(ungrouped)") if g[0] == "(ungrouped)" else g[0], fmt(g[1]), fmt(g[2])]
                for g in groups])
    fail.equal("group share", shown_groups[1][2], "%.1f%%" % (100 * 3 / total_size))

    # The keywords: sorted by total, largest first, rows without figures last,
    # one page of rows in the document.
    expected = order_by_total(keywords, descending=True)
    rows = browser.evaluate(ROWS)
    fail.equal("rows on the first page", len(rows), PAGE_SIZE)
    fail.equal("first page, by total", [r[0] for r in rows], [text_of(keywords[i]) for i in expected[:PAGE_SIZE]])
    top = keywords[expected[0]]
    fail.equal("first row", rows[0][:5], [text_of(top), DASH, fmt(top["today"]), fmt(top["total"]), top["first"]])
    fail.equal("sparkline of a row with history", browser.evaluate(
        "document.querySelectorAll('#keywords-table tbody tr')[0].querySelectorAll('svg polyline').length"), 1)
    fail.equal("status", status(browser), t["status"].format(1, 100, len(keywords)))
    fail.equal("page", browser.evaluate("document.querySelector('#keywords-pager .page').textContent"),
               t["page"].format(1, 3))
    fail.true("elements in the document", browser.evaluate("document.getElementsByTagName('*').length") < 3000)

    click(browser, "#keywords-pager [data-page=next]")
    rows = browser.evaluate(ROWS)
    fail.equal("second page", [r[0] for r in rows], [text_of(keywords[i]) for i in expected[PAGE_SIZE:2 * PAGE_SIZE]])
    click(browser, "#keywords-pager [data-page=last]")
    rows = browser.evaluate(ROWS)
    fail.equal("last page", [r[0] for r in rows], [text_of(keywords[i]) for i in expected[2 * PAGE_SIZE:]])
    fail.equal("a keyword without figures", rows[-1][:4], ["no figures", DASH, DASH, DASH])
    fail.equal("next on the last page", browser.evaluate(
        "document.querySelector('#keywords-pager [data-page=next]').disabled"), True)

    # Sorting by total the other way: smallest first, still without figures last.
    click(browser, "#keywords-table th[data-col=total] button")
    ascending = order_by_total(keywords, descending=False)
    fail.equal("by total, smallest first", [r[0] for r in browser.evaluate(ROWS)],
               [text_of(keywords[i]) for i in ascending[:PAGE_SIZE]])
    fail.equal("sort state", browser.evaluate(
        "document.querySelector('#keywords-table th[data-col=total]').getAttribute('aria-sort')"), "ascending")

    # Filtering uses the library's own rule (case and full width folded),
    # and sorting works on what the filter keeps.
    set_filter(browser, "keywords", "  SHOE 01")
    fail.equal("filtered", sorted(r[0] for r in browser.evaluate(ROWS)), ["shoe %03d" % n for n in range(10, 20)])
    fail.equal("filtered status", status(browser),
               t["status"].format(1, 10, 10) + t["filtered"].format(len(keywords)))
    set_filter(browser, "keywords", "shoe")
    click(browser, "#keywords-table th[data-col=keyword] button")
    fail.equal("by keyword", [r[0] for r in browser.evaluate(ROWS)], ["shoe %03d" % n for n in range(100)])
    click(browser, "#keywords-table th[data-col=keyword] button")
    fail.equal("by keyword, descending", [r[0] for r in browser.evaluate(ROWS)][:3], ["shoe 240", "shoe 239", "shoe 238"])
    set_filter(browser, "keywords", "iphone15")
    fail.equal("full-width letters", [r[0] for r in browser.evaluate(ROWS)], ["ｉＰｈｏｎｅ１５ 手机壳"])
    set_filter(browser, "keywords", "no such keyword")
    fail.equal("nothing matches", browser.evaluate(ROWS), [[t["nothing-matches"]]])

    # Markup, invalid UTF-8 and line separators shown as the characters they are.
    set_filter(browser, "keywords", "<")
    shown = browser.evaluate(ROWS)
    fail.equal("keywords holding markup", sorted(r[0] for r in shown), sorted([
        "</script><script>window.__pwned=2</script>", "<img src=x onerror=\"window.__pwned=3\">",
        "<script>window.__pwned=1</script>", "line\u2028sep & <b>"]))
    fail.equal("markup escaped in the cell", browser.evaluate(
        "Array.from(document.querySelectorAll('#keywords-table tbody td')).some(function (td) {"
        " return td.innerHTML.indexOf('&lt;script&gt;window.__pwned=1') === 0; })"), True)
    set_filter(browser, "keywords", "bad")
    fail.equal("invalid UTF-8", [r[0] for r in browser.evaluate(ROWS)], ["bad\ufffd\ufffdword"])
    set_filter(browser, "keywords", "orphan")
    fail.equal("a parent outside the list", browser.evaluate(ROWS)[0][1], "gone parent")
    fail.equal("still nothing ran", browser.evaluate("window.__pwned === undefined && document.scripts.length"), 2)

    # The history: only rows with two or more days, and the panel with its
    # charts and figures.
    set_filter(browser, "keywords", "")
    click(browser, "#keywords-extra")
    with_history = sum(1 for k in keywords if len(k["history"]) >= 2)
    fail.equal("with history only", status(browser),
               t["status"].format(1, with_history, with_history) + t["filtered"].format(len(keywords)))
    set_filter(browser, "keywords", "华为手机壳")
    fail.equal("Chinese filter with history", sorted(r[0] for r in browser.evaluate(ROWS)), ["华为手机壳", "华为手机壳价格"])
    browser.evaluate("Array.from(document.querySelectorAll('#keywords-table tbody tr'))"
                     ".find(function (tr) { return tr.cells[0].textContent === '华为手机壳价格'; }).click()")
    panel = browser.evaluate(
        "(function () { var p = document.getElementById('detail'); return { hidden: p.hidden,"
        " title: p.querySelector('h3').textContent,"
        " terms: Array.from(p.querySelectorAll('dt')).map(function (d) { return d.textContent; }),"
        " facts: Array.from(p.querySelectorAll('dd')).map(function (d) { return d.textContent; }),"
        " axis: Array.from(p.querySelectorAll('svg.history-chart[data-series=total] text.axis'))"
        "   .slice(0, 3).map(function (a) { return a.textContent; }),"
        " charts: Array.from(p.querySelectorAll('svg.history-chart')).map(function (s) {"
        "   return [s.getAttribute('data-series'), s.querySelectorAll('circle').length]; }),"
        " table: Array.from(p.querySelectorAll('table tr')).map(function (tr) {"
        "   return Array.from(tr.cells).map(function (c) { return c.textContent; }); }) }; })()")
    fail.equal("history panel", panel, {
        "hidden": False, "title": "华为手机壳价格", "terms": t["facts"],
        "facts": ["华为手机壳", "2026-11-03", "7", "5,400", "2"], "axis": t["axis-small"],
        "charts": [["total", 2], ["today", 2]],
        "table": [t["history"], ["2026-11-10", "7", "5,400"], ["2026-11-03", "3", "5,000"]]})
    browser.evaluate("Array.from(document.querySelectorAll('#keywords-table tbody tr'))"
                     ".find(function (tr) { return tr.cells[0].textContent === '华为手机壳'; }).click()")
    fail.equal("chart axis of larger figures", browser.evaluate(
        "Array.from(document.querySelectorAll('#detail svg.history-chart[data-series=total] text.axis'))"
        ".slice(0, 3).map(function (a) { return a.textContent; })"), t["axis-large"])
    browser.evaluate("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))")
    fail.equal("Esc closes the panel", browser.evaluate("document.getElementById('detail').hidden"), True)

    # Belt and braces: the page's policy itself refuses a load from outside.
    blocked = browser.evaluate(
        "new Promise(function (done) {"
        " document.addEventListener('securitypolicyviolation', function (e) { done(e.violatedDirective); });"
        " var i = new Image(); i.src = 'http://127.0.0.1:9/probe.png';"
        " setTimeout(function () { done('not blocked'); }, 3000); })")
    fail.true("the page's policy blocks a remote image", blocked in ("img-src", "img-src-elem"), repr(blocked))


def check_empty_library(browser, tool, workdir, fail):
    """Written without --lang: Chinese."""
    path = workdir / "empty.txt"
    write_fixture(path, [], [], [], {"keywords": 0, "expanded": 0, "withVolume": 0, "firstDay": "",
                                     "lastDay": "", "dayCount": 0, "volume": 0})
    page = workdir / "empty.html"
    subprocess.run([tool, str(path), str(page)], check=True, timeout=60)
    browser.navigate(page.as_uri())
    browser.drain(0.3)
    fail.equal("empty library: error", browser.evaluate(
        "document.documentElement.getAttribute('data-report-error')"), None)
    fail.equal("empty library: cards", browser.evaluate(
        "Array.from(document.querySelectorAll('#summary .value')).map(function (e) { return e.textContent; })"),
        ["0", "0", "0", "0"])
    fail.equal("empty library: table", browser.evaluate(ROWS), [[LANGUAGES["zh"]["nothing"]]])
    fail.equal("empty library: language", browser.evaluate("document.documentElement.lang"), "zh-CN")


# The library's file format, as the library writes it.
SCHEMA = """
PRAGMA application_id = 1364350513;
PRAGMA user_version = 1;
CREATE TABLE keyword (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, shown TEXT NOT NULL,
  first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, fetched_at INTEGER);
CREATE TABLE answer (parent INTEGER NOT NULL REFERENCES keyword(id), position INTEGER NOT NULL,
  child INTEGER NOT NULL REFERENCES keyword(id), PRIMARY KEY (parent, position)) WITHOUT ROWID;
CREATE INDEX answer_by_child ON answer(child);
CREATE TABLE volume (keyword INTEGER NOT NULL REFERENCES keyword(id), day TEXT NOT NULL,
  today INTEGER NOT NULL, total INTEGER NOT NULL, PRIMARY KEY (keyword, day)) WITHOUT ROWID;
"""


def check_library(browser, tool, workdir, fail):
    """A page made from a library file shows the library's own figures,
    worked out here with SQL of our own."""
    import sqlite3
    path = workdir / "kw.db"
    if path.exists():
        path.unlink()
    db = sqlite3.connect(str(path))
    db.executescript(SCHEMA)
    nov1 = 1793491200
    rows = [(1, "手机壳", nov1, nov1), (2, "华为手机壳", nov1 + 90000, nov1 + 90000),
            (3, "<script>window.__pwned=4</script>价格", nov1 + 180000, None),
            (4, b"gbk \xca\xd6\xbb\xfa", nov1 + 180000, None), (5, "手机壳 哪个好", nov1 + 100, nov1 + 200)]
    for id_, shown, first, fetched in rows:
        db.execute("INSERT INTO keyword VALUES (?, CAST(? AS TEXT), CAST(? AS TEXT), ?, ?, ?)",
                   (id_, "k%d" % id_, shown, first, first, fetched))
    db.executemany("INSERT INTO answer VALUES (?, ?, ?)", [(1, 0, 2), (1, 1, 5), (2, 0, 3), (5, 0, 3), (5, 1, 4)])
    db.executemany("INSERT INTO volume VALUES (?, ?, ?, ?)", [
        (1, "2026-11-01", 50, 5000), (1, "2026-11-02", 60, 5100), (1, "2026-11-04", 40, 5300),
        (2, "2026-11-02", 9, 900), (3, "2026-11-04", 1, 10), (3, "2026-11-03", 2, 8)])
    db.commit()
    q = lambda sql: db.execute(sql).fetchone()  # noqa: E731
    keywords, expanded = q("SELECT COUNT(*), COUNT(fetched_at) FROM keyword")
    with_volume, first_day, last_day, day_count = q("SELECT COUNT(DISTINCT keyword), MIN(day), MAX(day), COUNT(DISTINCT day) FROM volume")
    volume = q("SELECT SUM(total) FROM volume AS v WHERE day = (SELECT MAX(day) FROM volume WHERE keyword = v.keyword)")[0]
    expected_rows = []
    for id_, shown, first in db.execute("SELECT id, CAST(shown AS BLOB), first_seen FROM keyword ORDER BY id"):
        parent = db.execute("SELECT p.shown FROM answer a JOIN keyword p ON p.id = a.parent WHERE a.child = ?"
                            " ORDER BY p.first_seen, p.id LIMIT 1", (id_,)).fetchone()
        latest = db.execute("SELECT today, total FROM volume WHERE keyword = ? ORDER BY day DESC LIMIT 1",
                            (id_,)).fetchone() or (None, None)
        expected_rows.append([bytes(shown).decode("utf-8", errors="replace"), parent[0] if parent else DASH,
                              fmt(latest[0]), fmt(latest[1]), time.strftime("%Y-%m-%d", time.gmtime(first))])
    db.close()

    page = workdir / "library.html"
    subprocess.run([tool, "--library", str(path), str(page)], check=True, timeout=60,
                   env=dict(os.environ, TZ="UTC0"))
    browser.navigate(page.as_uri())
    browser.drain(0.3)
    fail.equal("library: error", browser.evaluate("document.documentElement.getAttribute('data-report-error')"), None)
    cards = browser.evaluate("Object.fromEntries(Array.from(document.querySelectorAll('#summary [data-field]'))"
                             ".map(function (e) { return [e.getAttribute('data-field'), e.textContent]; }))")
    fail.equal("library: cards", [cards["keywords"], first_number(cards["keywords-note"]), cards["with-volume"],
                                  cards["days"], cards["days-note"], cards["volume"]],
               [fmt(keywords), fmt(expanded), fmt(with_volume), fmt(day_count),
                LANGUAGES["zh"]["range"].format(first_day, last_day), fmt(volume)])
    click(browser, "#keywords-table th[data-col=first-seen] button")
    click(browser, "#keywords-table th[data-col=first-seen] button")
    shown = [r[:5] for r in browser.evaluate(ROWS)]
    fail.equal("library: keywords", sorted(shown), sorted(expected_rows))
    fail.equal("library: nothing ran", browser.evaluate("window.__pwned === undefined"), True)
    fail.equal("library: title", browser.evaluate("document.getElementById('subtitle').textContent"), "kw.db")


def wait_drawn(browser, url):
    browser.navigate(url)
    deadline = time.monotonic() + 30
    while browser.evaluate("document.documentElement.getAttribute('data-rendered-ms')") is None:
        if time.monotonic() > deadline:
            raise cdp.BrowserError("the page never finished drawing")
        time.sleep(0.05)
    browser.drain(0.3)


def check_program_report(browser, page, library, expected, lang, fail):
    """The page of `quorvane-library report` against its library."""
    t = LANGUAGES[lang]
    import sqlite3
    url = page.as_uri()
    wait_drawn(browser, url)
    fail.equal("program: error", browser.evaluate("document.documentElement.getAttribute('data-report-error')"), None)
    requests = [e["params"]["request"]["url"] for e in browser.events if e["method"] == "Network.requestWillBeSent"]
    fail.equal("program: requests the page made", [u for u in requests if u != url], [])
    fail.equal("program: resource entries", browser.evaluate("performance.getEntriesByType('resource').length"), 0)
    fail.equal("program: nothing ran", browser.evaluate("window.__pwned === undefined && document.scripts.length"), 2)
    fail.equal("program: heading", browser.evaluate("document.getElementById('subtitle').textContent"),
               library.name + " \u00b7 " + t["made"].format(expected["generated"]))
    check_texts(browser, lang, fail)

    db = sqlite3.connect(str(library))
    q = lambda sql: db.execute(sql).fetchone()  # noqa: E731
    keywords, expanded = q("SELECT COUNT(*), COUNT(fetched_at) FROM keyword")
    with_volume, first_day, last_day, day_count = q(
        "SELECT COUNT(DISTINCT keyword), MIN(day), MAX(day), COUNT(DISTINCT day) FROM volume")
    volume = q("SELECT SUM(total) FROM volume AS v WHERE day = (SELECT MAX(day) FROM volume WHERE keyword = v.keyword)")[0]
    markup = [r[0] for r in db.execute("SELECT shown FROM keyword WHERE shown LIKE '%<%'")]
    db.close()
    cards = browser.evaluate("Object.fromEntries(Array.from(document.querySelectorAll('#summary [data-field]'))"
                             ".map(function (e) { return [e.getAttribute('data-field'), e.textContent]; }))")
    fail.equal("program: cards", [cards["keywords"], first_number(cards["keywords-note"]), cards["with-volume"],
                                  cards["days"], cards["days-note"], cards["volume"]],
               [fmt(keywords), fmt(expanded), fmt(with_volume), fmt(day_count),
                first_day if first_day == last_day else t["range"].format(first_day, last_day), fmt(volume)])

    shown_roots = browser.evaluate(
        "Array.from(document.querySelectorAll('#roots-chart .root-row')).map(function (g) {"
        " return [g.querySelector('title').textContent, g.querySelector('.root-keywords').textContent,"
        " g.querySelector('.root-volume').textContent]; })")
    fail.equal("program: roots chart", shown_roots,
               [[t["root-tip"].format(r[0], fmt(r[1]), fmt(r[2])), fmt(r[1]), fmt(r[2])]
                for r in expected["roots"][:20]])
    shown_groups = browser.evaluate(
        "Array.from(document.querySelectorAll('#groups-table tbody tr')).map(function (tr) {"
        " return Array.from(tr.cells).map(function (td) { return td.textContent; }); })")
    # The groups CSV's key "(ungrouped)" shows in the page's language.
    fail.equal("program: groups", [[g[0], g[1], g[3]] for g in shown_groups],
               [[t.get("ungrouped", "(ungrouped)") if g[0] == "(ungrouped)" else g[0], fmt(g[1]), fmt(g[2])]
                for g in expected["groups"][:15]])
    fail.equal("program: group sizes add up to the keywords", sum(g[1] for g in expected["groups"]), keywords)

    set_filter(browser, "keywords", "<")
    fail.equal("program: keywords holding markup, as text", sorted(r[0] for r in browser.evaluate(ROWS)),
               sorted(markup))
    fail.equal("program: still nothing ran", browser.evaluate("window.__pwned === undefined"), True)
    fail.true("program: a keyword holding markup", len(markup) > 0)


def main_program_report(page, library, expected_file, lang):
    chromium = os.environ.get("QUORVANE_CHROMIUM") or cdp.find_chromium()
    if not chromium:
        print("browser_test: SKIPPED: no chromium on this system")
        return SKIP
    with open(expected_file, encoding="utf-8") as f:
        expected = json.load(f)
    fail = Failures()
    with cdp.Browser(chromium) as browser:
        browser.open_page()
        check_program_report(browser, pathlib.Path(page).resolve(), pathlib.Path(library), expected, lang, fail)
    for item in fail.items:
        print("FAILED: " + item)
    print("browser_test: %s" % ("failed" if fail.items else "passed"))
    return 1 if fail.items else 0


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--program-report" and sys.argv[5] in LANGUAGES:
        return main_program_report(*sys.argv[2:])
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    tool, workdir = sys.argv[1], pathlib.Path(sys.argv[2])
    workdir.mkdir(parents=True, exist_ok=True)
    chromium = os.environ.get("QUORVANE_CHROMIUM") or cdp.find_chromium()
    if not chromium:
        if sys.platform.startswith("linux"):
            print("browser_test: no chromium (scripts/install-deps installs it)")
            return 1
        print("browser_test: SKIPPED: no chromium on this system")
        return SKIP

    keywords, roots, groups = fixture()
    summary = summary_of(keywords)
    fixture_path = workdir / "fixture.txt"
    write_fixture(fixture_path, keywords, roots, groups, summary)
    pages = {}
    for lang in LANGUAGES:
        pages[lang] = workdir / ("report-%s.html" % lang)
        subprocess.run([tool, "--lang", lang, str(fixture_path), str(pages[lang])], check=True, timeout=60)

    fail = Failures()
    with cdp.Browser(chromium) as browser:
        browser.open_page()
        for lang, page in pages.items():
            before = len(fail.items)
            check_page(browser, page.as_uri(), lang, keywords, roots, groups, summary, fail)
            fail.items[before:] = ["%s page: %s" % (lang, item) for item in fail.items[before:]]
        check_empty_library(browser, tool, workdir, fail)
        check_library(browser, tool, workdir, fail)
    for item in fail.items:
        print("FAILED: " + item)
    print("browser_test: %s" % ("failed" if fail.items else "passed"))
    return 1 if fail.items else 0


if __name__ == "__main__":
    sys.exit(main())
