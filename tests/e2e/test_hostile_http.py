"""Malformed and hostile HTTP: every request is answered with a 4xx or its connection is closed,
well-formed oddities are served normally, and afterwards the service still answers with no
connection thread left behind."""

import os
import re
import socket
import sys
import time
import unittest

from service_process import ServiceProcess


def malformed_requests():
    """(name, raw bytes) of requests that break HTTP/1.1."""
    cases = [
        ("empty line only", b"\r\n\r\n"),
        ("garbage", b"GARBAGE\r\n\r\n"),
        ("method only", b"GET\r\n\r\n"),
        ("no version", b"GET /api/health\r\n\r\n"),
        ("bad version", b"GET /api/health HTTP/9.9\r\nHost: x\r\n\r\n"),
        ("lower-case version", b"GET /api/health http/1.1\r\nHost: x\r\n\r\n"),
        ("extra word", b"GET /api/health HTTP/1.1 extra\r\n\r\n"),
        ("two spaces", b"GET  /api/health HTTP/1.1\r\n\r\n"),
        ("tab separator", b"GET\t/api/health\tHTTP/1.1\r\n\r\n"),
        ("space in target", b"GET /api/ health HTTP/1.1\r\n\r\n"),
        ("NUL in target", b"GET /api/\x00health HTTP/1.1\r\n\r\n"),
        ("NUL in method", b"G\x00T /api/health HTTP/1.1\r\n\r\n"),
        ("control in method", b"G\x01T /api/health HTTP/1.1\r\n\r\n"),
        ("header without colon", b"GET /api/health HTTP/1.1\r\nHost\r\n\r\n"),
        ("space before colon", b"GET /api/health HTTP/1.1\r\nHost : x\r\n\r\n"),
        ("empty header name", b"GET /api/health HTTP/1.1\r\n: x\r\n\r\n"),
        ("NUL in header", b"GET /api/health HTTP/1.1\r\nX-A: a\x00b\r\n\r\n"),
        ("NUL in header name", b"GET /api/health HTTP/1.1\r\nX\x00A: a\r\n\r\n"),
        ("bare LF line ends", b"GET /api/health HTTP/1.1\nHost: x\n\n"),
        ("negative length", b"GET /api/health HTTP/1.1\r\nContent-Length: -1\r\n\r\n"),
        ("non-numeric length", b"GET /api/health HTTP/1.1\r\nContent-Length: abc\r\n\r\n"),
        ("length with sign", b"GET /api/health HTTP/1.1\r\nContent-Length: +5\r\n\r\nhello"),
        ("two different lengths",
         b"GET /api/health HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"),
        ("huge length", b"GET /api/health HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n"),
        ("length over the body limit", b"POST /api/health HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n"),
        ("length and chunked", b"POST /api/health HTTP/1.1\r\nContent-Length: 3\r\n"
                               b"Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"),
        ("bad chunk size", b"POST /api/health HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"),
        ("unknown transfer coding", b"POST /api/health HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n"),
        ("oversized header", b"GET /api/health HTTP/1.1\r\nX-Big: " + b"a" * (2 << 20) + b"\r\n\r\n"),
        ("oversized target", b"GET /api/health?" + b"a" * (2 << 20) + b" HTTP/1.1\r\n\r\n"),
        ("many duplicated headers", b"GET /api/health HTTP/1.1\r\n" + b"X-Dup: 1234567890\r\n" * 60000 + b"\r\n"),
        ("bad percent escape in path", b"GET /api/%zzhealth HTTP/1.1\r\n\r\n"),
        ("target without slash", b"GET api/health HTTP/1.1\r\n\r\n"),
        ("binary noise", bytes(range(256)) * 4),
        ("TLS hello on plain port", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 64),
        ("HTTP/2 preface", b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"),
    ]
    # Every single control byte in the request line.
    for byte in list(range(0, 32)) + [127]:
        if byte in (9, 10, 13):
            continue
        cases.append(("control byte %d in target" % byte,
                      b"GET /api/he" + bytes([byte]) + b"alth HTTP/1.1\r\n\r\n"))
    # Broken header lines.
    for index, line in enumerate([b"X-A:\x7f", b"X A: b", b"X-A\t: b", b"(X): b", b"X-A: \x00",
                                  b"\x00: a", b"X-A: a\rb", b"@: a", b"X/A: a", b"X[A]: b"]):
        cases.append(("bad header line %d" % index, b"GET /api/health HTTP/1.1\r\n" + line + b"\r\n\r\n"))
    # Broken lengths.
    for index, value in enumerate([b"1.5", b"0x10", b"1e3", b"-0", b" ", b"1 2", b"\x00", b"18446744073709551616"]):
        cases.append(("bad length %d" % index,
                      b"POST /api/health HTTP/1.1\r\nContent-Length: " + value + b"\r\n\r\n"))
    # Broken versions.
    for version in (b"HTTP/1", b"HTTP/1.", b"HTTP/.1", b"HTTP/11", b"HTTPS/1.1", b"HTTP/1.1x",
                    b"HTTP/0.9", b"HTTP 1.1", b"HTTP/a.b", b"/1.1"):
        cases.append(("version " + version.decode(), b"GET /api/health " + version + b"\r\n\r\n"))
    # Separators that may not stand in a header name.
    for separator in b'(),/:;<=>?@[\\]{}" ':
        if separator == ord(":"):
            continue
        cases.append(("separator %r in header name" % chr(separator),
                      b"GET /api/health HTTP/1.1\r\nX" + bytes([separator]) + b"A: b\r\n\r\n"))
    return cases


def wellformed_oddities(port):
    """(name, raw bytes, status of the answer) of unusual requests that are still valid HTTP."""
    host = b"Host: 127.0.0.1:%d\r\n" % port
    return [
        ("body on GET", b"GET /api/health HTTP/1.1\r\n" + host + b"Content-Length: 5\r\n\r\nhello", 200),
        ("chunked body on GET", b"GET /api/health HTTP/1.1\r\n" + host +
         b"Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 200),
        ("HTTP/1.0", b"GET /api/health HTTP/1.0\r\n\r\n", 200),
        ("obsolete line folding", b"GET /api/health HTTP/1.1\r\n" + host + b"X-A: a\r\n b\r\n\r\n", 200),
        ("HTTP/1.1 without Host", b"GET /api/health HTTP/1.1\r\n\r\n", 400),
        ("duplicated Host", b"GET /api/health HTTP/1.1\r\n" + host + host + b"\r\n", 400),
        ("a second, foreign Host", b"GET /api/health HTTP/1.1\r\n" + host +
         b"Host: evil.example\r\n\r\n", 400),
        ("HTTP/1.0 with two Hosts", b"GET /api/health HTTP/1.0\r\n" + host + host + b"\r\n", 400),
        ("pre-flight of the server as a whole", b"OPTIONS * HTTP/1.1\r\n" + host +
         b"Origin: https://hub.example\r\nAccess-Control-Request-Method: GET\r\n\r\n", 204),
        ("long target", b"GET /api/nothing?" + b"x" * 8000 + b" HTTP/1.1\r\n" + host + b"\r\n", 404),
        ("absolute target", b"GET http://127.0.0.1:%d/api/health HTTP/1.1\r\n" % port + host + b"\r\n", 200),
        ("foreign Host", b"GET /api/health HTTP/1.1\r\nHost: evil.example\r\n\r\n", 403),
        ("UTF-8 in target", "GET /api/scan?path=/不存在 HTTP/1.1\r\n".encode() + host + b"\r\n", 400),
    ]


def methods_and_targets(port):
    """(method, target, Host header, status): only GET, HEAD and OPTIONS reach an endpoint; an
    absolute-form target is judged by the host it names, not by its Host header."""
    local = "127.0.0.1:%d" % port
    cases = []
    for method in ("POST", "PUT", "DELETE", "PATCH", "TRACE", "BREW", "get", "options", "Head"):
        for target in ("/api/update", "/api/scan?path=/", "/api/health", "/nothing", "//api/./health"):
            cases.append((method, target, local, 405))
    cases += [
        ("CONNECT", "evil.example:443", local, 405),
        ("CONNECT", local, local, 405),
        ("GET", "/api/health", local, 200),
        ("HEAD", "/api/health", local, 200),
        ("OPTIONS", "/api/update", local, 204),
        ("POST", "/api/health", "evil.example", 403),
        ("GET", "http://evil.example/api/health", local, 403),
        ("GET", "http://evil.example:%d/api/health" % port, local, 403),
        ("GET", "http://evil.example", local, 403),
        ("GET", "http:///api/health", local, 403),
        ("GET", "http://%s/api/health" % local, "evil.example", 200),
        ("GET", "http://localhost:0%d/api/health?x=1" % port, local, 200),
    ]
    return cases


def exchange(port, payload, chunk=None, delay=0.0):
    """Sends payload (in pieces of `chunk` bytes, `delay` seconds apart) and returns what the
    service sent back before closing (b"" when it closed without an answer)."""
    with socket.create_connection(("127.0.0.1", port), timeout=20) as connection:
        try:
            if chunk:
                for start in range(0, len(payload), chunk):
                    connection.sendall(payload[start:start + chunk])
                    time.sleep(delay)
            else:
                connection.sendall(payload)
            connection.shutdown(socket.SHUT_WR)
        except OSError:
            pass  # the service refused the rest: fine, its answer (if any) is read below
        received = b""
        try:
            while True:
                data = connection.recv(65536)
                if not data:
                    break
                received += data
        except ConnectionResetError:
            pass
        return received


def status_of(answer):
    if not answer.startswith(b"HTTP/1."):
        return None
    return int(answer.split(b" ", 2)[1])


def thread_count(pid):
    return len(os.listdir("/proc/%d/task" % pid))


class HostileHttpTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = ServiceProcess()
        cls.service.start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def test_hostile_requests_get_4xx_or_a_close_and_the_service_goes_on(self):
        on_linux = sys.platform.startswith("linux") and not os.environ.get("MORVANE_RUNNER")
        if on_linux:
            baseline = thread_count(self.service.process.pid)
        cases = malformed_requests()
        self.assertGreaterEqual(len(cases), 100)
        for name, payload in cases:
            with self.subTest(name):
                answer = exchange(self.service.port, payload)
                status = status_of(answer)
                self.assertTrue(answer == b"" or (status is not None and 400 <= status < 500),
                                answer[:200])
        for name, payload, status in wellformed_oddities(self.service.port):
            with self.subTest(name):
                self.assertEqual(status_of(exchange(self.service.port, payload)), status)

        for method, target, host_header, status in methods_and_targets(self.service.port):
            with self.subTest(method=method, target=target, host=host_header):
                payload = ("%s %s HTTP/1.1\r\nHost: %s\r\nContent-Length: 0\r\n\r\n" % (
                    method, target, host_header)).encode()
                answer = exchange(self.service.port, payload)
                self.assertEqual(status_of(answer), status, answer[:300])
                if status == 405:
                    self.assertIn(b"\r\nAllow: GET, HEAD, OPTIONS\r\n", answer)
                    self.assertIn(b"\r\nAccess-Control-Allow-Origin: *\r\n", answer)
                    self.assertTrue(answer.endswith(
                        '{"error":"本地插件只接受 GET、HEAD 和 OPTIONS 请求。"}'.encode()), answer)

        # Pipelining: three requests in one write, three answers in order.
        host = b"Host: 127.0.0.1:%d\r\n" % self.service.port
        pipelined = (b"GET /api/health HTTP/1.1\r\n" + host + b"\r\n" +
                     b"GET /nothing HTTP/1.1\r\n" + host + b"\r\n" +
                     b"OPTIONS /api/scan HTTP/1.1\r\n" + host + b"Connection: close\r\n\r\n")
        answer = exchange(self.service.port, pipelined)
        statuses = [int(status) for status in re.findall(rb"HTTP/1\.1 (\d{3}) ", answer)]
        self.assertEqual(statuses, [200, 404, 204])

        # A request written a few bytes at a time.
        slow = b"GET /api/health HTTP/1.1\r\n" + host + b"Connection: close\r\n\r\n"
        self.assertEqual(status_of(exchange(self.service.port, slow, chunk=3, delay=0.01)), 200)

        # Connections closed at once, or after half a request.
        for payload in (b"", b"GET /api/hea"):
            with socket.create_connection(("127.0.0.1", self.service.port)) as connection:
                connection.sendall(payload)

        self.assertEqual(self.service.get("/api/health").status, 200)
        if on_linux:
            deadline = time.time() + 10
            while thread_count(self.service.process.pid) > baseline and time.time() < deadline:
                time.sleep(0.1)
            self.assertLessEqual(thread_count(self.service.process.pid), baseline)


if __name__ == "__main__":
    unittest.main()
