"""GET /api/update end to end: the real binary against update servers that the test runs itself,
for the updates that are refused or fail before the hand-over (test_update_hand_over.py has the
rest).

The service gets its own temporary folder (TMPDIR / TEMP) so the test can see that a failed update
leaves no "morvane-plugin-update-*" directory, and its own working folder.
"""

import io
import os
import shutil
import subprocess
import tempfile
import unittest
import unittest.mock
import urllib.parse
import zipfile

from e2e_support import (PROXY_VARIABLES, VERSION, UpdateServer, UpdatingService, package,
                         platform_names)
from service_process import ServiceProcess

NOT_NEWER = {"message": "当前插件已经是最新版本。", "ok": True, "updated": False, "version": VERSION}
def crc_damaged_package(folder):
    """A stored entry whose data no longer matches its CRC-32."""
    buffer = io.BytesIO()
    name = folder + "/app.txt"
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        info = zipfile.ZipInfo(name, date_time=(2026, 6, 14, 8, 0, 0))
        info.create_system = 3
        info.external_attr = 0o100644 << 16
        archive.writestr(info, b"A" * 4096)
    data = bytearray(buffer.getvalue())
    data[30 + len(name) + 100] ^= 0x01  # inside the first local entry's data
    return bytes(data)


class UpdateTest(unittest.TestCase):
    """Failed and declined updates against one service that keeps running."""

    @classmethod
    def setUpClass(cls):
        cls.server = UpdateServer({})
        # An origin that is not trusted: a second server that must never be asked.
        cls.stranger = UpdateServer({})
        cls.updating = UpdatingService(
            "update-e2e-", "https://updates.example.com, " + cls.server.origin,
            {"LOCAL_PLUGIN_UPDATE_BASE": cls.server.origin + "/default-base/"})
        cls.root, cls.temporary, cls.work = (cls.updating.root, cls.updating.temporary,
                                             cls.updating.work)
        cls.service = cls.updating.service
        cls.package_file, cls.package_folder = (cls.updating.package_file,
                                                cls.updating.package_folder)
        folder = cls.package_folder

        def route(prefix, status, body, headers=None):
            cls.server.routes["/%s/downloads/%s" % (prefix, cls.package_file)] = (
                status, headers or {}, body)

        route("missing", 404, b"not here")
        route("html", 200, b"<!doctype html><html><body>Update server</body></html>",
              {"Content-Type": "text/html"})
        route("wrong-top", 200, package([("MorvaneLocalPlugin-Other/app.txt", b"x", 0o100644)]))
        route("top-is-a-file", 200, package([(folder, b"x", 0o100644)]))
        route("slip", 200, package([(folder + "/app.txt", b"ok", 0o100644),
                                    ("../evil.txt", b"evil", 0o100644)]))
        route("crc", 200, crc_damaged_package(folder))
        route("moved", 302, b"", {"Location": "/missing/downloads/" + cls.package_file})
        route("loop", 302, b"", {"Location": "/loop/downloads/" + cls.package_file})
        route("elsewhere", 302, b"", {"Location": cls.stranger.origin + "/pkg.zip"})

    @classmethod
    def tearDownClass(cls):
        cls.updating.stop()
        cls.server.stop()
        cls.stranger.stop()

    def setUp(self):
        self.server.requests.clear()

    def update(self, base=None, version=None):
        query = {}
        if base is not None:
            query["base"] = base
        if version is not None:
            query["version"] = version
        return self.service.get("/api/update?" + urllib.parse.urlencode(query))

    def assertNothingLeft(self):
        self.assertEqual(os.listdir(self.temporary), [])
        self.assertEqual(os.listdir(self.work), [])
        self.assertEqual(sorted(os.listdir(self.root)), ["program", "tmp", "work"])
        # The update's lock file stays; nothing else of an update is left beside the program.
        self.assertEqual(set(os.listdir(os.path.dirname(self.updating.program))) -
                         {"morvane-update.lock"}, {os.path.basename(self.updating.program)})
        health = self.service.get("/api/health")
        self.assertEqual(health.status, 200)

    def assertFails(self, answer, error):
        self.assertEqual(answer.status, 500, answer.body)
        self.assertEqual(answer.json(), {"error": error})
        self.assertEqual(list(answer.json()), ["error"])

    def test_a_version_that_is_not_newer_downloads_nothing(self):
        for version in (VERSION, "2026.06.14.10", " 2026.06.14.8\t"):
            with self.subTest(version=version):
                answer = self.update(self.server.origin + "/missing", version)
                self.assertEqual(answer.status, 200)
                self.assertEqual(answer.body.decode("utf-8"), '{"message":"当前插件已经是最新版本。",'
                                 '"ok":true,"updated":false,"version":"2026.06.14.8"}')
        self.assertEqual(self.server.requests, [])
        self.assertNothingLeft()

    def test_an_untrusted_origin_is_refused_before_anything_is_created(self):
        answer = self.update(self.stranger.origin + "/missing", "2026.06.15")
        self.assertFails(answer, "更新包地址不受信任：" + self.stranger.origin)
        self.assertEqual(self.stranger.requests, [])
        self.assertNothingLeft()

    def test_the_package_url_is_built_from_the_base_or_the_default_base(self):
        package_path = "/downloads/" + self.package_file
        cases = [
            (self.server.origin + "/missing?channel=beta#top", None, ["/missing" + package_path]),
            (self.server.origin + "/missing//", "2026.06.14.8.1", ["/missing" + package_path]),
            ("  ", "  ", ["/default-base" + package_path]),
            (None, None, ["/default-base" + package_path]),
            (self.server.origin + "/moved", None,
             ["/moved" + package_path, "/missing" + package_path]),
        ]
        for base, version, requested in cases:
            with self.subTest(base=base, version=version):
                self.server.requests.clear()
                self.assertFails(self.update(base, version), "下载更新包失败：HTTP 404")
                self.assertEqual(self.server.requests, requested)
                self.assertNothingLeft()

    def test_a_broken_package_fails_and_leaves_nothing(self):
        cases = [
            ("html", lambda error: self.assertRegex(error, r"^open .*plugin\.zip: Not a zip archive$")),
            ("wrong-top", "更新包结构不正确：" + self.package_folder),
            ("top-is-a-file", "更新包结构不正确：" + self.package_folder),
            ("slip", "更新包包含非法路径：../evil.txt"),
            ("crc", "read %s/app.txt: CRC error" % self.package_folder),
        ]
        for prefix, expected in cases:
            with self.subTest(route=prefix):
                answer = self.update(self.server.origin + "/" + prefix)
                self.assertEqual(answer.status, 500, answer.body)
                error = answer.json()["error"]
                if callable(expected):
                    expected(error)
                else:
                    self.assertEqual(error, expected)
                self.assertNothingLeft()

    def test_redirects_stop_after_ten(self):
        answer = self.update(self.server.origin + "/loop")
        self.assertEqual(answer.status, 500)
        self.assertIn("Maximum (10) redirects followed", answer.json()["error"])
        self.assertEqual(len(self.server.requests), 11)
        self.assertNothingLeft()

    def test_a_redirect_off_the_trusted_origins_is_refused(self):
        answer = self.update(self.server.origin + "/elsewhere")
        self.assertFails(answer, "更新包地址不受信任：" + self.stranger.origin)
        self.assertEqual(self.stranger.requests, [])
        self.assertEqual(self.stranger.connections, 0)  # refused before connecting
        self.assertNothingLeft()

    def test_an_untrusted_certificate_fails_the_download(self):
        certificate_folder = tempfile.mkdtemp(prefix="update-e2e-cert-")
        self.addCleanup(shutil.rmtree, certificate_folder, True)
        key = os.path.join(certificate_folder, "key.pem")
        certificate = os.path.join(certificate_folder, "certificate.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                        "-out", certificate, "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, capture_output=True)
        secure = UpdateServer({"/good/downloads/" + self.package_file:
                               (200, {}, package([(self.package_folder + "/", b"", 0o40755)]))},
                              certificate=(certificate, key))
        self.addCleanup(secure.stop)
        # The test's own service trusts only the plain-HTTP origin; this one needs a service that
        # trusts the https origin.
        env = {name: None for name in PROXY_VARIABLES}
        env.update({"TMPDIR": self.temporary, "TEMP": self.temporary, "TMP": self.temporary,
                    "LOCAL_PLUGIN_TRUSTED_ORIGINS": secure.origin})
        program = self.updating.another_program(self)
        with ServiceProcess(env=env, cwd=self.work, binary=program) as service:
            answer = service.get("/api/update?base=" + urllib.parse.quote(secure.origin + "/good"))
            self.assertEqual(answer.status, 500)
            error = answer.json()["error"]
            self.assertTrue(error.startswith("GET %s/good/downloads/" % secure.origin), error)
            self.assertIn("certificate", error)
            self.assertEqual(secure.requests, [])
            self.assertEqual(service.get("/api/health").status, 200)
        self.assertNothingLeft()


class KeylessBuildTest(unittest.TestCase):
    """A build without update keys (MORVANE_KEYLESS_BINARY) cannot check a package: it downloads
    nothing and says why, while a version that is not newer is answered as ever."""

    def test_an_update_that_would_download_is_refused(self):
        root = tempfile.mkdtemp(prefix="update-e2e-keyless-")
        self.addCleanup(shutil.rmtree, root, True)
        server = UpdateServer({})
        self.addCleanup(server.stop)
        env = {name: None for name in PROXY_VARIABLES}
        env.update({"TMPDIR": root, "TEMP": root, "TMP": root,
                    "LOCAL_PLUGIN_TRUSTED_ORIGINS": server.origin})
        keyless = {"MORVANE_BINARY": os.environ["MORVANE_KEYLESS_BINARY"]}
        with unittest.mock.patch.dict(os.environ, keyless), ServiceProcess(env=env, cwd=root) as service:
            package_file, folder, _ = platform_names(service.get("/api/health").json()["os"])
            server.routes["/app/downloads/" + package_file] = (
                200, {}, package([(folder + "/", b"", 0o40755)]))
            base = urllib.parse.quote(server.origin + "/app")
            answer = service.get("/api/update?version=2026.06.15&base=" + base)
            self.assertEqual((answer.status, answer.json()),
                             (500, {"error": "此版本未配置更新签名公钥，不能自动更新。"}))
            answer = service.get("/api/update?version=%s&base=%s" % (VERSION, base))
            self.assertEqual((answer.status, answer.json()), (200, NOT_NEWER))
            self.assertEqual(service.get("/api/health").status, 200)
        self.assertEqual(server.requests, [])
        self.assertEqual(os.listdir(root), [])


if __name__ == "__main__":
    unittest.main()
