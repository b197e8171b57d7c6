"""Tests of the sample site's network modes (network.py): compressed answers,
slow headers, the downgrade redirect, the request headers, https with a test
CA and its plain twin, the TLS version limits and the loopback proxy."""

import datetime
import gzip
import http.client
import os
import re
import shutil
import ssl
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import chart  # noqa: E402
import network  # noqa: E402

DAY = datetime.date(2024, 1, 5)
TARGET = "/chart/bs1.action?head=202401051700&amp;span=12"
PAGE = chart.page_bytes(chart.DEFAULT_SEED, 1, DAY, 17)


def start(*args):
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "site.py"), *args], stdout=subprocess.PIPE)
    ports = {}
    for _ in range(2 if "--tls-cert" in args else 1):
        m = re.fullmatch(r"(\w+) (\d+)\n", proc.stdout.readline().decode())
        assert m
        ports[m.group(1)] = int(m.group(2))
    return proc, ports


def stop(proc):
    proc.kill()
    proc.wait()
    proc.stdout.close()


def get(port, target, context=None, host="127.0.0.1", timeout=10):
    if context is None:
        conn = http.client.HTTPConnection(host, port, timeout=timeout)
    else:
        conn = http.client.HTTPSConnection(host, port, timeout=timeout, context=context)
    try:
        conn.request("GET", target)
        r = conn.getresponse()
        return r.status, dict(r.getheaders()), r.read()
    finally:
        conn.close()


class OriginFormTest(unittest.TestCase):
    def test_a_whole_address_is_served_as_its_path(self):
        self.assertEqual(network.origin_form("https://tvmimoza.test:443" + TARGET), TARGET)
        self.assertEqual(network.origin_form("HTTP://a.example"), "/")
        self.assertEqual(network.origin_form(TARGET), TARGET)


class PlainModesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.proc, ports = start("serve")
        cls.port = ports["PORT"]

    @classmethod
    def tearDownClass(cls):
        stop(cls.proc)

    def setUp(self):
        get(self.port, "/control?reset=1")

    def test_compressed_answers_carry_their_coding(self):
        for mode, decode in (("gzip", gzip.decompress), ("deflate", zlib.decompress)):
            get(self.port, f"/control?mode={mode}&times=1")
            status, headers, body = get(self.port, TARGET)
            self.assertEqual((status, headers["Content-Encoding"]), (200, mode))
            self.assertEqual(decode(body), PAGE)

    def test_slow_headers_come_byte_by_byte_then_the_page(self):
        get(self.port, "/control?mode=slowheaders&interval=0.01&times=1")
        started = time.monotonic()
        status, headers, body = get(self.port, TARGET)
        self.assertEqual((status, body), (200, PAGE))
        self.assertGreater(time.monotonic() - started, 0.5)

    def test_downgrade_points_to_plain_http(self):
        get(self.port, "/control?mode=downgrade&times=1")
        status, headers, _ = get(self.port, TARGET)
        self.assertEqual(status, 302)
        self.assertEqual(headers["Location"], f"http://127.0.0.1:{self.port}/moved{TARGET}")

    def test_the_headers_of_each_page_request(self):
        get(self.port, TARGET)
        get(self.port, "https://tvmimoza.test" + TARGET)
        _, _, text = get(self.port, "/control/headers")
        requests = text.decode().split("\n\n")
        self.assertEqual(requests[0].splitlines()[0], f"GET {TARGET} HTTP/1.1")
        self.assertIn("Host: 127.0.0.1:", requests[0])
        self.assertEqual(requests[1].splitlines()[0], f"GET https://tvmimoza.test{TARGET} HTTP/1.1")
        _, _, log = get(self.port, "/control/log")
        self.assertEqual(log.decode().splitlines(), [TARGET, TARGET])


@unittest.skipUnless(shutil.which("openssl"), "no openssl to make the test CA")
class HttpsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        subprocess.run([os.path.join(HERE, "make_certs.sh"), cls.dir], check=True)
        cls.context = ssl.create_default_context(cafile=os.path.join(cls.dir, "ca.pem"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def serve(self, cert="good", *args):
        proc, ports = start("serve", "--tls-cert", os.path.join(self.dir, cert + ".pem"),
                            "--tls-key", os.path.join(self.dir, "site.key"), *args)
        self.addCleanup(stop, proc)
        return ports["PORT"], ports["PLAIN_PORT"]

    def test_the_page_over_https_and_its_plain_twin(self):
        port, plain = self.serve()
        self.assertEqual(get(port, TARGET, self.context, host="localhost")[::2], (200, PAGE))
        self.assertEqual(get(plain, TARGET)[::2], (200, PAGE))
        _, _, log = get(plain, "/control/log")
        self.assertEqual(log.decode().splitlines(), [TARGET, TARGET])

    def test_bad_certificates_are_refused_by_a_checking_client(self):
        for cert in ("expired", "wrongname", "untrusted"):
            port, _ = self.serve(cert)
            with self.assertRaises(ssl.SSLCertVerificationError, msg=cert):
                get(port, TARGET, self.context, host="localhost")

    def test_tls_versions_offered(self):
        port, _ = self.serve("good", "--tls-max", "1.2")
        only13 = ssl.create_default_context(cafile=os.path.join(self.dir, "ca.pem"))
        only13.minimum_version = ssl.TLSVersion.TLSv1_3
        with self.assertRaises(ssl.SSLError):
            get(port, TARGET, only13, host="localhost")
        self.assertEqual(get(port, TARGET, self.context, host="localhost")[0], 200)

    def test_a_slow_handshake_for_the_first_connection_only(self):
        port, _ = self.serve("good", "--slow-handshake", "5")
        with self.assertRaises((TimeoutError, ssl.SSLError, OSError)):
            get(port, TARGET, self.context, host="localhost", timeout=1)
        self.assertEqual(get(port, TARGET, self.context, host="localhost")[0], 200)

    def test_no_tls_answer_for_the_first_connection_only(self):
        port, _ = self.serve("good", "--no-tls-answer", "1")
        with self.assertRaises((TimeoutError, ssl.SSLError, OSError)):
            get(port, TARGET, self.context, host="localhost", timeout=1)
        self.assertEqual(get(port, TARGET, self.context, host="localhost")[0], 200)

    def test_tlssilent_takes_the_next_connections_only(self):
        port, plain = self.serve()
        get(plain, "/control?mode=tlssilent&times=1")
        with self.assertRaises((TimeoutError, ssl.SSLError, OSError)):
            get(port, TARGET, self.context, host="localhost", timeout=1)
        self.assertEqual(get(port, TARGET, self.context, host="localhost")[0], 200)
        # The plain twin answers the page: the rule acts on TLS connections alone.
        get(plain, "/control?mode=tlssilent")
        self.assertEqual(get(plain, TARGET)[::2], (200, PAGE))

    def test_the_proxy_alone_knows_the_name(self):
        port, _ = self.serve()
        proxy, ports = start("proxy", "--map", "tvmimoza.test")
        self.addCleanup(stop, proxy)
        conn = http.client.HTTPSConnection("127.0.0.1", ports["PORT"], timeout=10, context=self.context)
        conn.set_tunnel("tvmimoza.test", port)
        conn.request("GET", TARGET)
        response = conn.getresponse()
        self.assertEqual((response.status, response.read()), (200, PAGE))
        conn.close()
        conn = http.client.HTTPSConnection("127.0.0.1", ports["PORT"], timeout=10, context=self.context)
        conn.set_tunnel("elsewhere.test", port)
        with self.assertRaises(OSError):
            conn.request("GET", TARGET)
        conn.close()


if __name__ == "__main__":
    unittest.main()
