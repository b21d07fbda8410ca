"""GET /api/update end to end: the real binary against update servers that the test runs itself.

The service gets its own temporary folder (TMPDIR / TEMP) so the test can see that a failed update
leaves no "morvane-plugin-update-*" directory, and its own working folder, over which a
successful update copies the package.
"""

import http.client
import http.server
import io
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import unittest.mock
import urllib.parse
import zipfile

from e2e_support import (COPIED, COPY_FAILED, PROXY_VARIABLES, UPDATE_LOG_LINE, VERSION,
                         UpdateServer, package, platform_names, wait_for_file)
from service_process import ServiceProcess, free_port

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
        cls.root = tempfile.mkdtemp(prefix="update-e2e-")
        cls.temporary = os.path.join(cls.root, "tmp")
        cls.work = os.path.join(cls.root, "work")
        os.makedirs(cls.temporary)
        os.makedirs(cls.work)
        cls.server = UpdateServer({})
        # An origin that is not trusted: a second server that must never be asked.
        cls.stranger = UpdateServer({})
        env = {name: None for name in PROXY_VARIABLES}
        env.update({
            "TMPDIR": cls.temporary, "TEMP": cls.temporary, "TMP": cls.temporary,
            "LOCAL_PLUGIN_TRUSTED_ORIGINS": "https://updates.example.com, " + cls.server.origin,
            "LOCAL_PLUGIN_UPDATE_BASE": cls.server.origin + "/default-base/",
        })
        cls.service = ServiceProcess(env=env, cwd=cls.work)
        cls.service.start()
        os_name = cls.service.get("/api/health").json()["os"]
        cls.package_file, cls.package_folder, _ = platform_names(os_name)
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
        cls.service.stop()
        cls.server.stop()
        cls.stranger.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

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
        self.assertEqual(sorted(os.listdir(self.root)), ["tmp", "work"])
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
        with ServiceProcess(env=env, cwd=self.work) as service:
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


class SuccessfulUpdateTest(unittest.TestCase):
    """A good package, and packages that cannot be put in place: the answer, the exit, and what
    the restart script does afterwards. The service runs from a copy of the program installed in
    its own folder ("plugin"), started from another working folder ("work") with a relative
    temporary folder whose name starts with "-"."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="update-e2e-ok-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.work = os.path.join(self.root, "work")
        self.temporary = os.path.join(self.work, "-tmp dir")
        self.plugin = os.path.join(self.root, "plugin")
        os.makedirs(self.temporary)
        self.port = free_port()
        self.server = UpdateServer({})
        self.addCleanup(self.server.stop)

    def install(self, start_script=b"echo old > started.txt\n"):
        """The old version in self.plugin, with the user's own files beside it; starts it with
        the port as its argument."""
        os.makedirs(os.path.join(self.plugin, "data"), exist_ok=True)
        self.program = os.path.join(self.plugin, "morvane-local-plugin")
        shutil.copy(os.environ["MORVANE_BINARY"], self.program)
        for name, text in (("data/settings.txt", "old"), ("notes.txt", "the user's own file"),
                           ("start-linux.sh", start_script.decode())):
            with open(os.path.join(self.plugin, name), "w") as out:
                out.write(text)
        # A read-only file of an earlier package is replaced like any other.
        os.chmod(os.path.join(self.plugin, "data", "settings.txt"), 0o444)
        env = {name: None for name in PROXY_VARIABLES}
        env.update({"TMPDIR": "-tmp dir", "LOCAL_PLUGIN_TRUSTED_ORIGINS": self.server.origin})
        self.service = ServiceProcess(env=env, cwd=self.work, port=self.port, binary=self.program)
        self.service.start()
        self.addCleanup(self.service.stop)
        os_name = self.service.get("/api/health").json()["os"]
        if os_name != "linux":
            self.skipTest("the restart script of this platform is checked on Linux only")
        self.package_file, self.folder, self.message = platform_names(os_name)

    def update(self, entries, status=200):
        """Serves a package of (name under the package folder, bytes, mode) entries and asks the
        service to update from it; returns the answer."""
        self.server.routes["/app/downloads/" + self.package_file] = (200, {}, package(
            [(self.folder + "/", b"", 0o40755)] +
            [(self.folder + "/" + name, data, mode) for name, data, mode in entries]))
        answer = self.service.get("/api/update?base=" +
                                  urllib.parse.quote(self.server.origin + "/app/"))
        self.assertEqual(answer.status, status, answer.body)
        if status == 200:
            self.assertEqual(answer.json(), {"message": self.message, "ok": True,
                                             "updated": True, "version": VERSION})
        return answer

    def assertLogged(self, *outcomes):
        with open(os.path.join(self.plugin, "update.log")) as log:
            self.assertRegex(log.read(), "^" + "".join(UPDATE_LOG_LINE % o for o in outcomes) + "$")

    def snapshot(self):
        """Every file below the plugin folder with its bytes."""
        files = {}
        for folder, _, names in os.walk(self.plugin):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as content:
                    files[os.path.relpath(path, self.plugin)] = content.read()
        return files

    def assertNothingOfTheUpdateLeft(self):
        self.assertEqual(os.listdir(self.temporary), [])
        self.assertEqual(os.listdir(self.work), ["-tmp dir"])
        for name in ("morvane-update-new", "morvane-update-old", self.folder):
            self.assertFalse(os.path.exists(os.path.join(self.plugin, name)), name)

    def assertOldVersionStays(self, before, reason):
        """The update ended, the old start script ran, and the folder holds the old version byte
        for byte, with the reason logged and nothing of the update left."""
        self.assertEqual(self.service.process.wait(timeout=10), 0)
        self.assertEqual(wait_for_file(os.path.join(self.work, "started.txt"), 60), "old\n")
        os.remove(os.path.join(self.work, "started.txt"))
        after = self.snapshot()
        del after["update.log"]
        self.assertEqual(after, before)
        self.assertLogged(COPY_FAILED, "the old version stays in place: " + reason)
        self.assertNothingOfTheUpdateLeft()

    def test_a_good_package_is_installed_into_the_program_folder_and_started_on_the_same_port(self):
        self.install()
        # The new start script records its arguments, then brings the service up again with
        # them, which only works when nothing of the old process holds the listening socket.
        start_script = (b'echo $$ > restarted.pid\necho "$@" > restarted.args\n'
                        b'exec "$(dirname "$0")/morvane-local-plugin" "$@"\n')
        sent = time.monotonic()
        self.update([("start-linux.sh", start_script, 0o100755),
                     ("data/settings.txt", b"new", 0o100644),
                     ("data/extra/added.txt", b"added", 0o100644)])
        self.assertEqual(self.service.process.wait(timeout=10), 0)
        self.assertLess(time.monotonic() - sent, 3, "the service must end right after answering")

        self.assertEqual(wait_for_file(os.path.join(self.work, "restarted.args"), 30),
                         "%d\n" % self.port)
        pid_text = wait_for_file(os.path.join(self.work, "restarted.pid"), 5)
        self.addCleanup(self.end_process, int(pid_text))
        for name in ("restarted.args", "restarted.pid"):
            os.remove(os.path.join(self.work, name))
        files = self.snapshot()
        self.assertEqual(files["data/settings.txt"], b"new")
        self.assertEqual(files["data/extra/added.txt"], b"added")
        self.assertEqual(files["notes.txt"], b"the user's own file")
        self.assertEqual(files["start-linux.sh"], start_script)
        self.assertLogged(COPIED)
        self.assertNothingOfTheUpdateLeft()

        # The restarted service answers on the old port.
        again = ServiceProcess(port=self.port)  # not started here: only its request helper is used
        deadline = time.monotonic() + 20
        health = None
        while time.monotonic() < deadline:
            try:
                health = again.get("/api/health", timeout=2)
                break
            except (OSError, http.client.HTTPException):
                time.sleep(0.1)
        self.assertIsNotNone(health, "the restarted service does not answer")
        self.assertEqual(health.json()["cwd"], self.work)

    def test_an_ended_process_that_is_not_yet_collected_does_not_hold_the_copy_back(self):
        # The old service ends but this test, its parent, does not collect it: it stays in the
        # process table as a zombie, which still answers kill -0.
        self.install()
        self.update([("start-linux.sh", b"echo new > started.txt\n", 0o100755)])
        self.assertEqual(wait_for_file(os.path.join(self.work, "started.txt"), 15), "new\n")
        with open("/proc/%d/stat" % self.service.process.pid) as stat:
            self.assertEqual(stat.read().rsplit(")", 1)[1].split()[0], "Z")
        self.assertLogged(COPIED)

    def test_a_file_that_cannot_be_moved_puts_the_old_version_back(self):
        # A file that is a mount point cannot be renamed ("Device or resource busy"), as a file
        # held open is on Windows. The package's entries before it are in place by then.
        self.install()
        held = os.path.join(self.plugin, "z-held.txt")
        with open(held, "w") as out:
            out.write("held")
        if os.geteuid() != 0 or subprocess.run(["mount", "--bind", held, held]).returncode != 0:
            self.skipTest("needs root to make a file that cannot be moved")
        self.addCleanup(subprocess.run, ["umount", held])
        before = self.snapshot()
        self.update([("a-added.txt", b"added", 0o100644),
                     ("data/settings.txt", b"new", 0o100644),
                     ("start-linux.sh", b"echo new > started.txt\n", 0o100755),
                     ("z-held.txt", b"new", 0o100644)])
        self.assertOldVersionStays(before, "mv: cannot move .*z-held.txt.*: Device or resource busy")

    def test_a_full_disk_leaves_the_old_version_whole(self):
        # The plugin folder is a small file system with room for the old version and little else.
        if os.geteuid() != 0:
            self.skipTest("needs root to mount a small file system")
        os.makedirs(self.plugin)
        size = os.path.getsize(os.environ["MORVANE_BINARY"]) + (1 << 20)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs",
                           self.plugin]).returncode != 0:
            self.skipTest("cannot mount a small file system")
        self.addCleanup(subprocess.run, ["umount", self.plugin])
        self.install()
        before = self.snapshot()
        self.update([("start-linux.sh", b"echo new > started.txt\n", 0o100755),
                     ("data/settings.txt", b"new", 0o100644),
                     ("morvane-local-plugin", os.urandom(2 << 20), 0o100755)])
        self.assertOldVersionStays(before, "cp: .*No space left on device")
        # The old program still runs from there.
        with ServiceProcess(binary=self.program, cwd=self.work) as service:
            self.assertEqual(service.get("/api/health").status, 200)

    def test_a_folder_that_cannot_be_written_is_reported_before_downloading(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to mount a read-only file system")
        os.makedirs(self.plugin)
        if subprocess.run(["mount", "-t", "tmpfs", "tmpfs", self.plugin]).returncode != 0:
            self.skipTest("cannot mount a file system")
        self.addCleanup(subprocess.run, ["umount", self.plugin])
        self.install()
        subprocess.run(["mount", "-o", "remount,ro", self.plugin], check=True)
        before = self.snapshot()
        answer = self.update([("start-linux.sh", b"echo new > started.txt\n", 0o100755)], 500)
        self.assertEqual(answer.json(), {"error": "插件文件夹不可写入：" + self.plugin})
        self.assertEqual(self.server.requests, [])
        self.assertEqual(self.service.get("/api/health").status, 200)
        self.assertEqual(self.snapshot(), before)
        self.assertEqual(os.listdir(self.temporary), [])

    def test_a_scan_running_when_the_update_answers_gets_its_whole_answer(self):
        self.install()
        library = os.path.join(self.root, "library")
        os.makedirs(library)
        text = ("第一章 重生\n她说：离婚吧。三年后，我成了集团的继承人。" * 2000).encode()
        for i in range(3000):
            with open(os.path.join(library, "%04d.txt" % i), "wb") as out:
                out.write(text)
        scan = {}

        def run_scan():
            scan["answer"] = self.service.get("/api/scan?path=" + urllib.parse.quote(library))
            scan["ended"] = time.monotonic()

        scanning = threading.Thread(target=run_scan)
        scanning.start()
        time.sleep(0.3)
        self.update([("start-linux.sh", b"echo new > started.txt\n", 0o100755)])
        answered = time.monotonic()
        # Meanwhile no new caller is let in.
        time.sleep(0.3)
        refused = False
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=2).close()
        except OSError:
            refused = True
        scanning.join()
        if scan["ended"] < answered + 0.3:
            self.skipTest("the scan ended too soon after the update answered: a larger library is needed")
        self.assertTrue(refused, "a new connection was accepted while the service was ending")
        self.assertEqual(scan["answer"].status, 200)
        self.assertEqual(scan["answer"].json()["count"], 3000)
        # The process ends once the scan is done.
        self.assertEqual(self.service.process.wait(timeout=10), 0)
        self.assertEqual(wait_for_file(os.path.join(self.work, "started.txt"), 30), "new\n")

    @staticmethod
    def end_process(pid):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


if __name__ == "__main__":
    unittest.main()
