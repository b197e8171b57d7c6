#!/usr/bin/env python3
"""Writes one large chart page: the sample site's first page of 5 January 2024
(panel 1, 05:00) with its programme columns repeated until the page holds at
least --size bytes, then the page's own end. Every repeated cell reads as a
programme, so the page gives rows in proportion to its size.

  bench/big_chart_page.py OUT [--size BYTES]

OUT should be named as a cache page (mimozabs1010505.html) for the reader.
"""

import argparse
import datetime
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "site"))
import chart  # noqa: E402


def big_page(size):
    page = chart.page_bytes(chart.DEFAULT_SEED, 1, datetime.date(2024, 1, 5), 5)
    first = page.index(b'<div class="column"')
    # The columns end where the chart's two closing DIVs and the footer begin.
    last = page.rindex(b"</div>\n</div>\n<div id=\"footer\">")
    head, columns, tail = page[:first], page[first:last], page[last:]
    copies = max(1, -(-(size - len(head) - len(tail)) // len(columns)))
    return head + columns * copies + tail


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("out")
    ap.add_argument("--size", type=int, default=32 * 1024 * 1024)
    args = ap.parse_args()
    with open(args.out, "wb") as f:
        f.write(big_page(args.size))


if __name__ == "__main__":
    main()
