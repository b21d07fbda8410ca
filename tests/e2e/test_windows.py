"""The Windows build end to end: the .exe under Wine, talked to over HTTP from Linux.

Wine replaces TEMP, TMP and USERPROFILE of a program started from Linux with its own values, so
the service is started by Wine's cmd, which sets them where Windows sees them first. Paths of
Linux folders are seen by the service on drive Z:.

Certificate rejection is not tested here (Wine's Schannel accepts any certificate): that stays a
Linux test. When MORVANE_LINUX_BINARY names the Linux build, a scan is also compared with its
answer for the same folder.
"""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import unittest.mock
import urllib.parse

from e2e_support import (COPIED, COPY_FAILED, SIGNED_VERSION, UPDATE_LOG_LINE, VERSION,
                         UpdateServer, WindowsService,
                         kill_processes, package, unix_processes_running, wait_for_file,
                         windows_path, wine_prefix)
from service_process import ServiceProcess, binary_command, free_port
CORS = {
    "access-control-allow-origin": "*",
    "access-control-allow-methods": "GET, OPTIONS",
    "access-control-allow-headers": "Content-Type",
}


def setUpModule():
    if not os.environ.get("MORVANE_BINARY", "").endswith(".exe"):
        raise unittest.SkipTest("MORVANE_BINARY is not the Windows build")


def start_windows_bat():
    """The packaged start script, with the CR LF line ends it is shipped with."""
    source = os.path.join(os.path.dirname(__file__), "..", "..", "packaging", "start-windows.bat")
    with open(source, "rb") as text:
        return text.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def new_start_windows_bat():
    """The start script of the tests' new version: this same program, told to answer as the
    signed version."""
    return start_windows_bat().replace(
        b"@echo off\r\n", b"@echo off\r\nset MORVANE_TEST_PLUGIN_VERSION=" +
        SIGNED_VERSION.encode() + b"\r\n", 1)


def utf8_novel(words, repeat):
    return ("\n".join(["第一章 开端"] + [words] * repeat) + "\n").encode("utf-8")


class WindowsServiceTest(unittest.TestCase):
    """Banner, health, routing and scans against one running service."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="windows-e2e-")
        cls.profile = os.path.join(cls.root, "用户")
        cls.library = os.path.join(cls.profile, "小说库")
        cls.make_library(cls.library)
        port = free_port()
        cls.service = WindowsService(windows_env={"USERPROFILE": windows_path(cls.profile)},
                                     cwd=cls.root, args=[" %d " % port], port=port)
        cls.service.start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    @staticmethod
    def make_library(folder):
        os.makedirs(os.path.join(folder, "第一卷"))
        os.makedirs(os.path.join(folder, "空目录"))
        with open(os.path.join(folder, "第一卷", "宫墙之内的太子.txt"), "wb") as out:
            out.write(b"\xef\xbb\xbf" + utf8_novel("皇宫里太子与王爷争斗，将军入宫，真相大白。", 40))
        with open(os.path.join(folder, "旧书.TXT"), "wb") as out:   # GB18030, title from its text
            out.write("书名：豪门总裁的前妻\n她与总裁离婚后重生归来，复仇打脸。\n".encode("gb18030") * 30)
        with open(os.path.join(folder, "大部头.txt"), "wb") as out:  # sampled: over 700000 bytes
            out.write(utf8_novel("系统宿主穿越进虐文剧情，女主觉醒逆袭。", 20000))
        with open(os.path.join(folder, "备注.md"), "w", encoding="utf-8") as out:
            out.write("不是小说")
        # A Linux link shows as a reparse point under Wine: never followed, like a junction.
        elsewhere = os.path.join(os.path.dirname(folder), "别处")
        os.makedirs(elsewhere, exist_ok=True)
        with open(os.path.join(elsewhere, "链接里的书.txt"), "w", encoding="utf-8") as out:
            out.write("不应出现")
        os.symlink(elsewhere, os.path.join(folder, "链接目录"))

    def scan(self, path, service=None):
        return (service or self.service).get("/api/scan?path=" + urllib.parse.quote(path))

    def test_banner_and_health(self):
        port = self.service.port
        self.assertEqual(self.service.banner.decode("utf-8"),
                         "Morvane本地插件已启动：http://127.0.0.1:%d\n"
                         "保持这个窗口打开，然后回到网页点击“检测本地插件”。\n"
                         "当前系统：windows/amd64\n" % port)
        self.assertEqual(self.service.request("POST", "/api/health").status, 405)
        for method in ("GET",):
            answer = self.service.request(method, "/api/health")
            self.assertEqual(answer.status, 200)
            self.assertEqual(answer.body.decode("utf-8"), json.dumps({
                "arch": "amd64", "cwd": windows_path(self.root), "name": "morvane-local-plugin",
                "ok": True, "os": "windows", "runtime": "native", "version": VERSION,
            }, ensure_ascii=False, separators=(",", ":")))
            self.assertEqual(answer.headers["content-type"], "application/json; charset=utf-8")
            for name, value in CORS.items():
                self.assertEqual(answer.headers[name], value)

    def test_a_port_in_use_ends_with_a_dated_line_and_status_1(self):
        second = subprocess.run(binary_command() + [str(self.service.port)],
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(second.returncode, 1)
        self.assertEqual(second.stdout.decode("utf-8").count("\n"), 3)
        self.assertRegex(second.stderr.decode("utf-8"),
                         r"^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} listen tcp 127\.0\.0\.1:%d: .+\n$"
                         % self.service.port)
        self.assertEqual(self.service.get("/api/health").status, 200)

    def test_not_found_redirect_and_preflight(self):
        answer = self.service.get("/api/scan/x")
        self.assertEqual((answer.status, answer.json()), (404, {"error": "本地插件接口不存在。"}))
        self.assertEqual(answer.headers["access-control-allow-origin"], "*")

        answer = self.service.get("/api/./health?x=1")
        self.assertEqual(answer.status, 301)
        self.assertEqual(answer.headers["location"], "/api/health?x=1")
        self.assertEqual(answer.headers["access-control-allow-origin"], "*")

        answer = self.service.request("OPTIONS", "/no/such/path")
        self.assertEqual((answer.status, answer.body), (204, b""))
        for name, value in CORS.items():
            self.assertEqual(answer.headers[name], value)

    def test_scan_of_chinese_names_encodings_and_links(self):
        answer = self.scan(windows_path(self.library))
        self.assertEqual(answer.status, 200, answer.body)
        result = answer.json()
        folder = windows_path(self.library)
        self.assertEqual(result["folder"], folder)
        paths = [row["path"] for row in result["items"]]
        # Byte order of the UTF-8 paths: 大 (E5 A4 A7) < 旧 (E6 97 A7) < 第 (E7 AC AC).
        self.assertEqual(paths, [folder + "\\大部头.txt", folder + "\\旧书.TXT",
                                 folder + "\\第一卷\\宫墙之内的太子.txt"])
        self.assertEqual(result["count"], 3)
        rows = {row["path"][len(folder) + 1:]: row for row in result["items"]}
        self.assertEqual(rows["旧书.TXT"]["title"], "豪门总裁的前妻")
        self.assertEqual(rows["第一卷\\宫墙之内的太子.txt"]["title"], "宫墙之内的太子")
        self.assertEqual(rows["大部头.txt"]["size"],
                         os.path.getsize(os.path.join(self.library, "大部头.txt")))
        for row in result["items"]:
            self.assertNotEqual(row["genre"], "读取失败", row)
            self.assertTrue(row["chain"], row)

    def test_a_library_that_is_a_link_or_a_junction_is_scanned(self):
        # The folder the caller names is followed; the link inside it (链接目录) still is not.
        expected = self.scan(windows_path(self.library)).json()["items"]
        link = os.path.join(self.root, "库的链接")
        os.symlink(self.library, link)  # a symbolic link reparse point under Wine
        roots = [link]
        # Wine 8.0 makes no junction (its cmd's mklink /J fails to open the new folder, and it
        # does not support setting a mount point reparse point): then only the link is tried.
        junction = os.path.join(self.root, "库的交接点")
        made = subprocess.run(binary_command()[:-1] + ["cmd", "/c", "mklink", "/J",
                                                       windows_path(junction),
                                                       windows_path(self.library)],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        if made.returncode == 0 and os.path.isdir(junction):
            roots.append(junction)
        for root in roots:
            with self.subTest(root=root):
                answer = self.scan(windows_path(root))
                self.assertEqual(answer.status, 200, answer.body)
                items = answer.json()["items"]
                self.assertEqual([row["path"] for row in items],
                                 [windows_path(root) + row["path"][len(windows_path(self.library)):]
                                  for row in expected])
                self.assertEqual([row["chain"] for row in items], [row["chain"] for row in expected])

    def test_a_caller_that_leaves_behind_a_stray_line_end_stops_its_scan(self):
        # Wine's poll does not report the caller's close behind unread bytes: the service takes
        # them into its buffer and sees the end of the stream behind them.
        library = os.path.join(self.root, "大书库")
        os.makedirs(library)
        novel = os.path.join(self.root, "大书.txt")
        with open(novel, "wb") as out:
            out.write(utf8_novel("他说：离婚吧。三年后，她成了集团的继承人。前夫站在门口。", 8000))
        for i in range(3000):
            os.link(novel, os.path.join(library, "%04d.txt" % i))
        processes = self.service.service_processes()  # cmd's command line names it too

        def processor_seconds():
            ticks = 0
            for process in processes:
                with open("/proc/%d/stat" % process) as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
                ticks += int(fields[11]) + int(fields[12])
            return ticks / os.sysconf("SC_CLK_TCK")

        target = "/api/scan?path=" + urllib.parse.quote(windows_path(library), safe="")
        started = processor_seconds()
        self.assertEqual(self.service.get(target).status, 200)
        whole_scan = processor_seconds() - started
        started = processor_seconds()
        with socket.create_connection(("127.0.0.1", self.service.port)) as connection:
            connection.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (
                target, self.service.port)).encode())
            time.sleep(0.1)  # the request is read and the scan runs: the line end stays unread
            connection.sendall(b"\r\n")
        time.sleep(max(3, whole_scan * 2))
        # A fast machine scans the library in well under a second, so the bound is a share of
        # the whole scan that leaves room for the time before the close is noticed.
        self.assertLess(processor_seconds() - started, whole_scan / 2, whole_scan)

    def test_scan_answers_as_the_linux_build_does(self):
        linux = os.environ.get("MORVANE_LINUX_BINARY", "")
        if not os.path.isfile(linux):
            self.skipTest("MORVANE_LINUX_BINARY does not name the Linux build")
        with unittest.mock.patch.dict(os.environ, {"MORVANE_BINARY": linux, "MORVANE_RUNNER": ""}):
            reference = ServiceProcess(cwd=self.root)
            reference.start()
        self.addCleanup(reference.stop)
        expected = reference.get("/api/scan?path=" + urllib.parse.quote(self.library)).json()
        expected["folder"] = windows_path(expected["folder"])
        for row in expected["items"]:
            row["path"] = windows_path(row["path"])
        self.assertEqual(self.scan(windows_path(self.library)).json(), expected)

    def test_held_connections_do_not_keep_a_new_caller_waiting(self):
        port = self.service.port
        idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(300)]
        half_head = socket.create_connection(("127.0.0.1", port))
        half_head.sendall(b"GET /api/health HTTP/1.1\r\nHo")
        try:
            time.sleep(1)
            started = time.monotonic()
            self.assertEqual(self.service.get("/api/health", timeout=10).status, 200)
            self.assertLess(time.monotonic() - started, 3)
            # The half-sent head is let go after its time limit.
            half_head.settimeout(60)
            started = time.monotonic()
            try:
                while half_head.recv(65536):
                    pass
            except ConnectionResetError:
                pass
            self.assertTrue(25 <= time.monotonic() - started <= 40, time.monotonic() - started)
        finally:
            half_head.close()
            for connection in idle:
                connection.close()

    def test_scan_path_forms(self):
        folder = windows_path(self.library)
        forms = [
            folder.replace("\\", "/"),               # "/" separators
            folder + "\\",                           # trailing separator
            '"%s"' % folder,                         # quoted, as Explorer copies it
            "  '%s'\u3000" % folder,                 # spaces and quotes around it
            "~\\小说库", "~/小说库", "~/小说库/第一卷/..",
        ]
        for form in forms:
            with self.subTest(path=form):
                answer = self.scan(form)
                self.assertEqual(answer.status, 200, answer.body)
                self.assertEqual(answer.json()["folder"], folder)
                self.assertEqual(answer.json()["count"], 3)

        answer = self.scan("~")
        self.assertEqual((answer.status, answer.json()["folder"]), (200, windows_path(self.profile)))
        for missing in (folder + "\\无此目录", folder + "\\旧书.TXT"):
            with self.subTest(path=missing):
                answer = self.scan(missing)
                self.assertEqual(answer.status, 400)
                self.assertEqual(answer.json(), {"error": "本地文件夹不存在：" + missing})
        answer = self.scan(folder + "\\空目录")
        self.assertEqual(answer.body, ('{"count":0,"folder":"%s","items":[]}' %
                                       (folder + "\\空目录").replace("\\", "\\\\")).encode())

    def test_home_forms_without_a_profile(self):
        with WindowsService(windows_env={"USERPROFILE": ""}, cwd=self.root) as service:
            for form in ("~", "~\\小说库", "~other"):
                with self.subTest(path=form):
                    answer = self.scan(form, service)
                    self.assertEqual(answer.status, 400)
                    self.assertEqual(answer.json(), {"error": "%userprofile% is not defined"})


class StartScriptTest(unittest.TestCase):
    def test_start_windows_bat_runs_the_service_from_its_own_folder(self):
        root = tempfile.mkdtemp(prefix="windows-e2e-start-")
        self.addCleanup(shutil.rmtree, root, True)
        folder = os.path.join(root, "MorvaneLocalPlugin-Windows")
        os.makedirs(folder)
        shutil.copy(binary_command()[-1], os.path.join(folder, "morvane-local-plugin.exe"))
        with open(os.path.join(folder, "start-windows.bat"), "wb") as script:
            script.write(start_windows_bat())
        with WindowsService(start_script=os.path.join(folder, "start-windows.bat"),
                            cwd=root) as service:
            self.assertIn("当前系统：windows/amd64", service.banner.decode("utf-8"))
            self.assertEqual(service.get("/api/health").json()["cwd"], windows_path(folder))


def windows_package(entries):
    """An update package of (name, bytes) entries: folders for names ending in "/", files else."""
    return package([(name, data, 0o40755 if name.endswith("/") else 0o100644) for name, data in entries])


class WindowsUpdateTest(unittest.TestCase):
    """The update flow as a Chinese Windows user meets it: the user folder, and with it the
    temporary folder, under C:\\Users\\张三; the plugin unzipped into a folder whose name holds
    Chinese characters, spaces, "&", "(", ")" and "%", and started there by its start script."""

    FOLDER = "MorvaneLocalPlugin-Windows/"

    def setUp(self):
        self.profile = os.path.join(wine_prefix(), "drive_c", "users", "张三")
        temporary_parent = os.path.join(self.profile, "AppData", "Local", "Temp")
        documents = os.path.join(self.profile, "Documents")
        os.makedirs(temporary_parent, exist_ok=True)
        os.makedirs(documents, exist_ok=True)
        self.temporary = tempfile.mkdtemp(prefix="e2e-", dir=temporary_parent)
        self.addCleanup(shutil.rmtree, self.temporary, True)
        unpacked = tempfile.mkdtemp(prefix="e2e-", dir=documents)
        self.addCleanup(shutil.rmtree, unpacked, True)
        self.plugin = os.path.join(unpacked, "张三的插件 & (新版) 100%")
        os.makedirs(os.path.join(self.plugin, "data"))
        shutil.copy(binary_command()[-1], os.path.join(self.plugin, "morvane-local-plugin.exe"))
        self.write("start-windows.bat", start_windows_bat())
        self.write("data/settings.txt", b"old")
        self.write("notes.txt", b"the user's own file")

        with open(binary_command()[-1], "rb") as exe:
            new_program = exe.read()
        # Names that cmd would read: "!" (delayed expansion), "%", "^", "&", and Chinese, which
        # the console's code page cannot show.
        self.awkward = "子文件夹 & (x) 100%!/名字 ^!%.txt"
        new_files = [
            (self.FOLDER, b""),
            (self.FOLDER + "morvane-local-plugin.exe", new_program),
            (self.FOLDER + "start-windows.bat", new_start_windows_bat()),
            (self.FOLDER + "data/settings.txt", b"new"),
            (self.FOLDER + "data/extra/added.txt", b"added"),
            (self.FOLDER + self.awkward, b"awkward"),
        ]
        broken = [(name, b"@echo off\r\nexit /b 3\r\n" if name.endswith(".bat") else data)
                  for name, data in new_files]
        self.server = UpdateServer({path: (200, {}, body) for path, body in {
            "/app/downloads/morvane-local-plugin-windows.zip": windows_package(new_files),
            "/broken/downloads/morvane-local-plugin-windows.zip": windows_package(broken),
            "/held/downloads/morvane-local-plugin-windows.zip": windows_package([
                (self.FOLDER + "a-added.txt", b"added"),
                (self.FOLDER + "data/settings.txt", b"new"),
                (self.FOLDER + "held.txt", b"new"),
            ]),
            "/slip/downloads/morvane-local-plugin-windows.zip": windows_package([
                (self.FOLDER + "app.txt", b"ok"), ("..\\evil.txt", b"evil")]),
            "/stream/downloads/morvane-local-plugin-windows.zip": windows_package([
                (self.FOLDER + "app.txt", b"ok"), (self.FOLDER + "app.txt:hidden", b"x")]),
        }.items()})
        self.addCleanup(self.server.stop)

    def start_plugin(self, port_argument=False):
        """The plugin started by its start script from its folder, its port in LOCAL_PLUGIN_PORT
        or, with port_argument, as the start script's argument; the restarted one gets it the
        same way."""
        temporary = windows_path(self.temporary)
        port = free_port()
        env = {"LOCAL_PLUGIN_TRUSTED_ORIGINS": self.server.origin, "LOCAL_PLUGIN_PORT": str(port)}
        if port_argument:
            env["LOCAL_PLUGIN_PORT"] = None
        self.service = WindowsService(
            windows_env={"USERPROFILE": windows_path(self.profile), "TEMP": temporary,
                         "TMP": temporary},
            env=env, cwd=self.plugin, args=[str(port)] if port_argument else [], port=port,
            start_script="start-windows.bat")
        self.service.start()
        self.addCleanup(self.service.stop)
        # The restarted service: found by its port, whoever started it.
        self.addCleanup(lambda: kill_processes(self.service.service_processes()))

    def write(self, name, data):
        with open(os.path.join(self.plugin, name), "wb") as out:
            out.write(data)

    def read(self, name):
        with open(os.path.join(self.plugin, name), "rb") as text:
            return text.read()

    def update(self, base):
        return self.service.get("/api/update?version=2026.06.15&base=" +
                                urllib.parse.quote(self.server.origin + base))

    def assertHandedOver(self, answer):
        self.assertEqual(answer.status, 200, answer.body)
        self.assertEqual(answer.json(), {"message": "Windows 插件正在后台更新并重启。", "ok": True,
                                         "updated": True, "version": VERSION})

    def assertRestarted(self, timeout, version, *outcomes):
        """The service answering as `version` from the plugin folder, the hand-over's lines in
        update.log, and, once it has ended, nothing of the update left in the temporary folder
        or beside the plugin. Returns the seconds until the service answered."""
        started = time.monotonic()
        health = None
        while time.monotonic() - started < timeout:
            try:
                health = self.service.get("/api/health", timeout=2)
                if health.status == 200 and health.json()["version"] == version:
                    break
            except OSError:
                pass
            health = None
            time.sleep(0.1)
        answered = time.monotonic() - started
        log_path = os.path.join(self.plugin, "update.log")
        self.assertIsNotNone(health, "no answer as %s; log: %r" % (
            version, open(log_path).read() if os.path.exists(log_path) else None))
        self.assertEqual(health.json()["cwd"], windows_path(self.plugin))
        # The hand-over's program, which cannot remove itself, is removed by the plugin it
        # started once it has ended.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and (
                os.listdir(self.temporary) or
                os.path.exists(os.path.join(self.plugin, "morvane-update-journal"))):
            time.sleep(0.2)
        with open(log_path) as whole:
            self.assertRegex(whole.read(), "^" + "".join(UPDATE_LOG_LINE % o for o in outcomes) + "$")
        for name in ("morvane-update-new", "morvane-update-old", "morvane-update-journal"):
            self.assertFalse(os.path.exists(os.path.join(self.plugin, name)), name)
        self.assertEqual(os.listdir(self.temporary), [])
        return answered

    def test_a_build_without_keys_refuses_to_update(self):
        temporary = windows_path(self.temporary)
        keyless = {"MORVANE_BINARY": os.environ["MORVANE_KEYLESS_BINARY"]}
        with unittest.mock.patch.dict(os.environ, keyless):
            service = WindowsService(windows_env={"TEMP": temporary, "TMP": temporary},
                                     env={"LOCAL_PLUGIN_TRUSTED_ORIGINS": self.server.origin},
                                     cwd=self.plugin)
            service.start()
            self.addCleanup(unittest.mock.patch.dict(os.environ, keyless)(service.stop))
        answer = service.get("/api/update?version=2026.06.15&base=" +
                             urllib.parse.quote(self.server.origin + "/app"))
        self.assertEqual((answer.status, answer.json()),
                         (500, {"error": "此版本未配置更新签名公钥，不能自动更新。"}))
        self.assertEqual(self.server.requests, [])
        self.assertEqual(os.listdir(self.temporary), [])

    def test_failed_updates_leave_nothing_and_the_service_runs_on(self):
        self.start_plugin()
        cases = [("/missing", "下载更新包失败：HTTP 404"),
                 ("/slip", "更新包包含非法路径：..\\evil.txt"),
                 ("/stream", "更新包包含 Windows 不能使用的文件名：" + self.FOLDER + "app.txt:hidden")]
        for base, error in cases:
            with self.subTest(base=base):
                answer = self.update(base)
                self.assertEqual((answer.status, answer.json()), (500, {"error": error}))
                self.assertEqual(os.listdir(self.temporary), [])
        self.assertEqual(self.service.get("/api/health").status, 200)

    def test_the_package_is_copied_over_the_plugin_folder_and_started(self):
        # A read-only file of an earlier package is replaced like any other.
        os.chmod(os.path.join(self.plugin, "data", "settings.txt"), 0o444)
        self.start_plugin(port_argument=True)
        self.assertHandedOver(self.update("/app"))
        self.assertEqual(self.service.process.wait(timeout=30), 0)
        seconds = self.assertRestarted(60, SIGNED_VERSION, COPIED)
        print("good update under Wine: new version answers %.2f s after the old one ended" % seconds)
        self.assertEqual(self.read("data/settings.txt"), b"new")
        self.assertEqual(self.read("data/extra/added.txt"), b"added")
        self.assertEqual(self.read(self.awkward), b"awkward")
        self.assertEqual(self.read("notes.txt"), b"the user's own file")
        self.assertEqual(self.read("start-windows.bat"), new_start_windows_bat())

    def test_a_release_that_does_not_start_is_rolled_back(self):
        before = {name: self.read(name) for name in ("start-windows.bat", "data/settings.txt",
                                                     "morvane-local-plugin.exe")}
        self.start_plugin(port_argument=True)
        self.assertHandedOver(self.update("/broken"))
        self.assertEqual(self.service.process.wait(timeout=30), 0)
        seconds = self.assertRestarted(
            90, VERSION, COPIED, "the new version %s did not start: .*; the old version was put "
            "back and started again" % SIGNED_VERSION)
        print("broken release under Wine: old version answers %.2f s after the old one ended" %
              seconds)
        self.assertEqual({name: self.read(name) for name in before}, before)
        self.assertFalse(os.path.exists(os.path.join(self.plugin, "data", "extra")))
        self.assertFalse(os.path.exists(os.path.join(self.plugin, self.awkward)))
        answer = self.update("/broken")
        self.assertEqual(answer.status, 500)
        self.assertIn("在这台电脑上没有启动", answer.json()["error"])

    def test_a_file_that_cannot_be_moved_puts_the_old_version_back_and_the_start_script_runs(self):
        # On Windows a file held open by another program cannot be renamed; Wine renames it
        # anyway, so the file is made immutable (as root) to the same effect, past every try.
        held = os.path.join(self.plugin, "held.txt")
        self.write("held.txt", b"held")
        if os.geteuid() != 0 or subprocess.run(["chattr", "+i", held]).returncode != 0:
            self.skipTest("needs root and a file system with immutable files")
        self.addCleanup(subprocess.run, ["chattr", "-i", held])
        self.start_plugin()

        self.assertHandedOver(self.update("/held"))
        self.assertEqual(self.service.process.wait(timeout=30), 0)
        self.assertRestarted(120, VERSION, COPY_FAILED,
                             "the old version stays in place: rename .*held.txt: .*")
        # All or nothing: the files before the held one are back as they were.
        self.assertEqual(self.read("held.txt"), b"held")
        self.assertEqual(self.read("data/settings.txt"), b"old")
        self.assertFalse(os.path.exists(os.path.join(self.plugin, "a-added.txt")))


if __name__ == "__main__":
    unittest.main()
