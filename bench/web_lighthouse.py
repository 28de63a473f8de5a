#!/usr/bin/env python3
"""Lighthouse's scores of the web edition, as a phone loads it (Lighthouse's
mobile defaults: a mid-range phone's screen, its CPU slowed four times, a
slow 4G network simulated), from a web server on this machine that
compresses it with gzip as web servers do, in the
headless Chromium the tests drive, beside those of a baseline in the same
run: a page of the same line of text alone, no script, no canvas.

    web_lighthouse.py PAGE [RUNS]

Lighthouse (npm, pinned in bench/lighthouse/package-lock.json) is installed
with `npm ci` into build/lighthouse the first time and whenever the lock
file changes. Each page is measured RUNS times (3 if not given) and the
median run of its performance score is shown, as Lighthouse advises for
scores that vary from run to run."""

import filecmp
import gzip
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import threading

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
from chromium import FLAGS, find_chromium  # noqa: E402

PINNED = os.path.join(ROOT, "bench", "lighthouse")
INSTALLED = os.path.join(ROOT, "build", "lighthouse")
CATEGORIES = ("performance", "accessibility", "best-practices", "seo")
METRICS = (("first-contentful-paint", "FCP"), ("largest-contentful-paint", "LCP"), ("total-blocking-time", "TBT"),
           ("cumulative-layout-shift", "CLS"), ("speed-index", "SI"))
BASELINE = ("<!DOCTYPE html><html lang=cs><head><meta charset=utf-8><meta name=viewport"
            " content='width=device-width, initial-scale=1'><meta name=description content='Mirabuz'>"
            "<title>Mirabuz</title><link rel=icon href='data:,'></head><body><main><h1>Mirabuz</h1><p>Nabídka:"
            " pravé tlačítko myši nebo dlouhý stisk. Zamířit kameru: prostřední tlačítko nebo klepnutí."
            " Konec: Escape.</p>"
            "</main></body></html>").encode()
# Minutes one Lighthouse run may take before it counts as hung.
RUN_LIMIT = 5


def install():
    """Lighthouse as pinned, installed where the lock file has changed."""
    lock = os.path.join(INSTALLED, "package-lock.json")
    if os.path.exists(os.path.join(INSTALLED, "node_modules", ".bin", "lighthouse")) and \
            filecmp.cmp(lock, os.path.join(PINNED, "package-lock.json"), shallow=False):
        return
    os.makedirs(INSTALLED, exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(PINNED, name), INSTALLED)
    subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--ignore-scripts"], cwd=INSTALLED, check=True,
                   timeout=RUN_LIMIT * 60, stdout=subprocess.DEVNULL)


def serve(pages):
    """A server on this machine for `pages` ({path: bytes}), compressing
    them with gzip for a browser that asks, as web servers do; its
    address."""
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = pages.get(self.path)
            self.send_response(200 if body else 404)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            if body and "gzip" in self.headers.get("Accept-Encoding", ""):
                body = gzip.compress(body, 9)
                self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body or b"")))
            self.end_headers()
            self.wfile.write(body or b"")

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"


def lighthouse(url):
    """One Lighthouse run's report of `url`, with its mobile defaults."""
    flags = [f for f in FLAGS if f != "--remote-debugging-pipe"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    run = subprocess.run([os.path.join(INSTALLED, "node_modules", ".bin", "lighthouse"), url, "--quiet",
                          "--output=json", "--output-path=stdout", "--only-categories=" + ",".join(CATEGORIES),
                          "--chrome-flags=" + " ".join(flags)],
                         env={**os.environ, "CHROME_PATH": find_chromium()}, capture_output=True, text=True,
                         timeout=RUN_LIMIT * 60)
    if run.returncode:
        raise RuntimeError(f"Lighthouse failed on {url} (status {run.returncode}): {run.stderr[-2000:]}")
    report = json.loads(run.stdout)
    if report.get("runtimeError"):
        raise RuntimeError(f"Lighthouse could not measure {url}: {report['runtimeError']}")
    return report


def scores(report):
    return {c: report["categories"][c]["score"] for c in CATEGORIES}


def failing(report):
    """The audits of the scored categories other than performance that did
    not pass: what keeps a score from 100."""
    found = []
    for category in CATEGORIES[1:]:
        for ref in report["categories"][category]["auditRefs"]:
            audit = report["audits"][ref["id"]]
            if ref["weight"] and audit["score"] is not None and audit["score"] < 1:
                found.append(f"{category}: {ref['id']}")
    return found


def main():
    page, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 3
    install()
    with open(page, "rb") as file:
        server, address = serve({"/mirabuz.html": file.read(), "/baseline.html": BASELINE})
    try:
        reports = {what: [lighthouse(f"{address}/{name}") for _ in range(runs)]
                   for what, name in (("the page", "mirabuz.html"), ("a line of text alone", "baseline.html"))}
    finally:
        server.shutdown()
        server.server_close()
    version = reports["the page"][0]["lighthouseVersion"]
    browser = reports["the page"][0]["environment"]["hostUserAgent"].split("Chrome/")[1].split()[0]
    print(f"Lighthouse {version} (mobile), Chromium {browser} headless, the median of {runs} runs:")
    print(f"  {'':24}{'performance':>12}{'accessibility':>14}{'best practices':>15}{'SEO':>5}   "
          + "  ".join(f"{short:>7}" for _, short in METRICS))
    for what, measured in reports.items():
        median = sorted(measured, key=lambda r: r["categories"]["performance"]["score"] or 0)[len(measured) // 2]
        figures = scores(median)
        values = [median["audits"][key]["numericValue"] for key, _ in METRICS]
        shown = [f"{v / 1000:6.2f}s" if key != "cumulative-layout-shift" else f"{v:7.3f}"
                 for (key, _), v in zip(METRICS, values)]
        if key_missing := median["audits"]["largest-contentful-paint"]["score"] is None:
            shown[1] = "   none"
        print(f"  {what:24}" + "".join(f"{round(100 * figures[c]) if figures[c] is not None else '-':>{w}}"
                                        for c, w in zip(CATEGORIES, (12, 14, 15, 5))) + "   " + "  ".join(shown))
        spread = [round(100 * (r["categories"]["performance"]["score"] or 0)) for r in measured]
        print(f"  {'':24}performance in each run: {', '.join(map(str, spread))}"
              + ("; LCP unscored" if key_missing else ""))
        for audit in failing(median):
            print(f"  {'':24}not passed: {audit}")
    lcp = {what: statistics.median(r["audits"]["largest-contentful-paint"]["numericValue"] for r in measured)
           for what, measured in reports.items()}
    ratio = lcp["the page"] / lcp["a line of text alone"]
    print(f"  the page's largest contentful paint: {ratio:.2f} x the line of text's alone")


if __name__ == "__main__":
    main()
