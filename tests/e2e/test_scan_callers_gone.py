"""Scans whose callers go away stop, and scans wait in a queue instead of piling up; health never
waits behind them. The library is one novel linked under 5000 names, so that a scan keeps the
service busy for seconds without filling the disk."""

import os
import shutil
import socket
import sys
import tempfile
import time
import unittest
import urllib.parse

from service_process import ServiceProcess

LINUX_BINARY = sys.platform.startswith("linux") and not os.environ.get("MORVANE_RUNNER")


def novel_text():
    beat = ("第一章 离婚\n他说：离婚吧。她看着窗外，一言不发。三年后，她成了集团的继承人。"
            "前夫站在门口，脸色苍白。重生归来，她不再是那个任人欺负的小女孩。\n")
    return (beat * 4000).encode("utf-8")  # about 1.4 MB: the sample is read from three places


def open_scan(port, folder):
    """Sends a scan request on a new connection and returns the connection, unanswered."""
    connection = socket.create_connection(("127.0.0.1", port))
    target = "/api/scan?path=" + urllib.parse.quote(folder, safe="")
    connection.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (target, port)).encode())
    return connection


@unittest.skipUnless(LINUX_BINARY, "reads the service's processor time from /proc")
class ScanCallersGoneTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="scan-callers-gone-")
        cls.library = os.path.join(cls.root, "书库")
        os.makedirs(cls.library)
        original = os.path.join(cls.root, "novel.txt")
        with open(original, "wb") as file:
            file.write(novel_text())
        for i in range(5000):
            os.link(original, os.path.join(cls.library, "%04d.txt" % i))
        cls.service = ServiceProcess()
        cls.service.start()
        # What a whole scan of the library costs on this machine: a scan cut short must cost
        # clearly less, however fast the machine (a fast one scans it in under half a second).
        started = cls.service.processor_seconds()
        answer = cls.service.get("/api/scan?path=" + urllib.parse.quote(cls.library, safe=""))
        assert answer.status == 200, answer.status
        cls.whole_scan_seconds = cls.service.processor_seconds() - started

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def assertServiceGoesIdle(self):
        """Processor time stops growing within a second."""
        time.sleep(1)
        before = self.service.processor_seconds()
        time.sleep(1)
        self.assertLess(self.service.processor_seconds() - before, 0.1)

    def test_scans_stop_when_their_callers_go(self):
        # Ten at once, as a page that keeps aborting and asking again sends them: two or more
        # run, the rest wait; all of them end when their connections close.
        started = self.service.processor_seconds()
        connections = [open_scan(self.service.port, self.library) for _ in range(10)]
        time.sleep(0.5)
        self.assertGreater(self.service.processor_seconds(), started)  # they were at work
        for connection in connections:
            connection.close()
        self.assertServiceGoesIdle()
        self.assertEqual(self.service.get("/api/health").status, 200)

    def test_a_caller_that_leaves_after_sending_more_is_noticed(self):
        # Bytes behind the request (a stray line end, a pipelined request) wait unread while the
        # scan runs; the caller's close behind them still stops it.
        for extra in (b"\r\n", b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % self.service.port):
            with self.subTest(extra=extra):
                started = self.service.processor_seconds()
                connection = open_scan(self.service.port, self.library)
                time.sleep(0.1)  # the request is read and the scan runs: the extra stays unread
                connection.sendall(extra)
                connection.close()
                time.sleep(3)
                self.assertLess(self.service.processor_seconds() - started,
                                self.whole_scan_seconds / 2)

    def test_a_pipelined_request_is_not_a_close(self):
        connection = open_scan(self.service.port, self.library)
        with connection:
            connection.sendall(b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
                               b"Connection: close\r\n\r\n" % self.service.port)
            received = b""
            connection.settimeout(120)
            while True:
                data = connection.recv(1 << 20)
                if not data:
                    break
                received += data
        self.assertTrue(received.startswith(b"HTTP/1.1 200 "), received[:200])
        self.assertEqual(received.count(b"HTTP/1.1 200 "), 2)
        self.assertIn(b'"count":5000', received)

    def test_health_never_waits_behind_scans(self):
        connections = [open_scan(self.service.port, self.library) for _ in range(6)]
        try:
            time.sleep(0.3)
            started = time.monotonic()
            for path in ("/api/health", "/nothing"):
                self.assertIn(self.service.get(path).status, (200, 404))
            self.assertEqual(self.service.request("OPTIONS", "/api/scan").status, 204)
            self.assertEqual(self.service.get("/api/update?version=2026.06.14.8").status, 200)
            self.assertLess(time.monotonic() - started, 2)
        finally:
            for connection in connections:
                connection.close()
        self.assertServiceGoesIdle()

    def test_a_scan_that_stays_wanted_is_answered(self):
        answer = self.service.get("/api/scan?path=" + urllib.parse.quote(self.library))
        self.assertEqual(answer.status, 200)
        self.assertEqual(answer.json()["count"], 5000)


if __name__ == "__main__":
    unittest.main()
