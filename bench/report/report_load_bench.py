#!/usr/bin/env python3
"""The report's size and load time in headless Chromium.

    report_load_bench.py SYNTHETIC_REPORT [--keywords 10000,100000] [--runs 5]
    report_load_bench.py SYNTHETIC_REPORT --screenshot docs/report.png [--program QUORVANE_LIBRARY]
    report_load_bench.py SYNTHETIC_REPORT --library 100000

--screenshot with --program takes the picture of the page the real program
writes (`quorvane-library report`, roots and groups included) from a library
of 3,000 keywords built here; without it, of a synthetic page.

--library N builds a library file of N keywords (with answers and two weeks
of volumes) and times gathering the report from it, then the load as above.

For each size: writes the report over a synthetic library (synthetic_report),
then opens it in a fresh headless Chromium per run and reads the time from
navigation start until the page has drawn itself (the page records it), the
time to sort the keyword table by keyword and by total, to filter it and to
turn a page, and the JavaScript heap. Prints medians over the runs.
"""

import argparse
import base64
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tests" / "report"))
import cdp  # noqa: E402

TIMED = """(function (action) {
  var start = performance.now();
  action();
  return performance.now() - start;
})(function () { %s })"""

ACTIONS = [
    ("sort by keyword", "document.querySelector('#keywords-table th[data-col=keyword] button').click();"),
    ("sort by keyword, reversed", "document.querySelector('#keywords-table th[data-col=keyword] button').click();"),
    ("sort by total", "document.querySelector('#keywords-table th[data-col=total] button').click();"),
    ("next page", "document.querySelector('#keywords-pager [data-page=next]').click();"),
    ("filter (first)", "var i = document.getElementById('keywords-filter'); i.value = '手机壳';"
                       " i.dispatchEvent(new Event('input'));"),
    ("filter (next keystroke)", "var i = document.getElementById('keywords-filter'); i.value = '手机壳 价';"
                                " i.dispatchEvent(new Event('input'));"),
]


def measure(chromium, page):
    with cdp.Browser(chromium) as browser:
        browser.open_page()
        start = time.monotonic()
        browser.call("Page.navigate", {"url": page.as_uri()})
        while True:
            rendered = browser.evaluate("document.documentElement && document.documentElement.getAttribute('data-rendered-ms')")
            if rendered is not None:
                break
            if time.monotonic() - start > 60:
                raise cdp.BrowserError("the page never finished drawing")
            time.sleep(0.01)
        wall = (time.monotonic() - start) * 1000
        error = browser.evaluate("document.documentElement.getAttribute('data-report-error')")
        if error:
            raise cdp.BrowserError("the page failed: " + error)
        figures = {"drawn (page clock)": float(rendered), "drawn (seen by the driver)": wall}
        figures["DOM elements"] = browser.evaluate("document.getElementsByTagName('*').length")
        for name, action in ACTIONS:
            figures[name] = browser.evaluate(TIMED % action, timeout=60)
        heap = browser.call("Runtime.getHeapUsage")
        figures["JS heap MB"] = heap["usedSize"] / 1e6
        return figures


def screenshot(chromium, synthetic_report, target, program=None):
    """The README's picture: the top of a report over 3,000 keywords, 1280
    pixels wide."""
    with tempfile.TemporaryDirectory(prefix="quorvane-report-shot-") as folder:
        page = pathlib.Path(folder) / "report.html"
        if program:
            library = pathlib.Path(folder) / "kw.db"
            build_library(library, 3000, numbered=False)
            subprocess.run([program, "report", str(library), "-o", str(page), "-q"], check=True, timeout=120,
                           capture_output=True, env=dict(os.environ, QUORVANE_TODAY="2026-11-14"))
        else:
            subprocess.run([synthetic_report, "--keywords", "3000", "--out", str(page)], check=True, timeout=120,
                           capture_output=True)
        with cdp.Browser(chromium, window="1280,1600") as browser:
            browser.open_page()
            browser.call("Emulation.setDeviceMetricsOverride", {"width": 1280, "height": 1600,
                                                                "deviceScaleFactor": 1, "mobile": False})
            browser.navigate(page.as_uri())
            time.sleep(0.3)
            shot = browser.call("Page.captureScreenshot", {"format": "png"})
        pathlib.Path(target).write_bytes(base64.b64decode(shot["data"]))
    print("wrote " + target)


def build_library(path, count, numbered=True):
    """A library file in the library's own format: seeds and their answers,
    volumes over two weeks for most keywords. Numbered: each answer ends in
    its number, so that any count is reached; otherwise the keywords read as
    real ones (brand, product, two modifiers) and repeats are drawn again."""
    import random
    import sqlite3
    from browser_test import SCHEMA
    rng = random.Random(7)
    db = sqlite3.connect(str(path))
    db.executescript(SCHEMA)
    start = 1793491200
    brands = ["华为", "小米", "苹果", "荣耀", "OPPO", "vivo", "三星", "一加"]
    products = ["手机壳", "钢化膜", "充电器", "蓝牙耳机", "数据线", "平板", "智能手表", "充电宝"]
    modifiers = ["价格", "多少钱", "哪个好", "怎么样", "推荐", "官网", "评测", "正品", "防摔", "透明", "磁吸", "便宜"]
    keywords, answers, volumes = [], [], []
    seeds = len(brands) * len(products)
    taken = set()
    for i in range(count):
        if i < seeds:
            shown, parent = brands[i // len(products)] + products[i % len(products)], None
        else:
            while True:
                parent = rng.randrange(seeds)
                shown = keywords[parent][2] + "".join(rng.sample(modifiers, 2)) + (str(i) if numbered else "")
                if shown.lower() not in taken:
                    break
            answers.append((parent + 1, i, i + 1))
        taken.add(shown.lower())
        first = start + rng.randrange(14) * 86400
        keywords.append((i + 1, shown.lower(), shown, first, first, first if i < seeds else None))
        if rng.random() < 0.9:
            total = int(10 ** (1 + 4 * rng.random() ** 2))
            for day in sorted(rng.sample(range(14), rng.choice([1, 2, 5, 14]))):
                total += rng.randrange(100)
                volumes.append((i + 1, "2026-11-%02d" % (day + 1), total // 60, total))
    db.executemany("INSERT INTO keyword VALUES (?, ?, ?, ?, ?, ?)", keywords)
    db.executemany("INSERT INTO answer VALUES (?, ?, ?)", answers)
    db.executemany("INSERT INTO volume VALUES (?, ?, ?, ?)", volumes)
    db.commit()
    db.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("synthetic_report")
    parser.add_argument("--keywords", default="10000,100000")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--screenshot", metavar="PNG")
    parser.add_argument("--library", type=int, metavar="N")
    parser.add_argument("--program", metavar="QUORVANE_LIBRARY")
    args = parser.parse_args()
    chromium = os.environ.get("QUORVANE_CHROMIUM") or cdp.find_chromium()
    if not chromium:
        print("report_load_bench: no chromium (scripts/install-deps installs it)")
        return 1
    if args.screenshot:
        screenshot(chromium, args.synthetic_report, args.screenshot, args.program)
        return 0
    version = subprocess.run([chromium, "--version"], capture_output=True, text=True).stdout.strip()
    print("browser: %s, %d runs each, medians" % (version, args.runs))
    with tempfile.TemporaryDirectory(prefix="quorvane-report-bench-") as folder:
        counts = [args.library] if args.library else [int(c) for c in args.keywords.split(",")]
        for count in counts:
            page = pathlib.Path(folder) / ("report-%d.html" % count)
            source = ["--keywords", str(count)]
            if args.library:
                library = pathlib.Path(folder) / ("library-%d.db" % count)
                build_library(library, count)
                source = ["--library", str(library)]
            made = subprocess.run([args.synthetic_report] + source + ["--out", str(page)],
                                  capture_output=True, text=True, check=True, timeout=600)
            print("\n" + made.stdout.strip())
            runs = [measure(chromium, page) for _ in range(args.runs)]
            for name in runs[0]:
                values = [r[name] for r in runs]
                unit = "" if name in ("DOM elements", "JS heap MB") else " ms"
                print("  %-28s %10.1f%s   (min %.1f, max %.1f)" % (name, statistics.median(values), unit,
                                                              min(values), max(values)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
