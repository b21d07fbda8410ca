"""Faults during an update: a server that breaks off, a package that lies about its entries, a
disk that is full. Each answers 500 with the right text, leaves no temporary directory and
keeps the service running."""

import io
import os
import random
import resource
import shutil
import socket
import struct
import sys
import tempfile
import threading
import unittest
import zipfile

from service_process import ServiceProcess
from test_update import PROXY_VARIABLES, UpdateServer, package, platform_names


class BreakingServer:
    """Answers every request with 200, announces `announced` bytes of body, sends `sent` of them
    and closes the connection."""

    def __init__(self, announced, sent, chunked=False):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.origin = "http://127.0.0.1:%d" % self.listener.getsockname()[1]
        self.announced, self.sent, self.chunked = announced, sent, chunked
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with connection:
                connection.recv(65536)
                if self.chunked:
                    head = b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                    body = b"%x\r\n" % self.announced + b"P" * self.sent
                else:
                    head = b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % self.announced
                    body = b"P" * self.sent
                connection.sendall(head + body)

    def stop(self):
        self.listener.close()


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
        cls.root = tempfile.mkdtemp(prefix="update-faults-")
        cls.temporary = os.path.join(cls.root, "tmp")
        cls.work = os.path.join(cls.root, "work")
        os.makedirs(cls.temporary)
        os.makedirs(cls.work)
        cls.server = UpdateServer({})
        cls.breaking = [BreakingServer(100000, 1000), BreakingServer(100000, 1000, chunked=True)]
        origins = ",".join([cls.server.origin] + [server.origin for server in cls.breaking])
        env = {name: None for name in PROXY_VARIABLES}
        env.update({"TMPDIR": cls.temporary, "TEMP": cls.temporary, "TMP": cls.temporary,
                    "LOCAL_PLUGIN_TRUSTED_ORIGINS": origins})
        cls.service = ServiceProcess(env=env, cwd=cls.work)
        cls.service.start()
        os_name = cls.service.get("/api/health").json()["os"]
        cls.package_file, cls.package_folder, _ = platform_names(os_name)
        noise = random.Random(7).randbytes(3 << 20)  # incompressible
        for prefix, body in (("lying", lying_sizes_package(cls.package_folder)),
                             ("big", package([(cls.package_folder + "/big.bin", noise, 0o100644)]))):
            cls.server.routes["/%s/downloads/%s" % (prefix, cls.package_file)] = (200, {}, body)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        cls.server.stop()
        for server in cls.breaking:
            server.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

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
            with self.subTest(server=server.origin, chunked=server.chunked):
                self.assertFailedCleanly(self.update(server.origin), "GET " + server.origin)

    def test_entry_sizes_that_lie(self):
        self.assertFailedCleanly(self.update(self.server.origin + "/lying"), "app.bin")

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
