"""Callers that hold connections cannot stop the service: the open-file limit is raised at start,
a full descriptor table makes the accept loop back off (one log line a minute, not twenty a
second), silent, half-sent and idle connections are closed after their time limits, and request
bodies are dropped as they arrive."""

import os
import resource
import socket
import sys
import threading
import time
import unittest

from service_process import ServiceProcess

LINUX_BINARY = sys.platform.startswith("linux") and not os.environ.get("MORVANE_RUNNER")


def open_idle(port, count):
    connections = []
    for _ in range(count):
        connections.append(socket.create_connection(("127.0.0.1", port)))
    return connections


def closed_after(connection, limit):
    """Seconds until the service closes the connection (None if it is still open after limit)."""
    started = time.monotonic()
    connection.settimeout(limit)
    try:
        while connection.recv(65536):
            pass
    except socket.timeout:
        return None
    except ConnectionResetError:
        pass
    return time.monotonic() - started


@unittest.skipUnless(LINUX_BINARY, "sets the service's open-file limits")
class HeldConnectionsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard != resource.RLIM_INFINITY and hard < 2400:
            raise unittest.SkipTest("needs a hard limit of open files above 2400")
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))  # the test holds 1100 sockets

    def test_idle_connections_do_not_keep_a_new_caller_waiting(self):
        with ServiceProcess(open_file_limits=(1024, 4096)) as service:
            idle = open_idle(service.port, 1100)
            try:
                time.sleep(0.5)
                started = time.monotonic()
                self.assertEqual(service.get("/api/health", timeout=5).status, 200)
                self.assertLess(time.monotonic() - started, 1)
            finally:
                for connection in idle:
                    connection.close()

    def test_a_full_table_backs_off_and_logs_once(self):
        with ServiceProcess(open_file_limits=(1024, 1024)) as service:
            idle = open_idle(service.port, 1100)  # more than the service can hold
            time.sleep(3)
            for connection in idle:
                connection.close()
            started = time.monotonic()
            self.assertEqual(service.get("/api/health", timeout=10).status, 200)
            self.assertLess(time.monotonic() - started, 3)
            service.process.kill()
            log = service.process.stderr.read().decode()
        self.assertEqual(log.count("accept error"), 1, log)
        self.assertIn("Too many open files", log)

    def test_bodies_are_dropped_as_they_arrive(self):
        body = b"x" * ((8 << 20) - 1)
        with ServiceProcess() as service:
            idle_peak = service.peak_memory_kib()

            def post():
                service.request("POST", "/api/health", body=body, timeout=120)

            senders = [threading.Thread(target=post) for _ in range(100)]
            for sender in senders:
                sender.start()
            for sender in senders:
                sender.join()
            grown_mib = (service.peak_memory_kib() - idle_peak) / 1024
        self.assertLess(grown_mib, 200)  # 800 MiB were sent; holding them was the fault


@unittest.skipUnless(LINUX_BINARY, "waits two minutes for the idle limit")
class ConnectionTimeLimitsTest(unittest.TestCase):
    def test_silent_half_sent_and_idle_connections_are_closed(self):
        with ServiceProcess() as service:
            port = service.port
            silent = socket.create_connection(("127.0.0.1", port))
            half_head = socket.create_connection(("127.0.0.1", port))
            half_head.sendall(b"GET /api/health HTTP/1.1\r\nHo")
            stalled_body = socket.create_connection(("127.0.0.1", port))
            stalled_body.sendall(b"POST /api/health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n"
                                 b"Content-Length: 100\r\n\r\nabc" % port)
            kept_alive = socket.create_connection(("127.0.0.1", port))
            kept_alive.sendall(b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port)
            answer = kept_alive.recv(65536)
            self.assertTrue(answer.startswith(b"HTTP/1.1 200"), answer)

            results = {}

            def watch(name, connection):
                results[name] = closed_after(connection, 150)

            watchers = [threading.Thread(target=watch, args=item) for item in
                        (("silent", silent), ("half head", half_head),
                         ("stalled body", stalled_body), ("kept alive", kept_alive))]
            for watcher in watchers:
                watcher.start()
            for watcher in watchers:
                watcher.join()
            for name in ("silent", "half head", "stalled body"):
                self.assertIsNotNone(results[name], name)
                self.assertTrue(28 <= results[name] <= 36, (name, results[name]))
            self.assertIsNotNone(results["kept alive"])
            self.assertTrue(118 <= results["kept alive"] <= 126, results["kept alive"])
            self.assertEqual(service.get("/api/health").status, 200)


if __name__ == "__main__":
    unittest.main()
