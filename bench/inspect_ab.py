#!/usr/bin/env python3
"""Two builds of mimozabs-inspect side by side, run alternately in one session.

Runs `mimozabs-inspect page` of the OLD and the NEW build on PAGE and on
PAGE2 (twice the page, both written by bench/big_chart_page.py), and Python's
html.parser on PAGE, ROUNDS times in turn, and prints the median wall time
and peak resident memory of each, with the ratios the page reader's goals
name. Alternating keeps a loaded machine from favouring either build.

  bench/inspect_ab.py OLD NEW PAGE PAGE2 [--rounds 5]
"""
import argparse
import os
import statistics
import subprocess
import time

PYTHON_PARSER = """import sys
from html.parser import HTMLParser
class Reader(HTMLParser):
    def handle_starttag(self, tag, attrs): pass
    def handle_endtag(self, tag): pass
    def handle_data(self, data): pass
reader = Reader(convert_charrefs=True)
reader.feed(open(sys.argv[1], 'rb').read().decode('utf-8', 'replace'))
reader.close()
"""


def run(argv):
    start = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        raise SystemExit(f"{argv[0]} failed ({status})")
    return time.perf_counter() - start, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("page")
    parser.add_argument("page2")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    now = ["--now", "2024-01-05 12:00:00"]
    runs = {
        "old 1x": [args.old, "page", args.page] + now,
        "new 1x": [args.new, "page", args.page] + now,
        "old 2x": [args.old, "page", args.page2] + now,
        "new 2x": [args.new, "page", args.page2] + now,
        "python": ["python3", "-c", PYTHON_PARSER, args.page],
    }
    results = {name: [] for name in runs}
    for _ in range(args.rounds):
        for name, argv in runs.items():
            results[name].append(run(argv))

    def median(name, i):
        return statistics.median(r[i] for r in results[name])

    for name in runs:
        print(f"{name:7s} {1000 * median(name, 0):8.1f} ms  peak {median(name, 1):6.1f} MB")
    for build in ("old", "new"):
        one, two = build + " 1x", build + " 2x"
        print(f"{build}: x html.parser {median('python', 0) / median(one, 0):.2f}, "
              f"twice the page {median(two, 0) / median(one, 0):.2f} x time, "
              f"{median(two, 1) / median(one, 1):.2f} x memory")
    print(f"new / old time: {median('new 1x', 0) / median('old 1x', 0):.3f}")


if __name__ == "__main__":
    main()
