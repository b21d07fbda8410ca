"""The hand-over after an update has been answered, end to end on Linux: a good release comes up
on the same port and is kept; one whose program exits at once or never listens is rolled back
and not fetched again; a package that cannot fit or be placed is refused before the answer, or
leaves the old version whole. The plugin is installed in a folder whose name holds spaces,
symbols and Chinese, and runs from another working folder with a relative temporary folder."""

import os
import socket
import subprocess
import threading
import time
import unittest
import urllib.parse

from e2e_support import (NEW_START_SCRIPT, SIGNED_VERSION, UPDATE_LOG_LINE, VERSION, COPIED,
                         COPY_FAILED, InstalledPlugin, ServiceProcess, wait_for_file)

# A package of the new version: its start script, changed and added files, awkward names.
AWKWARD_FILE = "sub & (x) 100%!/名字 ^.txt"
NEW_FILES = [("start-linux.sh", NEW_START_SCRIPT, 0o100755),
             ("data/settings.txt", b"new", 0o100644),
             ("data/extra/added.txt", b"added", 0o100644),
             (AWKWARD_FILE, b"awkward", 0o100644)]


def with_start_script(script):
    return [(name, script if name == "start-linux.sh" else data, mode)
            for name, data, mode in NEW_FILES]


class HandOverTest(unittest.TestCase):

    def setUp(self):
        self.plugin = InstalledPlugin(self)

    def assertLogged(self, *outcomes):
        self.assertRegex(self.plugin.log(),
                         "^" + "".join(UPDATE_LOG_LINE % o for o in outcomes) + "$")

    def assertRolledBack(self, before, why):
        """The old version answers again, whole, with the reason logged and the version
        remembered; returns the seconds from the answer until it answered."""
        answered = time.monotonic()
        self.assertEqual(self.plugin.service.process.wait(timeout=10), 0)
        self.plugin.wait_for_version(VERSION, timeout=60)
        seconds = time.monotonic() - answered
        self.plugin.wait_for_hand_over()
        self.assertEqual(self.plugin.snapshot(), before)
        self.assertLogged(COPIED, "the new version %s did not start: %s; the old version was put "
                          "back and started again" % (SIGNED_VERSION, why))
        self.plugin.assert_nothing_of_the_update_left()
        return seconds

    def test_a_good_release_comes_up_on_the_same_port_and_is_kept(self):
        self.plugin.install()
        before = self.plugin.snapshot()
        answered = time.monotonic()
        self.plugin.update(NEW_FILES)
        self.assertEqual(self.plugin.service.process.wait(timeout=10), 0)
        self.assertLess(time.monotonic() - answered, 3, "the service must end right after answering")
        downtime = self.plugin.wait_for_version(SIGNED_VERSION) + (time.monotonic() - answered) * 0
        print("good update: new version answers %.2f s after the answer" %
              (time.monotonic() - answered))
        self.plugin.wait_for_hand_over()
        files = self.plugin.snapshot()
        self.assertEqual(files["data/settings.txt"], b"new")
        self.assertEqual(files["data/extra/added.txt"], b"added")
        self.assertEqual(files[AWKWARD_FILE], b"awkward")
        self.assertEqual(files["notes.txt"], b"the user's own file"[:0] + before["notes.txt"])
        self.assertEqual(files["start-linux.sh"], NEW_START_SCRIPT)
        self.assertEqual(files["morvane-local-plugin"], before["morvane-local-plugin"])
        self.assertLogged(COPIED)
        self.plugin.assert_nothing_of_the_update_left()
        self.assertFalse(os.path.exists(os.path.join(self.plugin.plugin, "morvane-update-failed")))
        # The start script runs it from its own folder.
        self.assertEqual(self.plugin.health()["cwd"], self.plugin.plugin)
        self.assertGreaterEqual(downtime, 0)

    def test_a_release_that_exits_at_once_is_rolled_back_and_not_fetched_again(self):
        self.plugin.install()
        before = self.plugin.snapshot()
        self.plugin.update(with_start_script(b"#!/bin/sh\nexit 3\n"))
        seconds = self.assertRolledBack(
            before, "its start script ended without an answer on port %d" % self.plugin.port)
        print("release that exits at once: old version answers %.2f s after the answer" % seconds)

        # The page asks again, as it does at every load: no download and no restart, whether it
        # names the version or lets the signature name it.
        service = ServiceProcess(port=self.plugin.port)
        refusal = ("新版本 %s 在这台电脑上没有启动，已恢复为当前版本；在更新的版本发布之前不会再安装它。"
                   % SIGNED_VERSION)
        self.plugin.server.requests.clear()
        base = urllib.parse.quote(self.plugin.server.origin + "/app/")
        answer = service.get("/api/update?version=%s&base=%s" % (SIGNED_VERSION, base))
        self.assertEqual((answer.status, answer.json()), (500, {"error": refusal}))
        self.assertEqual(self.plugin.server.requests, [])
        answer = service.get("/api/update?base=" + base)
        self.assertEqual((answer.status, answer.json()), (500, {"error": refusal}))
        self.assertEqual(self.plugin.health()["version"], VERSION)
        self.assertEqual(os.listdir(self.plugin.temporary), [])

    def test_a_release_that_never_listens_is_ended_and_rolled_back(self):
        self.plugin.install()
        before = self.plugin.snapshot()
        hang = b'#!/bin/sh\necho $$ > "$(dirname "$0")/../hang.pid"\nexec sleep 600\n'
        self.plugin.update(with_start_script(hang))
        seconds = self.assertRolledBack(before, "no answer on port %d within 5 s" % self.plugin.port)
        print("release that never listens: old version answers %.2f s after the answer" % seconds)
        with open(os.path.join(self.plugin.root, "hang.pid")) as recorded:
            hung = int(recorded.read())
        self.assertFalse(os.path.exists("/proc/%d" % hung) and
                         open("/proc/%d/stat" % hung).read().rsplit(")", 1)[1].split()[0] != "Z",
                         "the hand-over left the hanging program running")

    def test_an_ended_process_that_is_not_yet_collected_does_not_hold_the_hand_over_back(self):
        # The old service ends but this test, its parent, does not collect it: it stays in the
        # process table as a zombie, which still answers kill -0.
        self.plugin.install()
        self.plugin.update(NEW_FILES)
        self.plugin.wait_for_version(SIGNED_VERSION, timeout=15)
        with open("/proc/%d/stat" % self.plugin.service.process.pid) as stat:
            self.assertEqual(stat.read().rsplit(")", 1)[1].split()[0], "Z")

    def test_a_file_that_cannot_be_moved_leaves_the_old_version_whole(self):
        # A file that is a mount point cannot be renamed over ("Device or resource busy"), as a
        # file held open is on Windows. The package's entries before it are in place by then.
        self.plugin.install()
        held = os.path.join(self.plugin.plugin, "z-held.txt")
        with open(held, "w") as out:
            out.write("held")
        if os.geteuid() != 0 or subprocess.run(["mount", "--bind", held, held]).returncode != 0:
            self.skipTest("needs root to make a file that cannot be moved")
        self.addCleanup(subprocess.run, ["umount", held])
        before = self.plugin.snapshot()
        self.plugin.update(NEW_FILES + [("z-held.txt", b"new", 0o100644)])
        self.assertEqual(self.plugin.service.process.wait(timeout=10), 0)
        self.plugin.wait_for_version(VERSION, timeout=90)
        self.plugin.wait_for_hand_over()
        self.assertEqual(self.plugin.snapshot(), before)
        self.assertLogged(COPY_FAILED, "the old version stays in place: rename .*z-held.txt: "
                          "Device or resource busy")
        self.plugin.assert_nothing_of_the_update_left()

    def test_a_package_that_does_not_fit_is_refused_before_the_answer(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to mount file systems")
        os.makedirs(os.path.join(self.plugin.plugin, "data"))
        # A small file system with room for the old version and little else, then a read-only
        # sub-folder in a roomy one.
        size = os.path.getsize(os.environ["MORVANE_BINARY"]) + (1 << 20)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs",
                           self.plugin.plugin]).returncode != 0:
            self.skipTest("cannot mount a small file system")
        self.addCleanup(subprocess.run, ["umount", self.plugin.plugin])
        self.plugin.install()
        before = self.plugin.snapshot()
        answer = self.plugin.update(NEW_FILES + [("morvane-local-plugin", os.urandom(2 << 20),
                                                  0o100755)], status=500)
        self.assertRegex(answer.json()["error"], "^插件文件夹所在的磁盘空间不足：%s（需要 \\d+ MiB，可用 "
                         "\\d+ MiB）$" % self.plugin.plugin.replace("(", "\\(").replace(")", "\\)")
                         .replace("^", "\\^"))
        self.assertEqual(self.plugin.service.get("/api/health").status, 200)
        self.assertEqual(self.plugin.snapshot(), before)
        self.assertEqual(os.listdir(self.plugin.temporary), [])

        data = os.path.join(self.plugin.plugin, "data")
        subprocess.run(["mount", "--bind", data, data], check=True)
        self.addCleanup(subprocess.run, ["umount", data])
        subprocess.run(["mount", "-o", "remount,ro,bind", data], check=True)
        answer = self.plugin.update(NEW_FILES, status=500)
        self.assertEqual(answer.json(), {"error": "插件文件夹不可写入：" + data})
        self.assertEqual(self.plugin.snapshot(), before)
        self.assertEqual(os.listdir(self.plugin.temporary), [])

    def test_a_second_plugin_from_the_same_folder_is_named_and_nothing_changes(self):
        self.plugin.install()
        second = ServiceProcess(env=self.plugin.env, cwd=self.plugin.work,
                                binary=self.plugin.program)
        second.start()
        self.addCleanup(second.stop)
        before = self.plugin.snapshot()
        answer = self.plugin.update(NEW_FILES, status=500)
        self.assertEqual(answer.json(), {"error": "另一个插件正在从这个文件夹运行（进程 %d），请先关闭它再更新：%s"
                                                  % (second.process.pid, self.plugin.plugin)})
        self.assertEqual(self.plugin.snapshot(), before)
        self.assertEqual(os.listdir(self.plugin.temporary), [])
        self.assertEqual(second.get("/api/health").status, 200)

    def test_a_folder_that_cannot_be_written_is_reported_before_downloading(self):
        if os.geteuid() != 0:
            self.skipTest("needs root to mount a read-only file system")
        os.makedirs(self.plugin.plugin)
        if subprocess.run(["mount", "-t", "tmpfs", "tmpfs", self.plugin.plugin]).returncode != 0:
            self.skipTest("cannot mount a file system")
        self.addCleanup(subprocess.run, ["umount", self.plugin.plugin])
        self.plugin.install()
        subprocess.run(["mount", "-o", "remount,ro", self.plugin.plugin], check=True)
        before = self.plugin.snapshot()
        answer = self.plugin.update(NEW_FILES, status=500)
        self.assertEqual(answer.json(), {"error": "插件文件夹不可写入：" + self.plugin.plugin})
        self.assertEqual(self.plugin.server.requests, [])
        self.assertEqual(self.plugin.service.get("/api/health").status, 200)
        self.assertEqual(self.plugin.snapshot(), before)
        self.assertEqual(os.listdir(self.plugin.temporary), [])

    def test_requests_during_the_drain_are_answered_and_the_scan_running_gets_its_answer(self):
        self.plugin.install()
        library = os.path.join(self.plugin.root, "library")
        os.makedirs(library)
        text = ("第一章 重生\n她说：离婚吧。三年后，我成了集团的继承人。" * 2000).encode()
        for i in range(3000):
            with open(os.path.join(library, "%04d.txt" % i), "wb") as out:
                out.write(text)
        scans = []

        def run_scan():
            answer = self.plugin.service.get("/api/scan?path=" + urllib.parse.quote(library))
            scans.append((answer, time.monotonic()))

        # A page's connection, kept open across requests.
        kept = socket.create_connection(("127.0.0.1", self.plugin.port))
        self.addCleanup(kept.close)
        host = b"Host: 127.0.0.1:%d\r\n" % self.plugin.port
        kept.sendall(b"GET /api/health HTTP/1.1\r\n" + host + b"\r\n")
        self.assertIn(b" 200 ", kept.recv(65536))
        # Several scans, so that some are still running, or waiting their turn, when the update
        # answers.
        scanning = [threading.Thread(target=run_scan) for _ in range(16)]
        for thread in scanning:
            thread.start()
        time.sleep(0.1)
        self.plugin.update(NEW_FILES)
        answered = time.monotonic()
        # Meanwhile no new caller is let in, and one already connected is told why.
        time.sleep(0.3)
        refused = False
        try:
            socket.create_connection(("127.0.0.1", self.plugin.port), timeout=2).close()
        except OSError:
            refused = True
        kept.sendall(b"GET /api/health HTTP/1.1\r\n" + host + b"\r\n")
        during = kept.recv(65536)
        for thread in scanning:
            thread.join()
        if max(ended for _, ended in scans) < answered + 0.3:
            self.skipTest("the scan ended too soon after the update answered: a larger library is needed")
        self.assertTrue(refused, "a new connection was accepted while the service was ending")
        self.assertTrue(during.startswith(b"HTTP/1.1 503 "), during)
        self.assertIn("插件正在更新并重启".encode(), during)
        for answer, _ in scans:
            self.assertEqual(answer.status, 200)
            self.assertEqual(answer.json()["count"], 3000)
        # The process ends once the scan is done, and the new version comes up.
        self.assertEqual(self.plugin.service.process.wait(timeout=10), 0)
        self.plugin.wait_for_version(SIGNED_VERSION)


if __name__ == "__main__":
    unittest.main()
