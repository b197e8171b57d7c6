"""Tests of the sample listings site: pages, determinism, the request forms
and every failure mode."""

import datetime
import http.client
import os
import re
import socket
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import chart  # noqa: E402
import importlib.util  # noqa: E402

# "site" is also a standard module; load ours by its path.
_spec = importlib.util.spec_from_file_location("sample_site", os.path.join(HERE, "site.py"))
sample_site = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(sample_site)

DAY = datetime.date(2024, 1, 5)
HOURS = (5, 11, 17, 23)


def sample_pages():
    """Pages of a few days, every panel and start hour."""
    for day in (DAY, datetime.date(2023, 12, 31), datetime.date(2024, 2, 29)):
        for panel in sorted(chart.PANELS):
            for hour in HOURS:
                yield panel, day, hour


def visible_cells(text):
    return re.findall(r'<div class="cell-schedule[^"]*"[^>]*>.*?</div>', text, re.S)


class PageTest(unittest.TestCase):
    def test_same_request_same_bytes_and_seed_changes_them(self):
        a = chart.page_bytes(5, 2, DAY, 17)
        self.assertEqual(a, chart.page_bytes(5, 2, DAY, 17))
        self.assertNotEqual(a, chart.page_bytes(6, 2, DAY, 17))
        self.assertNotEqual(a, chart.page_bytes(5, 2, DAY, 11))

    def test_command_writes_the_served_page(self):
        out = subprocess.run([sys.executable, os.path.join(HERE, "site.py"), "page", "--panel", "3",
                              "--day", "2024-01-05", "--hour", "23"],
                             check=True, stdout=subprocess.PIPE).stdout
        self.assertEqual(out, chart.page_bytes(chart.DEFAULT_SEED, 3, DAY, 23))

    def test_every_page_carries_every_construct(self):
        need_literal = [
            "cell-station cell-top", 'class="topcolumn"', "schedule-title", "schedule-summary",
            "/m/clipAdding.action?id=", "(終)", "[字]", "［字］", "（二）", "【新】", "【再】", "【終】",
            "&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;", "&#160;", "&#169;", "&#x41;", "&#x2014;",
            "以降の番組繰り下げ", "(最大延長", "以降変更あり", "延長時、以降変更あり", "延長の場合あり",
            "（最大延長", "最大延長25:30まで", "最大延長12:00まで", "延長注意",
            "サ―ビス", "１―２", "1―2", "ハ― ト", ">―特集", "漢―字", chart.MINUS, chart.WAVE,
            "genre-111000", 'class="cell-schedule"', "genre-101000 genre-100000",
            'style="top: ', "height:", "放送休止",
        ] + chart.GENRES + chart.SQUARED + chart.UNMAPPED
        for panel, day, hour in sample_pages():
            text = chart.render_page(5, panel, day, hour)
            for item in need_literal:
                self.assertTrue(item in text, (panel, day, hour, item))
            for pattern in [r"最大延長\d+・\d\dまで", r"最大延長\d+：\d\dまで", r"最大延長\d+:\d\dまで",
                            r"最大延長\d+時\d+分まで", r'title">\d\d ニュース', r'title">\d\d:\d\d ニュース',
                            r'title">\d\d</span>', r'title">\d\d:\d\d</span>',
                            r'style="top: \d+px; height: \d+px;"', r'style="top: \d+px;height:\d+px"',
                            r'style="top: \d+px;"', r'title"></span>']:
                self.assertTrue(re.search(pattern, text), (panel, day, hour, pattern))
            title = f"<title>{day.month}月{day.day}日（"
            self.assertTrue(title in text, (panel, day, hour))

    def test_station_headers(self):
        text = chart.render_page(5, 1, DAY, 5)
        ids = re.findall(r'id="cell-station-top-([0-9a-z]{6})"', text)
        self.assertEqual(len(ids), len(chart.PANELS[1]))
        # The id from its 18th byte on is the six-byte station id.
        for m in re.finditer(r'id="([^"]*)"', text):
            if m.group(1).startswith("cell-station-top-"):
                self.assertEqual(len(m.group(1)[17:]), 6)
        all_headers = "".join(str(h) for p in chart.PANELS.values() for _, h, _ in p)
        for name in ["ＮＨＫ ＢＳ ｈｉ", "スター・チャンネル", "ＢＳーｉ", "ＢＳジャパン", "ＢＳフジ",
                     "ＢＳ朝日", "ＢＳ日テレ", "ＮＨＫ ＢＳ１", "ＮＨＫ ＢＳ２", "ＢＳ１１", "ＴｗｅｌｌＶ",
                     "ウェザーニュース"]:
            self.assertIn(name, all_headers)
        self.assertIn("12.ＢＳ朝日", text)

    def test_links_heights_and_hours(self):
        for panel, day, hour in sample_pages():
            text = chart.render_page(5, panel, day, hour)
            first = datetime.datetime.combine(day, datetime.time(hour))
            last_header = re.findall(r'cell-station-top-(\d{6})', text)[-1]
            other_column = False
            began_before = False
            late_hours = False
            for cell in visible_cells(text):
                m = re.search(r'(?:/schedule/|id=)(\d{6})(\d{8})(\d\d)(\d\d)', cell)
                if not m:
                    continue
                sid, date, hh, mm = m.group(1), m.group(2), int(m.group(3)), int(m.group(4))
                self.assertEqual(date, day.strftime("%Y%m%d"))
                self.assertLessEqual(hh, 35)
                other_column |= sid != last_header
                late_hours |= hh >= 24
                start = datetime.datetime.combine(day, datetime.time(0)) + datetime.timedelta(
                    hours=hh, minutes=mm)
                h = re.search(r'top: (\d+)px; height: (\d+)px;', cell)
                if start < first:
                    began_before = True
                    if h:
                        self.assertEqual(h.group(1), "0")
                if h:
                    top = int(h.group(1))
                    self.assertEqual(top % 3, 0)
                    self.assertEqual((int(h.group(2)) + 3) % 3, 0)
                    self.assertLessEqual(top + int(h.group(2)) + 3, 12 * 60 * 3)
            self.assertTrue(other_column)
            self.assertTrue(began_before, (panel, day, hour))
            self.assertEqual(late_hours, hour >= 17, (panel, day, hour))

    def test_overlapping_pages_show_the_same_programmes(self):
        def programmes(hour):
            text = chart.render_page(5, 2, DAY, hour)
            out = {}
            for cell in visible_cells(text):
                m = re.search(r'/schedule/(\d{6})(\d{8})(\d{4})', cell)
                t = re.search(r'schedule-title">([^<]*)<', cell)
                if m and t:
                    out[m.groups()] = t.group(1)
            return out
        a, b = programmes(11), programmes(17)
        common = set(a) & set(b)
        self.assertGreater(len(common), 20)
        for key in common:
            self.assertEqual(a[key], b[key])

    def test_pages_are_well_above_the_short_page_limit(self):
        for panel, day, hour in sample_pages():
            self.assertGreater(len(chart.page_bytes(5, panel, day, hour)), 20000)

    def test_failure_forms(self):
        self.assertLess(len(chart.short_page(5, 1, DAY, 5)), 5000)
        with self.assertRaises(UnicodeDecodeError):
            chart.bad_utf8_page(5, 1, DAY, 5).decode("utf-8")
        long = chart.long_line_page(5, 1, DAY, 5)
        self.assertGreaterEqual(max(len(line) for line in long.split(b"\n")), 2 * 1024 * 1024 - 100)
        long.decode("utf-8")
        self.assertEqual(len(chart.huge_page(5, 1, DAY, 5, 1_000_000)), 1_000_000)
        crowded = chart.crowded_page(5, 1, DAY, 5, 1_500_000)
        self.assertGreaterEqual(len(crowded), 1_500_000)
        self.assertGreater(crowded.count(b"schedule-title"), 1024)
        crowded.decode("utf-8")
        self.assertEqual(chart.garbage(5, 1, DAY, 5), chart.garbage(5, 1, DAY, 5))

    def test_layout_changes_give_whole_pages_without_their_landmark(self):
        page = chart.page_bytes(5, 1, DAY, 17).decode()
        gone = {"cells": 'class="cell-station cell-top"', "chart": 'class="topcolumn"',
                "links": "/schedule/", "titles": 'class="schedule-title"',
                "codes": 'id="cell-station-top-', "dates": "/schedule/20010120240105",
                "heights": "height:", "summaries": 'class="schedule-summary"', "genres": "genre-1",
                "apart": "</span>\n</a>", "quotes": 'class="schedule-summary"',
                "absolute": 'href="/schedule/', "attributes": "</div>", "classes": 'class="schedule-link"',
                "wrappers": '<span class="schedule-title">' + page.split('<span class="schedule-title">')[1][:1],
                "unfilled": "/schedule/200101202401052"}
        # The Shift-JIS pages are the only ones not in UTF-8.
        self.assertEqual(set(gone) | {"shiftjis", "mislabelled"}, set(chart.LAYOUT_CHANGES))
        self.assertIn(b'<meta charset="UTF-8">', chart.relaid_page(5, 1, DAY, 17, "mislabelled"))
        sjis = chart.relaid_page(5, 1, DAY, 17, "shiftjis")
        self.assertIn(b'<meta charset="Shift_JIS">', sjis)
        self.assertIn("ＢＳデジタル番組表".encode("cp932"), sjis)
        for change, landmark in gone.items():
            text = chart.relaid_page(5, 1, DAY, 17, change).decode()
            self.assertIn(landmark, page)
            self.assertFalse(landmark in text, change)
            self.assertGreater(len(text.encode()), 5000 if change == "unfilled" else 20000, change)
        links = chart.relaid_page(5, 1, DAY, 17, "links").decode()
        self.assertNotIn("clipAdding", links)
        self.assertEqual(links.count('href="/program/'), page.count('href="/schedule/'))
        self.assertEqual(links.count('href="/m/clip?station='), page.count("/m/clipAdding.action?id="))

    def test_cache_command_names_pages_as_the_plugin_does(self):
        import tempfile
        with tempfile.TemporaryDirectory() as d:
            subprocess.run([sys.executable, os.path.join(HERE, "site.py"), "cache", "--out", d,
                            "--day", "2024-01-05"], check=True)
            names = sorted(os.listdir(d))
            self.assertEqual(len(names), 16)
            self.assertIn("mimozabs2010517.html", names)


class SiteServerCase(unittest.TestCase):
    """A site of its own for the class, its rules reset before each test."""

    @classmethod
    def setUpClass(cls):
        cls.proc = subprocess.Popen([sys.executable, os.path.join(HERE, "site.py"), "serve"],
                                    stdout=subprocess.PIPE)
        line = cls.proc.stdout.readline().decode()
        m = re.fullmatch(r"PORT (\d+)\n", line)
        assert m, line
        cls.port = int(m.group(1))

    @classmethod
    def tearDownClass(cls):
        cls.proc.kill()
        cls.proc.wait()
        cls.proc.stdout.close()

    def setUp(self):
        self.get("/control?reset=1")

    def get(self, target, timeout=10):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request("GET", target)
            r = conn.getresponse()
            return r.status, r.read()
        finally:
            conn.close()

    def chart_target(self, panel=1, day="20240105", hour="17", amp=True):
        sep = "&amp;" if amp else "&"
        return f"/chart/bs{panel}.action?head={day}{hour}00{sep}span=12"


class ServerTest(SiteServerCase):
    def test_both_query_forms_give_the_page(self):
        want = chart.page_bytes(chart.DEFAULT_SEED, 1, DAY, 17)
        self.assertEqual(self.get(self.chart_target(amp=True)), (200, want))
        self.assertEqual(self.get(self.chart_target(amp=False)), (200, want))
        status, log = self.get("/control/log")
        self.assertEqual(log.decode().splitlines(),
                         [self.chart_target(amp=True), self.chart_target(amp=False)])

    def test_bad_requests_are_404(self):
        for target in ["/chart/bs5.action?head=202401051700&amp;span=12",
                       "/chart/bs1.action?head=202402301700&amp;span=12",
                       "/chart/bs1.action?head=2024010517&amp;span=12",
                       "/chart/bs1.action?head=202401052400&amp;span=12",
                       "/chart/bs1.action?head=202401051700&amp;span=6",
                       "/nothing"]:
            self.assertEqual(self.get(target)[0], 404, target)

    def test_rules_by_panel_day_hour_and_times(self):
        self.assertEqual(self.get("/control?mode=404&panel=2&day=20240105&hour=11&times=1")[0], 200)
        self.assertEqual(self.get(self.chart_target(2, hour="05"))[0], 200)
        self.assertEqual(self.get(self.chart_target(3, hour="11"))[0], 200)
        self.assertEqual(self.get(self.chart_target(2, hour="11"))[0], 404)
        self.assertEqual(self.get(self.chart_target(2, hour="11"))[0], 200)  # used up
        self.assertEqual(self.get("/control?mode=nonsense")[0], 400)

    def test_modes(self):
        page = chart.page_bytes(chart.DEFAULT_SEED, 1, DAY, 17)
        cases = {
            "short": lambda s, b: s == 200 and 0 < len(b) < 5000,
            "empty": lambda s, b: s == 200 and b == b"",
            "404": lambda s, b: s == 404,
            "500": lambda s, b: s == 500,
            "garbage": lambda s, b: s == 200 and len(b) == 20000,
            "badutf8": lambda s, b: s == 200 and len(b) > 5000 and b != page,
            "longline": lambda s, b: s == 200 and len(b) > 2 * 1024 * 1024,
        }
        for mode, ok in cases.items():
            self.get("/control?reset=1")
            self.get(f"/control?mode={mode}")
            status, body = self.get(self.chart_target())
            self.assertTrue(ok(status, body), mode)

    def test_layout_mode(self):
        self.assertEqual(self.get("/control?mode=layout&layout=chart&panel=1")[0], 200)
        self.assertEqual(self.get("/control?mode=layout&panel=3")[0], 200)  # cells, by default
        self.assertEqual(self.get(self.chart_target(1)),
                         (200, chart.relaid_page(chart.DEFAULT_SEED, 1, DAY, 17, "chart")))
        self.assertEqual(self.get(self.chart_target(2)),
                         (200, chart.page_bytes(chart.DEFAULT_SEED, 2, DAY, 17)))
        self.assertEqual(self.get(self.chart_target(3)),
                         (200, chart.relaid_page(chart.DEFAULT_SEED, 3, DAY, 17, "cells")))
        self.assertIn(b"layout=chart", self.get("/control/rules")[1])
        self.assertEqual(self.get("/control?mode=layout&layout=nonsense")[0], 400)
        self.assertEqual(self.get("/control/page?panel=2&day=2024-01-05&hour=17&mode=layout&layout=links"),
                         (200, chart.relaid_page(chart.DEFAULT_SEED, 2, DAY, 17, "links")))

    def test_huge(self):
        self.get("/control?mode=huge&size=5000000")
        status, body = self.get(self.chart_target())
        self.assertEqual((status, len(body)), (200, 5000000))

    def test_slow(self):
        self.get("/control?mode=slow&delay=0.5")
        t = time.monotonic()
        status, body = self.get(self.chart_target())
        self.assertGreaterEqual(time.monotonic() - t, 0.45)
        self.assertEqual(status, 200)
        self.assertGreater(len(body), 5000)

    def test_hang_gives_no_answer(self):
        self.get("/control?mode=hang")
        with self.assertRaises(socket.timeout):
            self.get(self.chart_target(), timeout=0.5)
        # Other requests are still served meanwhile.
        self.get("/control?reset=1")
        self.assertEqual(self.get(self.chart_target())[0], 200)

    def test_drop_closes_without_status(self):
        self.get("/control?mode=drop")
        with self.assertRaises((http.client.RemoteDisconnected, ConnectionResetError)):
            self.get(self.chart_target())

    def test_trickle(self):
        self.get("/control?mode=trickle&interval=0.2")
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        conn.request("GET", self.chart_target())
        r = conn.getresponse()
        t = time.monotonic()
        got = r.read(4)
        self.assertGreaterEqual(time.monotonic() - t, 0.5)
        self.assertEqual(got, chart.page_bytes(chart.DEFAULT_SEED, 1, DAY, 17)[:4])
        conn.close()

    def test_redirect_leads_to_the_page(self):
        self.get("/control?mode=redirect&panel=1")
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        conn.request("GET", self.chart_target(1))
        r = conn.getresponse()
        self.assertEqual((r.status, r.getheader("Location")), (302, "/moved" + self.chart_target(1)))
        conn.close()
        self.assertEqual(self.get("/moved" + self.chart_target(1)),
                         (200, chart.page_bytes(chart.DEFAULT_SEED, 1, DAY, 17)))

    def test_control_page_and_cache_give_the_pages_unlogged(self):
        self.assertEqual(self.get("/control/page?panel=2&day=2024-01-05&hour=17"),
                         (200, chart.page_bytes(chart.DEFAULT_SEED, 2, DAY, 17)))
        self.assertEqual(self.get("/control/page?panel=2&day=2024-01-05&hour=17&mode=short"),
                         (200, chart.short_page(chart.DEFAULT_SEED, 2, DAY, 17)))
        self.assertEqual(self.get("/control/page?panel=2&day=2024-13-05&hour=17")[0], 400)
        status, body = self.get("/control/cache?day=2024-01-05&days=2")
        self.assertEqual(status, 200)
        pages = {}
        while body:
            line, _, body = body.partition(b"\n")
            name, size = line.decode().split(" ")
            pages[name], body = body[:int(size)], body[int(size):]
        self.assertEqual(len(pages), 32)
        self.assertEqual(pages["mimozabs2010517.html"], chart.page_bytes(chart.DEFAULT_SEED, 2, DAY, 17))
        self.assertEqual(self.get("/control/log"), (200, b""))

    def test_post_control(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        conn.request("POST", "/control", body="mode=empty&panel=4",
                     headers={"Content-Type": "application/x-www-form-urlencoded"})
        self.assertEqual(conn.getresponse().status, 200)
        conn.close()
        self.assertEqual(self.get(self.chart_target(4)), (200, b""))


class LyingAnswersTest(SiteServerCase):
    """The answers of answers.py, read off the socket as sent."""

    def raw(self, target):
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            s.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode("ascii"))
            out = b""
            while True:
                data = s.recv(65536)
                if not data:
                    return out
                out += data

    def fetch(self, target):
        """The header lines and the body of an answer with CR LF lines."""
        head, _, body = self.raw(target).partition(b"\r\n\r\n")
        return head.decode("ascii").split("\r\n"), body

    def answer(self, mode, extra=""):
        self.get("/control?reset=1")
        self.get(f"/control?mode={mode}{extra}")
        return self.fetch(self.chart_target())

    def test_cut_and_broken_bodies(self):
        page = chart.page_bytes(chart.DEFAULT_SEED, 1, DAY, 17)
        cut = int(len(page) * 0.6)
        head, body = self.answer("cutlength")
        self.assertEqual(head[0], "HTTP/1.1 200 OK")
        self.assertIn(f"Content-Length: {len(page)}", head)
        self.assertEqual(body, page[:cut])
        for mode in ("cutchunked", "badchunk"):
            head, body = self.answer(mode)
            self.assertIn("Transfer-Encoding: chunked", head, mode)
            sizes, got, rest = [], b"", body
            while rest:
                line, _, rest = rest.partition(b"\r\n")
                if not re.fullmatch(rb"[0-9a-f]+", line):
                    sizes.append(line)
                    break
                n = int(line, 16)
                sizes.append(n)
                got, rest = got + rest[:n], rest[n + 2:]
            self.assertEqual(got, page[:cut], mode)
            # Cut: no last chunk (size 0), nothing after the 60 %. Bad: a size line "zz".
            self.assertNotIn(0, sizes, mode)
            if mode == "badchunk":
                self.assertEqual(sizes[-1], b"zz")
            else:
                self.assertEqual(rest, b"")
        head, body = self.answer("partial")
        self.assertEqual(head[0], "HTTP/1.1 206 Partial Content")
        self.assertIn(f"Content-Range: bytes 0-{cut - 1}/{len(page)}", head)
        self.assertEqual(body, page[:cut])
        head, body = self.answer("twolengths")
        lengths = [h for h in head if h.startswith("Content-Length:")]
        self.assertEqual(lengths, [f"Content-Length: {cut}", f"Content-Length: {len(page)}"])
        self.assertEqual(body, page)

    def test_lf_headers_with_and_without_a_blank_line_in_the_page(self):
        page = chart.page_bytes(chart.DEFAULT_SEED, 1, DAY, 17)
        for extra, want in (("", page), ("&blankline=1", sample_site.answers.blank_line_page(page))):
            self.get("/control?reset=1")
            self.get(f"/control?mode=lfheaders{extra}")
            data = self.raw(self.chart_target())
            head, _, body = data.partition(b"\n\n")
            self.assertNotIn(b"\r", head, extra)
            self.assertIn(f"Content-Length: {len(want)}".encode(), head.split(b"\n"))
            self.assertEqual(body, want, extra)
        self.assertIn(b"\n\r\n\r\n", want)
        self.assertEqual(self.get("/control/page?panel=1&day=2024-01-05&hour=17&mode=lfheaders&blankline=1"),
                         (200, want))

    def test_redirect_loop_chain_and_no_content(self):
        target = self.chart_target()
        head, _ = self.answer("redirectloop")
        self.assertEqual(head[0], "HTTP/1.1 302 Found")
        self.assertIn(f"Location: {target}", head)
        for hops in (12, 3):
            seen = []
            head, body = self.answer("redirectchain", f"&hops={hops}")
            while head[0] == "HTTP/1.1 302 Found":
                seen.append(next(h[len("Location: "):] for h in head if h.startswith("Location: ")))
                head, body = self.fetch(seen[-1])
            self.assertEqual(head[0], "HTTP/1.0 200 OK")
            self.assertEqual(len(seen), hops)
            self.assertEqual(len(set(seen)), hops)
            self.assertEqual(body, chart.page_bytes(chart.DEFAULT_SEED, 1, DAY, 17))
        head, body = self.answer("nocontent")
        self.assertEqual((head[0], body), ("HTTP/1.1 204 No Content", b""))
        self.assertEqual(self.get("/control?mode=redirectchain&hops=0")[0], 400)


class CommandLineModeTest(unittest.TestCase):
    def test_mode_switch_and_seed(self):
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, "site.py"), "serve",
                                 "--mode", "short", "--seed", "9",
                                 "--rule", "mode=404&panel=2"], stdout=subprocess.PIPE)
        try:
            port = int(proc.stdout.readline().split()[1])
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            conn.request("GET", "/chart/bs1.action?head=202401051700&amp;span=12")
            r = conn.getresponse()
            self.assertEqual(r.read(), chart.short_page(9, 1, DAY, 17))
            conn.close()
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            conn.request("GET", "/chart/bs2.action?head=202401051700&amp;span=12")
            self.assertEqual(conn.getresponse().status, 404)
            conn.close()
            # A rule added later wins over the command line's.
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            conn.request("GET", "/control?mode=ok&panel=2")
            self.assertEqual(conn.getresponse().status, 200)
            conn.close()
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            conn.request("GET", "/chart/bs2.action?head=202401051700&amp;span=12")
            self.assertEqual(conn.getresponse().read(), chart.page_bytes(9, 2, DAY, 17))
            conn.close()
        finally:
            proc.kill()
            proc.wait()
            proc.stdout.close()


if __name__ == "__main__":
    unittest.main()
