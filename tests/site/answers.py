"""Answers that lie about their length or their way: a body cut short of its
Content-Length, chunks that stop or break, a 206 to a plain request, two
lengths, header lines ended by LF alone, redirect loops and long chains, 204,
and an https site that never answers the TLS hello. Standard library only;
see README.md ("Failure modes")."""

import chart

# The per-request modes of this module (rules as in site.py). "tlssilent"
# acts on connections, before any request can be seen (network.py).
MODES = ("cutlength", "cutchunked", "badchunk", "partial", "twolengths", "lfheaders",
         "redirectloop", "redirectchain", "nocontent", "tlssilent")

# The share of the page that a cut answer sends.
CUT_SHARE = 0.6
# Where the "redirectchain" mode sends a chart request: "/hop<n>" before its
# target, n the redirects still to come.
HOP_PREFIX = "/hop"
CHUNK = 4096


def cut_point(page):
    return int(len(page) * CUT_SHARE)


def blank_line_page(page):
    """The page with a blank CR LF line after its first line: a client that
    looks for the end of the headers inside the body cuts it there."""
    first = page.index(b"\n") + 1
    return page[:first] + b"\r\n\r\n" + page[first:]


def write_head(handler, status_line, headers, eol=b"\r\n"):
    """Writes the status line and the header lines exactly as given."""
    out = status_line.encode("ascii") + eol
    for name, value in headers:
        out += f"{name}: {value}".encode("ascii") + eol
    handler.wfile.write(out + eol)


def chunks(data):
    out = b""
    for i in range(0, len(data), CHUNK):
        piece = data[i:i + CHUNK]
        out += f"{len(piece):x}\r\n".encode("ascii") + piece + b"\r\n"
    return out


def redirect(handler, location):
    write_head(handler, "HTTP/1.1 302 Found",
               [("Location", location), ("Content-Length", "0"), ("Connection", "close")])


def answer(handler, rule, panel, day, hour):
    """Serves the chart request when `rule` is one of this module's modes;
    False when it is not."""
    mode = rule.mode
    if mode not in MODES:
        return False
    page = chart.page_bytes(handler.state.seed, panel, day, hour)
    html = ("Content-Type", "text/html; charset=UTF-8")
    close = ("Connection", "close")
    cut = cut_point(page)
    if mode == "cutlength":
        write_head(handler, "HTTP/1.1 200 OK", [html, ("Content-Length", str(len(page))), close])
        handler.wfile.write(page[:cut])
    elif mode in ("cutchunked", "badchunk"):
        write_head(handler, "HTTP/1.1 200 OK", [html, ("Transfer-Encoding", "chunked"), close])
        handler.wfile.write(chunks(page[:cut]))
        if mode == "badchunk":
            # A size line that is no number, then the rest as if it were one.
            handler.wfile.write(b"zz\r\n" + page[cut:] + b"\r\n0\r\n\r\n")
    elif mode == "partial":
        write_head(handler, "HTTP/1.1 206 Partial Content",
                   [html, ("Content-Range", f"bytes 0-{cut - 1}/{len(page)}"),
                    ("Content-Length", str(cut)), close])
        handler.wfile.write(page[:cut])
    elif mode == "twolengths":
        write_head(handler, "HTTP/1.1 200 OK",
                   [html, ("Content-Length", str(cut)), ("Content-Length", str(len(page))), close])
        handler.wfile.write(page)
    elif mode == "lfheaders":
        body = blank_line_page(page) if rule.blankline else page
        write_head(handler, "HTTP/1.1 200 OK", [html, ("Content-Length", str(len(body))), close],
                   eol=b"\n")
        handler.wfile.write(body)
    elif mode == "redirectloop":
        redirect(handler, handler.path)
    elif mode == "redirectchain":
        redirect(handler, f"{HOP_PREFIX}{rule.hops - 1}{handler.path}")
    elif mode == "nocontent":
        write_head(handler, "HTTP/1.1 204 No Content", [close])
    elif mode == "tlssilent":
        # Reached only on a plain site, or after the connections the rule
        # took: the page.
        handler.send_body(200, page)
    handler.wfile.flush()
    return True


def hop(handler, parse_chart_request):
    """Serves a request of a redirect chain ("/hop<n>" + the chart target, n
    the redirects still to come): the next hop, or the page when n is 0.
    False when the request is none."""
    if not handler.path.startswith(HOP_PREFIX):
        return False
    rest = handler.path[len(HOP_PREFIX):]
    digits = len(rest) - len(rest.lstrip("0123456789"))
    if digits == 0:
        return False
    left, target = int(rest[:digits]), rest[digits:]
    request = parse_chart_request(target)
    if request is None:
        return False
    if left > 0:
        redirect(handler, f"{HOP_PREFIX}{left - 1}{target}")
    else:
        handler.send_body(200, chart.page_bytes(handler.state.seed, *request))
    handler.wfile.flush()
    return True
