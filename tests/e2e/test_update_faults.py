"""Faults during an update: a server that breaks off, stalls or sends without end, a package that
lies about its entries or unpacks into far more than it holds, a disk that is full, a second
update while one runs. Each answers with the right status and text, leaves no temporary folder
and keeps the service running."""

import io
import os
import random
import resource
import socket
import struct
import sys
import threading
import time
import unittest
import zipfile

from e2e_support import PROXY_VARIABLES, UpdateServer, UpdatingService, package, platform_names
from service_process import ServiceProcess


class ScriptedServer:
    """Reads each request and hands the connection to `answer(connection, stopped)`, on a thread of
    its own; `stopped` is set when the server stops."""

    def __init__(self, answer):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.origin = "http://127.0.0.1:%d" % self.listener.getsockname()[1]
        self.answer = answer
        self.stopped = threading.Event()
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.converse, args=(connection,), daemon=True).start()

    def converse(self, connection):
        with connection:
            connection.recv(65536)
            try:
                self.answer(connection, self.stopped)
            except OSError:
                pass  # the service hung up: what a refused download does

    def stop(self):
        self.stopped.set()
        self.listener.close()


def breaking_off(chunked):
    """200 announcing 100000 bytes of body, of which 1000 are sent before the connection closes."""
    def answer(connection, stopped):
        if chunked:
            connection.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                               b"%x\r\n" % 100000 + b"P" * 1000)
        else:
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"P" * 1000)
    answer.__name__ = "breaking_off_chunked" if chunked else "breaking_off"
    return answer


def stall_after_two_bytes(connection, stopped):
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nPK")
    stopped.wait(600)


def trickle(connection, stopped):
    """40 bytes a second, above the stall floor, of a body that would take an hour."""
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 144000\r\n\r\n")
    while not stopped.wait(0.25):
        connection.sendall(b"P" * 10)


def endless_body(connection, stopped):
    """No length declared: the body ends when the connection does, which it never does."""
    connection.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
    zeros = bytes(1 << 20)
    while not stopped.is_set():
        connection.sendall(zeros)


def declared_too_large(connection, stopped):
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % (300 << 20))
    zeros = bytes(1 << 20)
    while not stopped.is_set():
        connection.sendall(zeros)


def not_found_after_three_seconds(connection, stopped):
    stopped.wait(3)
    connection.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")


def shared_record_package(folder, copies=12):
    """One deflated record of 8 MiB of zeros (a few kilobytes) that the directory lists `copies`
    times under different names: it would unpack to copies x 8 MiB."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        info = zipfile.ZipInfo(folder + "/0.bin", date_time=(2026, 6, 14, 8, 0, 0))
        info.create_system = 3
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, bytes(8 << 20))
    data = buffer.getvalue()
    end = bytearray(data[-22:])
    directory_offset = struct.unpack_from("<I", end, 16)[0]
    record = data[directory_offset:-22]
    name_at, name_length = 46, struct.unpack_from("<H", record, 28)[0]
    records = b"".join(record[:name_at] + (folder + "/%x.bin" % i).encode() +
                       record[name_at + name_length:] for i in range(copies))
    struct.pack_into("<HHI", end, 8, copies, copies, len(records))
    return data[:directory_offset] + records + bytes(end)


def entries_package(folder, count):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        for i in range(count):
            archive.writestr(folder + "/%d.txt" % i, b"")
    return buffer.getvalue()


def declares_more_than_a_gibibyte(folder):
    """Two small stored entries whose directory records each declare 600 MiB."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr(folder + "/a.bin", b"a")
        archive.writestr(folder + "/b.bin", b"b")
    data = bytearray(buffer.getvalue())
    central = data.find(b"PK\x01\x02")
    while central >= 0:
        struct.pack_into("<I", data, central + 24, 600 << 20)
        central = data.find(b"PK\x01\x02", central + 4)
    return bytes(data)


def lying_sizes_package(folder):
    """A stored entry whose declared size (local header and central directory) is larger than its
    data."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        info = zipfile.ZipInfo(folder + "/app.bin", date_time=(2026, 6, 14, 8, 0, 0))
        info.create_system = 3
        info.external_attr = 0o100644 << 16
        archive.writestr(info, b"B" * 1000)
    data = bytearray(buffer.getvalue())
    local = data.find(b"PK\x03\x04")
    central = data.find(b"PK\x01\x02")
    struct.pack_into("<I", data, local + 22, 5000)    # uncompressed size in the local header
    struct.pack_into("<I", data, central + 24, 5000)  # ... and in the central directory
    return bytes(data)


class UpdateFaultTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = UpdateServer({})
        cls.breaking = [ScriptedServer(breaking_off(False)), ScriptedServer(breaking_off(True))]
        cls.stalling = ScriptedServer(stall_after_two_bytes)
        cls.endless = ScriptedServer(endless_body)
        cls.too_large = ScriptedServer(declared_too_large)
        cls.slow = ScriptedServer(not_found_after_three_seconds)
        cls.scripted = [cls.stalling, cls.endless, cls.too_large, cls.slow]
        origins = ",".join([cls.server.origin] +
                           [server.origin for server in cls.breaking + cls.scripted])
        cls.updating = UpdatingService("update-faults-", origins)
        cls.root, cls.temporary, cls.work = (cls.updating.root, cls.updating.temporary,
                                             cls.updating.work)
        cls.service = cls.updating.service
        cls.package_file, cls.package_folder = (cls.updating.package_file,
                                                cls.updating.package_folder)
        noise = random.Random(7).randbytes(3 << 20)  # incompressible
        for prefix, body in (("lying", lying_sizes_package(cls.package_folder)),
                             ("big", package([(cls.package_folder + "/big.bin", noise, 0o100644)])),
                             ("shared", shared_record_package(cls.package_folder)),
                             ("many", entries_package(cls.package_folder, 10001)),
                             ("huge", declares_more_than_a_gibibyte(cls.package_folder))):
            cls.server.routes["/%s/downloads/%s" % (prefix, cls.package_file)] = (200, {}, body)

    @classmethod
    def tearDownClass(cls):
        cls.updating.stop()
        cls.server.stop()
        for server in cls.breaking + cls.scripted:
            server.stop()

    def update(self, base):
        return self.service.get("/api/update?version=2026.06.15&base=" + base)

    def assertFailedCleanly(self, answer, *fragments):
        self.assertEqual(answer.status, 500, answer.body)
        error = answer.json()["error"]
        for fragment in fragments:
            self.assertIn(fragment, error)
        self.assertEqual(os.listdir(self.temporary), [])
        self.assertEqual(os.listdir(self.work), [])
        self.assertEqual(self.service.get("/api/health").status, 200)

    def test_server_breaks_off(self):
        for server in self.breaking:
            with self.subTest(server=server.answer.__name__):
                self.assertFailedCleanly(self.update(server.origin), "GET " + server.origin)

    def test_entry_sizes_that_lie(self):
        self.assertFailedCleanly(self.update(self.server.origin + "/lying"), "app.bin")

    def test_stalled_download(self):
        started = time.monotonic()
        self.assertFailedCleanly(self.update(self.stalling.origin), "GET " + self.stalling.origin)
        self.assertLess(time.monotonic() - started, 60)  # less than 1 KiB in 30 s gives up

    def test_package_larger_than_256_mib(self):
        for server in (self.endless, self.too_large):
            with self.subTest(server=server.answer.__name__):
                self.assertFailedCleanly(self.update(server.origin), "更新包过大：超过 256 MiB")

    def test_packages_that_would_fill_the_disk(self):
        cases = (("shared", "更新包结构不正确：条目的数据相互重叠"),
                 ("many", "更新包条目过多：10001 个，最多 10000 个"),
                 ("huge", "更新包解压后过大：超过 1 GiB"))
        for prefix, error in cases:
            with self.subTest(prefix):
                answer = self.update(self.server.origin + "/" + prefix)
                self.assertFailedCleanly(answer)
                self.assertEqual(answer.json()["error"], error)

    def test_one_update_at_a_time(self):
        first = {}
        running = threading.Thread(target=lambda: first.update(answer=self.update(self.slow.origin)))
        running.start()
        time.sleep(1)
        second = self.update(self.slow.origin)
        self.assertEqual(second.status, 409, second.body.decode())
        self.assertEqual(second.json(), {"error": "插件正在更新，请稍候，不要重复点击。"})
        not_newer = self.service.get("/api/update?version=2026.06.14.8")
        self.assertEqual(not_newer.status, 200)  # no download: answered as ever
        running.join()
        self.assertFailedCleanly(first["answer"], "HTTP 404")
        # The failed update let go: the next one runs (and fails on its own account).
        self.assertFailedCleanly(self.update(self.server.origin + "/nothing"), "HTTP 404")

    def test_a_trickle_fails_at_the_overall_limit(self):
        # The limit is ten minutes; a test build takes a shorter one from the environment.
        trickling = ScriptedServer(trickle)
        self.addCleanup(trickling.stop)
        env = {name: None for name in PROXY_VARIABLES}
        env.update({"TMPDIR": self.temporary, "TEMP": self.temporary, "TMP": self.temporary,
                    "LOCAL_PLUGIN_TRUSTED_ORIGINS": trickling.origin + "," + self.server.origin,
                    "MORVANE_TEST_DOWNLOAD_SECONDS": "3"})
        program = self.updating.another_program(self)
        with ServiceProcess(env=env, cwd=self.work, binary=program) as service:
            started = time.monotonic()
            answer = service.get("/api/update?version=2026.06.15&base=" + trickling.origin)
            self.assertGreaterEqual(time.monotonic() - started, 3)
            self.assertLess(time.monotonic() - started, 20)
            self.assertEqual(answer.status, 500, answer.body)
            self.assertIn("GET " + trickling.origin, answer.json()["error"])
            self.assertIn("timed out", answer.json()["error"])
            self.assertEqual(os.listdir(self.temporary), [])
            # The update let go: the next one runs (and fails on its own account).
            again = service.get("/api/update?version=2026.06.15&base=" + self.server.origin + "/x")
            self.assertEqual(again.json(), {"error": "下载更新包失败：HTTP 404"})

    @unittest.skipUnless(sys.platform.startswith("linux") and not os.environ.get("MORVANE_RUNNER"),
                         "sets a file-size limit on the running service")
    def test_disk_full(self):
        pid = self.service.process.pid
        soft, hard = resource.prlimit(pid, resource.RLIMIT_FSIZE)
        resource.prlimit(pid, resource.RLIMIT_FSIZE, (1 << 20, hard))  # the package is 3 MiB
        try:
            self.assertFailedCleanly(self.update(self.server.origin + "/big"), os.strerror(27))
        finally:
            resource.prlimit(pid, resource.RLIMIT_FSIZE, (soft, hard))


if __name__ == "__main__":
    unittest.main()
