#!/usr/bin/env python3
"""The sample listings site: chart pages over HTTP on 127.0.0.1, and the same
pages written to files. Standard library only. See README.md."""

import argparse
import datetime
import os
import re
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import answers  # noqa: E402
import chart  # noqa: E402
import network  # noqa: E402

MODES = ("ok", "short", "empty", "404", "500", "slow", "hang", "drop", "trickle",
         "huge", "garbage", "badutf8", "longline", "redirect", "crowded", "layout")
# https, slow headers, compressed answers, the downgrade: network.py; answers
# that lie about their length or their way: answers.py.
MODES = MODES + network.MODES + answers.MODES

# Where the "redirect" mode sends a chart request: this prefix before its target.
MOVED_PREFIX = "/moved"

# Modes that act on a connection before any request is read (the panel, day
# and hour of a rule cannot be matched; `times` counts connections).
CONNECTION_MODES = ("tlssilent",)

CHART_PATH = re.compile(r"^/chart/bs([0-9]+)\.action$")


def parse_query(query):
    """Query fields; a field separated by "&amp;" (as the downloader sends
    it) counts like one separated by "&"."""
    fields = {}
    for part in query.split("&"):
        if part.startswith("amp;"):
            part = part[4:]
        if not part:
            continue
        key, _, value = part.partition("=")
        fields[urllib.parse.unquote_plus(key)] = urllib.parse.unquote_plus(value)
    return fields


def parse_chart_request(target):
    """(panel, day, hour) of a chart request, or None when it is not one."""
    path, _, query = target.partition("?")
    m = CHART_PATH.match(path)
    if not m:
        return None
    panel = int(m.group(1))
    if panel not in chart.PANELS:
        return None
    q = parse_query(query)
    head = q.get("head", "")
    if not re.fullmatch(r"[0-9]{12}", head) or head[10:] != "00":
        return None
    if q.get("span", "12") != "12":
        return None
    try:
        day = datetime.date(int(head[0:4]), int(head[4:6]), int(head[6:8]))
    except ValueError:
        return None
    hour = int(head[8:10])
    if hour > 23:
        return None
    return panel, day, hour


class Rule:
    """A failure mode for the chart requests it matches; fields left None
    match anything."""

    def __init__(self, mode, panel=None, day=None, hour=None, times=None,
                 delay=3.0, size=32 * 1024 * 1024, interval=1.0, layout="cells",
                 blankline=False, hops=12):
        if mode not in MODES:
            raise ValueError(f"unknown mode {mode}")
        if layout not in chart.LAYOUT_CHANGES:
            raise ValueError(f"unknown layout change {layout}")
        if hops < 1:
            raise ValueError(f"a redirect chain needs one hop at least, not {hops}")
        self.layout = layout
        self.blankline = blankline
        self.hops = hops
        self.mode = mode
        self.panel = panel
        self.day = day
        self.hour = hour
        self.times = times
        self.delay = delay
        self.size = size
        self.interval = interval

    @staticmethod
    def from_fields(f):
        def opt_int(name):
            return int(f[name]) if f.get(name, "") != "" else None
        day = None
        if f.get("day"):
            d = f["day"].replace("-", "")
            day = datetime.date(int(d[0:4]), int(d[4:6]), int(d[6:8]))
        return Rule(f.get("mode", "ok"), opt_int("panel"), day, opt_int("hour"),
                    opt_int("times"), float(f.get("delay", 3.0)),
                    int(f.get("size", 32 * 1024 * 1024)), float(f.get("interval", 1.0)),
                    f.get("layout", "cells"), f.get("blankline", "0") not in ("", "0"),
                    int(f.get("hops", 12)))

    def matches(self, panel, day, hour):
        return ((self.panel is None or self.panel == panel)
                and (self.day is None or self.day == day)
                and (self.hour is None or self.hour == hour)
                and (self.times is None or self.times > 0))

    def describe(self):
        parts = [f"mode={self.mode}"]
        for name in ("panel", "day", "hour", "times"):
            v = getattr(self, name)
            if v is not None:
                parts.append(f"{name}={v.strftime('%Y%m%d') if name == 'day' else v}")
        if self.mode == "layout":
            parts.append(f"layout={self.layout}")
        if self.mode == "lfheaders" and self.blankline:
            parts.append("blankline=1")
        if self.mode == "redirectchain":
            parts.append(f"hops={self.hops}")
        return "&".join(parts)


class SiteState:
    def __init__(self, seed, rules):
        self.seed = seed
        self.lock = threading.Lock()
        self.base_rules = list(rules)
        self.rules = []
        self.log = []
        self.headers = []
        self.stopping = threading.Event()

    def choose(self, panel, day, hour):
        with self.lock:
            for rule in reversed(self.base_rules + self.rules):
                # A rule that acts on connections is taken by them alone.
                if rule.mode not in CONNECTION_MODES and rule.matches(panel, day, hour):
                    if rule.times is not None:
                        rule.times -= 1
                    return rule
        return Rule("ok")

    def take_connection_rule(self, mode):
        """True when a rule of MODE (one that acts on whole connections)
        takes this connection: the newest one not used up; counts it."""
        with self.lock:
            for rule in reversed(self.base_rules + self.rules):
                if rule.mode == mode and (rule.times is None or rule.times > 0):
                    if rule.times is not None:
                        rule.times -= 1
                    return True
        return False


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "TVMimozaSample/1.0"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("site: " + (fmt % args) + "\n")

    @property
    def state(self):
        return self.server.state

    def send_body(self, status, body, content_type="text/html; charset=UTF-8"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        path, _, query = self.path.partition("?")
        if path == "/control":
            self.control(parse_query(query + "&" + body.strip()))
        else:
            self.send_body(405, b"method not allowed\n", "text/plain")

    def do_GET(self):
        self.path = network.origin_form(self.path)
        path, _, query = self.path.partition("?")
        if path == "/control":
            self.control(parse_query(query))
            return
        if path == "/control/log":
            with self.state.lock:
                text = "".join(line + "\n" for line in self.state.log)
            self.send_body(200, text.encode("utf-8"), "text/plain; charset=UTF-8")
            return
        if path == "/control/headers":
            self.send_body(200, network.headers_text(self.state).encode("utf-8"), "text/plain; charset=UTF-8")
            return
        if path == "/control/rules":
            with self.state.lock:
                text = "".join(r.describe() + "\n" for r in self.state.base_rules + self.state.rules)
            self.send_body(200, text.encode("utf-8"), "text/plain; charset=UTF-8")
            return
        if path == "/control/page":
            self.control_page(parse_query(query))
            return
        if path == "/control/cache":
            self.control_cache(parse_query(query))
            return
        if path == "/":
            self.send_body(200, "<html><head><title>TVミモザ</title></head><body>"
                           "<a href=\"/chart/bs1.action\">BS番組表</a></body></html>\n".encode("utf-8"))
            return
        with self.state.lock:
            self.state.log.append(self.path)
        network.record_headers(self)
        if answers.hop(self, parse_chart_request):
            return
        moved = self.path.startswith(MOVED_PREFIX + "/")
        request = parse_chart_request(self.path[len(MOVED_PREFIX):] if moved else self.path)
        if request is None:
            self.send_body(404, b"<html><body>404 Not Found</body></html>\n")
            return
        if moved:
            self.send_body(200, chart.page_bytes(self.state.seed, *request))
            return
        self.chart(*request)

    def control(self, fields):
        try:
            if "reset" in fields:
                with self.state.lock:
                    self.state.rules.clear()
                    self.state.log.clear()
                    self.state.headers.clear()
            else:
                rule = Rule.from_fields(fields)
                with self.state.lock:
                    self.state.rules.append(rule)
        except (ValueError, KeyError, IndexError) as e:
            self.send_body(400, f"bad control request: {e}\n".encode("utf-8"), "text/plain")
            return
        self.send_body(200, b"OK\n", "text/plain")

    def control_page(self, fields):
        """One page as the "page" command writes it, not logged."""
        try:
            body = page_for_mode(fields.get("mode", "ok"), self.state.seed, int(fields["panel"]),
                                 parse_day(fields["day"]), int(fields["hour"]),
                                 int(fields.get("size", 32 * 1024 * 1024)),
                                 fields.get("layout", "cells"),
                                 fields.get("blankline", "0") not in ("", "0"))
        except (ValueError, KeyError, SystemExit) as e:
            self.send_body(400, f"bad page request: {e}\n".encode("utf-8"), "text/plain")
            return
        self.send_body(200, body, "application/octet-stream")

    def control_cache(self, fields):
        """The pages that the "cache" command writes, each as a line "NAME SIZE"
        and its bytes, for a test that cannot run this script itself."""
        try:
            first = parse_day(fields["day"])
            days = int(fields.get("days", "1"))
        except (ValueError, KeyError) as e:
            self.send_body(400, f"bad cache request: {e}\n".encode("utf-8"), "text/plain")
            return
        out = bytearray()
        for name, page in cache_pages(self.state.seed, first, days):
            out += f"{name} {len(page)}\n".encode("ascii") + page
        self.send_body(200, bytes(out), "application/octet-stream")

    def wait(self, seconds):
        """Sleeps, but not past the server's shutdown."""
        return not self.state.stopping.wait(seconds)

    def chart(self, panel, day, hour):
        rule = self.state.choose(panel, day, hour)
        if network.answer(self, rule, panel, day, hour) or answers.answer(self, rule, panel, day, hour):
            return
        seed = self.state.seed
        mode = rule.mode
        if mode == "404":
            self.send_body(404, b"<html><body>404 Not Found</body></html>\n")
        elif mode == "500":
            self.send_body(500, b"<html><body>500 Internal Server Error</body></html>\n")
        elif mode == "empty":
            self.send_body(200, b"")
        elif mode == "short":
            self.send_body(200, chart.short_page(seed, panel, day, hour))
        elif mode == "garbage":
            self.send_body(200, chart.garbage(seed, panel, day, hour))
        elif mode == "badutf8":
            self.send_body(200, chart.bad_utf8_page(seed, panel, day, hour))
        elif mode == "longline":
            self.send_body(200, chart.long_line_page(seed, panel, day, hour))
        elif mode == "huge":
            self.send_body(200, chart.huge_page(seed, panel, day, hour, rule.size))
        elif mode == "layout":
            self.send_body(200, chart.relaid_page(seed, panel, day, hour, rule.layout,
                                                  self.headers.get("Host", "127.0.0.1")))
        elif mode == "crowded":
            self.send_body(200, chart.crowded_page(seed, panel, day, hour, rule.size))
        elif mode == "slow":
            if self.wait(rule.delay):
                self.send_body(200, chart.page_bytes(seed, panel, day, hour))
        elif mode == "hang":
            # No answer at all: hold the connection until the client gives
            # up or the server stops.
            while self.wait(0.2):
                pass
        elif mode == "redirect":
            self.send_response(302)
            self.send_header("Location", MOVED_PREFIX + self.path)
            self.send_header("Content-Length", "0")
            # Said outright, so that a client does not send the next request
            # on this connection, which the site closes (HTTP/1.0).
            self.send_header("Connection", "close")
            self.end_headers()
        elif mode == "drop":
            # Close the connection without a status line.
            self.close_connection = True
        elif mode == "trickle":
            body = chart.page_bytes(seed, panel, day, hour)
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=UTF-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            for i in range(len(body)):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                if not self.wait(rule.interval):
                    break
        else:
            self.send_body(200, chart.page_bytes(seed, panel, day, hour))


class Server(network.TlsMixin, ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def handle_error(self, request, client_address):
        # A client that hangs up early is no error of the site.
        exc = sys.exc_info()[1]
        if isinstance(exc, (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def make_server(seed, rules, port=0, verbose=False):
    server = Server(("127.0.0.1", port), Handler)
    server.state = SiteState(seed, rules)
    server.verbose = verbose
    return server


def twin_server(state, verbose):
    """A plain http server on a free port that shares `state`."""
    server = Server(("127.0.0.1", 0), Handler)
    server.state = state
    server.verbose = verbose
    return server


def parse_day(text):
    return datetime.date.fromisoformat(text)


def page_for_mode(mode, seed, panel, day, hour, size, layout="cells", blankline=False):
    if mode == "ok":
        return chart.page_bytes(seed, panel, day, hour)
    if mode == "lfheaders":
        page = chart.page_bytes(seed, panel, day, hour)
        return answers.blank_line_page(page) if blankline else page
    if mode == "short":
        return chart.short_page(seed, panel, day, hour)
    if mode == "empty":
        return b""
    if mode == "garbage":
        return chart.garbage(seed, panel, day, hour)
    if mode == "badutf8":
        return chart.bad_utf8_page(seed, panel, day, hour)
    if mode == "longline":
        return chart.long_line_page(seed, panel, day, hour)
    if mode == "huge":
        return chart.huge_page(seed, panel, day, hour, size)
    if mode == "layout":
        if layout not in chart.LAYOUT_CHANGES:
            raise SystemExit(f"unknown layout change {layout}")
        return chart.relaid_page(seed, panel, day, hour, layout)
    if mode == "crowded":
        return chart.crowded_page(seed, panel, day, hour, size)
    raise SystemExit(f"mode {mode} has no page form")


def cache_pages(seed, first, days):
    """(name, bytes) of every page of the days, named as the page cache names them."""
    for n in range(days):
        day = first + datetime.timedelta(days=n)
        for panel in sorted(chart.PANELS):
            for hour in (5, 11, 17, 23):
                yield chart.cache_name(panel, day, hour), chart.page_bytes(seed, panel, day, hour)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__)
    sub = ap.add_subparsers(dest="command", required=True)

    s = sub.add_parser("serve", help="serve chart pages on 127.0.0.1")
    s.add_argument("--port", type=int, default=0, help="0: a free port (default)")
    s.add_argument("--seed", type=int, default=chart.DEFAULT_SEED)
    s.add_argument("--mode", choices=MODES, help="failure mode of every chart request")
    s.add_argument("--rule", action="append", default=[],
                   help='a rule in the control form, e.g. "mode=404&panel=2&day=20240105&hour=17"')
    s.add_argument("--delay", type=float, default=3.0, help="seconds for --mode slow")
    s.add_argument("--verbose", action="store_true")
    network.add_serve_arguments(s)

    p = sub.add_parser("page", help="write one page to standard output")
    p.add_argument("--panel", type=int, required=True, choices=sorted(chart.PANELS))
    p.add_argument("--day", type=parse_day, required=True, help="yyyy-mm-dd")
    p.add_argument("--hour", type=int, required=True)
    p.add_argument("--seed", type=int, default=chart.DEFAULT_SEED)
    p.add_argument("--mode", choices=MODES, default="ok")
    p.add_argument("--size", type=int, default=32 * 1024 * 1024, help="bytes for --mode huge")
    p.add_argument("--layout", choices=sorted(chart.LAYOUT_CHANGES), default="cells",
                   help="the landmark changed for --mode layout")
    p.add_argument("--blankline", action="store_true",
                   help="for --mode lfheaders: the page with a blank CR LF line inside")

    c = sub.add_parser("cache", help="write the pages of some days as a page cache")
    c.add_argument("--out", required=True, help="folder (created)")
    c.add_argument("--day", type=parse_day, required=True, help="first day, yyyy-mm-dd")
    c.add_argument("--days", type=int, default=1)
    c.add_argument("--seed", type=int, default=chart.DEFAULT_SEED)

    network.add_proxy_parser(sub)

    args = ap.parse_args(argv)
    if args.command == "proxy":
        return network.serve_proxy(args, Server)
    if args.command == "page":
        sys.stdout.buffer.write(page_for_mode(args.mode, args.seed, args.panel, args.day,
                                              args.hour, args.size, args.layout, args.blankline))
        sys.stdout.buffer.flush()
        return 0
    if args.command == "cache":
        os.makedirs(args.out, exist_ok=True)
        for name, page in cache_pages(args.seed, args.day, args.days):
            with open(os.path.join(args.out, name), "wb") as f:
                f.write(page)
        return 0

    rules = []
    if args.mode:
        rules.append(Rule(args.mode, delay=args.delay))
    for text in args.rule:
        rules.append(Rule.from_fields(parse_query(text)))
    server = make_server(args.seed, rules, args.port, args.verbose)
    plain_port = network.configure(server, args, lambda state: twin_server(state, args.verbose))
    return network.announce_and_serve(server, [f"PLAIN_PORT {plain_port}"] if plain_port else [],
                                      server.state.stopping.set)


if __name__ == "__main__":
    sys.exit(main())
