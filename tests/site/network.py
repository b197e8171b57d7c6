"""The sample site on the networks users have: https with a test CA, a TLS
handshake or headers that trickle in, answers compressed although not asked
for, a redirect from https down to http, and a loopback proxy. Standard
library only; see README.md ("https, proxy and the network modes")."""

import gzip
import select
import socket
import ssl
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler

import chart

# The per-request modes of this module (rules as in site.py).
MODES = ("slowheaders", "gzip", "deflate", "downgrade")

TLS_VERSIONS = {"1.2": ssl.TLSVersion.TLSv1_2, "1.3": ssl.TLSVersion.TLSv1_3}


def add_serve_arguments(parser):
    parser.add_argument("--tls-cert", help="serve https with this certificate chain (PEM)")
    parser.add_argument("--tls-key", help="the certificate's key (PEM)")
    parser.add_argument("--tls-min", choices=sorted(TLS_VERSIONS), help="lowest TLS version offered")
    parser.add_argument("--tls-max", choices=sorted(TLS_VERSIONS), help="highest TLS version offered")
    parser.add_argument("--slow-handshake", type=float, default=0.0,
                        help="send the first connections' bytes (the TLS handshake) one every S seconds")
    parser.add_argument("--slow-handshake-times", type=int, default=1,
                        help="how many connections get the slow handshake (default 1)")
    parser.add_argument("--no-tls-answer", type=int, default=0,
                        help="take the first N connections and never answer their TLS handshake")


def answer(handler, rule, panel, day, hour):
    """Serves the chart request when `rule` is one of this module's modes;
    False when it is not."""
    seed = handler.state.seed
    mode = rule.mode
    if mode not in MODES:
        return False
    page = chart.page_bytes(seed, panel, day, hour)
    if mode == "slowheaders":
        # The status line and the headers one byte every `interval` seconds.
        head = (f"HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n"
                f"Content-Length: {len(page)}\r\n\r\n").encode("ascii")
        for i in range(len(head)):
            handler.wfile.write(head[i:i + 1])
            handler.wfile.flush()
            if not handler.wait(rule.interval):
                return True
        handler.wfile.write(page)
    elif mode in ("gzip", "deflate"):
        body = gzip.compress(page, mtime=0) if mode == "gzip" else zlib.compress(page)
        handler.send_response(200)
        handler.send_header("Content-Type", "text/html; charset=UTF-8")
        handler.send_header("Content-Encoding", mode)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)
    elif mode == "downgrade":
        # To the same page over plain http, which the plain twin serves.
        host = (handler.headers.get("Host") or "localhost").rsplit(":", 1)[0]
        port = getattr(handler.server, "plain_port", 0) or handler.server.server_address[1]
        handler.send_response(302)
        handler.send_header("Location", f"http://{host}:{port}/moved{handler.path}")
        handler.send_header("Content-Length", "0")
        handler.send_header("Connection", "close")
        handler.end_headers()
    return True


def origin_form(target):
    """The path and query of a request target, also when a client sends the
    whole address (as some do inside a proxy's tunnel)."""
    for scheme in ("http://", "https://"):
        if target.lower().startswith(scheme):
            rest = target[len(scheme):]
            slash = rest.find("/")
            return rest[slash:] if slash >= 0 else "/"
    return target


def record_headers(handler):
    """The request line and headers of a chart request as the site saw them."""
    lines = [handler.requestline] + [f"{name}: {value}" for name, value in handler.headers.items()]
    with handler.state.lock:
        handler.state.headers.append("\n".join(lines) + "\n\n")


def headers_text(state):
    with state.lock:
        return "".join(state.headers)


def tls_context(args):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.tls_cert, args.tls_key)
    if args.tls_min:
        context.minimum_version = TLS_VERSIONS[args.tls_min]
    if args.tls_max:
        context.maximum_version = TLS_VERSIONS[args.tls_max]
    return context


class TlsMixin:
    """Makes a ThreadingHTTPServer speak https: each connection's handshake
    runs on its own thread, optionally behind a relay that trickles the
    server's bytes."""

    tls = None
    slow_handshake = 0.0
    slow_left = 0
    silent_left = 0

    def process_request_thread(self, request, client_address):
        try:
            if self.tls is not None:
                if self.take_silent():
                    # The connection is taken and its TLS hello read;
                    # nothing ever comes back.
                    request.settimeout(0.2)
                    while not self.state.stopping.is_set():
                        try:
                            if request.recv(65536) == b"":
                                break
                        except TimeoutError:
                            pass
                    self.shutdown_request(request)
                    return
                if self.take_slow():
                    request = self.slow_relay(request)
                    if request is None:
                        return
                request.settimeout(60)
                request = self.tls.wrap_socket(request, server_side=True)
                request.settimeout(None)
        except (OSError, ssl.SSLError):
            # A client that does not trust the certificate hangs up: no error of the site.
            self.shutdown_request(request)
            return
        super().process_request_thread(request, client_address)

    def take_silent(self):
        with self.state.lock:
            if self.silent_left > 0:
                self.silent_left -= 1
                return True
        return self.state.take_connection_rule("tlssilent")

    def take_slow(self):
        with self.state.lock:
            if self.slow_handshake > 0 and self.slow_left > 0:
                self.slow_left -= 1
                return True
        return False

    def slow_relay(self, client):
        """A socket pair: the TLS server takes one end; the client's bytes
        reach it at once, its bytes reach the client one every
        `slow_handshake` seconds, until either side hangs up."""
        inner, outer = socket.socketpair()
        interval = self.slow_handshake
        stopping = self.state.stopping

        def pump():
            pending = b""
            try:
                while not stopping.is_set():
                    readable, _, _ = select.select([client, outer], [], [], 0 if pending else 0.2)
                    if client in readable:
                        data = client.recv(65536)
                        if not data:
                            break
                        outer.sendall(data)
                    if outer in readable:
                        data = outer.recv(65536)
                        if not data and not pending:
                            break
                        pending += data
                    if pending:
                        client.sendall(pending[:1])
                        pending = pending[1:]
                        if stopping.wait(interval):
                            break
            except OSError:
                pass
            finally:
                for s in (client, outer):
                    try:
                        s.close()
                    except OSError:
                        pass

        threading.Thread(target=pump, daemon=True).start()
        return inner


def configure(server, args, make_server):
    """Sets up https on `server` from the serve arguments, with a plain
    http twin (same state) for the downgrade mode; the twin's port, or 0."""
    if not args.tls_cert:
        return 0
    server.tls = tls_context(args)
    server.slow_handshake = args.slow_handshake
    server.slow_left = args.slow_handshake_times
    server.silent_left = args.no_tls_answer
    plain = make_server(server.state)
    server.plain_port = plain.server_address[1]
    threading.Thread(target=plain.serve_forever, kwargs={"poll_interval": 0.1}, daemon=True).start()
    return server.plain_port


# --- The proxy -------------------------------------------------------------

class ProxyHandler(BaseHTTPRequestHandler):
    """CONNECT tunnels (https) and absolute-address GETs (http), to hosts that
    the proxy maps to loopback: the site's name is known only here."""
    protocol_version = "HTTP/1.0"
    server_version = "SampleProxy/1.0"

    def log_message(self, fmt, *args):
        pass

    def target(self, host):
        name, _, port = host.rpartition(":")
        mapped = self.server.names.get(name.lower())
        if mapped is None:
            return None
        return mapped, int(port)

    def note(self, line):
        with self.server.lock:
            self.server.seen.append(line)
        if self.server.log_file:
            with open(self.server.log_file, "a", encoding="utf-8") as f:
                f.write(line + "\n")

    def connect(self, where):
        """A connection to WHERE (host, port), or None after answering 403
        (a refusing proxy, a host it does not reach) or 502 (no connection)."""
        if self.server.refuse or where is None:
            self.send_error(403, "not through this proxy")
            return None
        try:
            return socket.create_connection(where, timeout=10)
        except OSError:
            self.send_error(502, "cannot reach")
            return None

    def do_CONNECT(self):
        self.note(f"CONNECT {self.path}")
        upstream = self.connect(self.target(self.path))
        if upstream is None:
            return
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        relay(self.connection, upstream)
        self.close_connection = True

    def do_GET(self):
        self.note(f"GET {self.path}")
        if self.server.refuse or not self.path.startswith("http://"):
            self.send_error(403, "not through this proxy")
            return
        rest = self.path[len("http://"):]
        host, _, path = rest.partition("/")
        upstream = self.connect(self.target(host if ":" in host else host + ":80"))
        if upstream is None:
            return
        headers = "".join(f"{k}: {v}\r\n" for k, v in self.headers.items()
                          if k.lower() not in ("proxy-connection", "connection"))
        upstream.sendall(f"GET /{path} HTTP/1.0\r\n{headers}Connection: close\r\n\r\n".encode("latin-1"))
        while True:
            data = upstream.recv(65536)
            if not data:
                break
            self.wfile.write(data)
        upstream.close()
        self.close_connection = True


def relay(a, b):
    sockets = [a, b]
    try:
        while True:
            readable, _, _ = select.select(sockets, [], [], 60)
            if not readable:
                return
            for s in readable:
                data = s.recv(65536)
                if not data:
                    return
                (b if s is a else a).sendall(data)
    except OSError:
        pass
    finally:
        b.close()


def serve_proxy(args, server_class):
    server = server_class(("127.0.0.1", args.port), ProxyHandler)
    server.names = {}
    for pair in args.map:
        name, _, address = pair.partition("=")
        server.names[name.lower()] = address or "127.0.0.1"
    server.refuse = args.refuse
    server.lock = threading.Lock()
    server.seen = []
    server.log_file = args.log
    return announce_and_serve(server)


def announce_and_serve(server, more_lines=(), on_stop=None):
    """Prints "PORT n" (and MORE_LINES) for the caller, then serves until
    interrupted; on_stop() runs before the server closes. Returns 0."""
    sys.stdout.write(f"PORT {server.server_address[1]}\n")
    for line in more_lines:
        sys.stdout.write(line + "\n")
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    finally:
        if on_stop is not None:
            on_stop()
        server.server_close()
    return 0


def add_proxy_parser(sub):
    p = sub.add_parser("proxy", help="a loopback proxy (CONNECT and plain GET) for named hosts")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--map", action="append", default=[],
                   help="NAME[=ADDRESS]: a host name the proxy reaches (at 127.0.0.1 unless given)")
    p.add_argument("--refuse", action="store_true", help="answer every request with 403")
    p.add_argument("--log", help="append each request line to this file")
    return p


def wait_forever():
    while True:
        time.sleep(3600)
