"""GET /api/scan end to end: fixture folders in a temporary folder, scanned by the real binary."""

import concurrent.futures
import os
import shutil
import tempfile
import unittest
import urllib.parse

from service_process import ServiceProcess

NOVEL = ("第一章 重生\n我重生了。她说：“离婚吧！”前夫看不起我，我只能净身出户。"
         "三年后，我成了集团的继承人；奶奶却突然离世了。原来这一切都是他的阴谋！\n")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode("utf-8"))


class ScanTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="scan-e2e-")
        cls.home = os.path.join(cls.root, "home")
        os.makedirs(cls.home)
        cls.service = ServiceProcess(env={"HOME": cls.home}, cwd=cls.root)
        cls.service.start()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        shutil.rmtree(cls.root, ignore_errors=True)

    def folder(self, name, files):
        """Makes a fixture folder; files maps relative paths to contents."""
        folder = os.path.join(self.root, name)
        os.makedirs(folder, exist_ok=True)
        for relative, content in files.items():
            write(os.path.join(folder, relative), content)
        return folder

    def scan(self, path, raw=False):
        query = path if raw else "path=" + urllib.parse.quote(path, safe="")
        return self.service.get("/api/scan?" + query)

    def scan_rows(self, path):
        answer = self.scan(path)
        self.assertEqual(answer.status, 200, answer.body)
        body = answer.json()
        self.assertEqual(list(body), ["count", "folder", "items"])
        self.assertEqual(body["count"], len(body["items"]))
        return body

    def test_collects_txt_files_in_any_case_and_orders_by_bytes(self):
        folder = self.folder("order", {
            "a.TXT": "", "b.txt": "", "c.md": "", "d.txt.bak": "", "sub/e.txt": "",
            "B.txt": "", "10.txt": "", "9.txt": "", "中文.txt": "", ".txt": "",
            "x.txt/inner.txt": "",
        })
        rows = self.scan_rows(folder)["items"]
        names = [os.path.relpath(row["path"], folder) for row in rows]
        self.assertEqual(names, [".txt", "10.txt", "9.txt", "B.txt", "a.TXT", "b.txt",
                                 "sub/e.txt", "x.txt/inner.txt", "中文.txt"])
        self.assertEqual(list(rows[0]), ["title", "genre", "chain", "path", "size"])

    def test_row_of_a_novel(self):
        folder = self.folder("novel", {"重生之豪门千金.txt": NOVEL})
        body = self.scan_rows(folder)
        self.assertEqual(body["folder"], folder)
        self.assertEqual(body["items"], [{
            "title": "重生之豪门千金",
            "genre": "逆袭",
            "chain": "说：离婚吧 -> 前夫看不起我，我只能净身出户 -> 三年后，我成了集团的继承人 -> "
                     "奶奶却突然离世了 -> 原来这一切都是他的阴谋",
            "path": os.path.join(folder, "重生之豪门千金.txt"),
            "size": len(NOVEL.encode("utf-8")),
        }])

    def test_gb18030_and_sampled_novels_read_like_their_utf8_twins(self):
        long_text = (NOVEL * 4000)  # about 780 KB in UTF-8: sampled
        head = long_text.encode("utf-8")[:320000].decode("utf-8", "ignore")
        folder = self.folder("twins", {
            "utf8/重生之豪门千金.txt": NOVEL,
            "gb/重生之豪门千金.txt": NOVEL.encode("gb18030"),
            "bom/重生之豪门千金.txt": b"\xef\xbb\xbf" + NOVEL.encode("utf-8"),
            "big/长篇小说大结局.txt": long_text,
            "head/长篇小说大结局.txt": head,
            "gbbig/长篇小说大结局.txt": long_text.encode("gb18030"),
        })
        rows = {os.path.relpath(row["path"], folder).split("/")[0]: row
                for row in self.scan_rows(folder)["items"]}
        fields = lambda row: (row["title"], row["genre"], row["chain"])
        self.assertEqual(fields(rows["gb"]), fields(rows["utf8"]))
        self.assertEqual(fields(rows["bom"]), fields(rows["utf8"]))
        self.assertEqual(fields(rows["big"]), fields(rows["head"]))
        self.assertEqual(fields(rows["gbbig"]), fields(rows["head"]))
        self.assertEqual(rows["big"]["size"], len(long_text.encode("utf-8")))

    def test_links_are_not_followed_but_txt_links_are_read(self):
        outside = self.folder("outside", {"hidden.txt": NOVEL})
        folder = self.folder("links", {"real.txt": NOVEL})
        os.symlink(outside, os.path.join(folder, "linked-folder"))
        os.symlink(os.path.join(outside, "hidden.txt"), os.path.join(folder, "via-link.txt"))
        os.symlink(os.path.join(outside, "gone.txt"), os.path.join(folder, "dangling.txt"))
        rows = {os.path.basename(row["path"]): row for row in self.scan_rows(folder)["items"]}
        self.assertEqual(sorted(rows), ["dangling.txt", "real.txt", "via-link.txt"])
        self.assertEqual(rows["via-link.txt"]["chain"], rows["real.txt"]["chain"])
        self.assertEqual(rows["via-link.txt"]["size"], len(NOVEL.encode("utf-8")))
        dangling = rows["dangling.txt"]
        self.assertEqual(dangling["genre"], "读取失败")
        self.assertEqual(dangling["size"], 0)
        self.assertEqual(dangling["title"], "dangling")
        self.assertTrue(dangling["chain"].startswith("stat " + os.path.join(folder, "dangling.txt") + ": "),
                        dangling["chain"])

        # A starting folder that is itself a link is followed, its rows under the path given,
        # while the links inside it still are not.
        os.symlink(folder, os.path.join(outside, "back-to-links"))
        link_to_folder = os.path.join(self.root, "link-to-outside")
        os.symlink(outside, link_to_folder)
        rows = self.scan_rows(link_to_folder)
        self.assertEqual(rows["folder"], link_to_folder)
        self.assertEqual([row["path"] for row in rows["items"]],
                         [os.path.join(link_to_folder, "hidden.txt")])
        self.assertEqual(rows["items"][0]["chain"], self.scan_rows(folder)["items"][-1]["chain"])

    def test_fifo_named_txt_does_not_hold_the_scan(self):
        folder = self.folder("fifo", {"a.txt": NOVEL})
        os.mkfifo(os.path.join(folder, "pipe.txt"))
        rows = {os.path.basename(row["path"]): row for row in self.scan_rows(folder)["items"]}
        self.assertEqual(rows["pipe.txt"]["chain"], "正文线索不足")
        self.assertEqual(rows["pipe.txt"]["size"], 0)

    def test_more_than_5000_files_give_the_first_5000_by_bytes(self):
        folder = os.path.join(self.root, "many")
        for i in range(6000):
            write(os.path.join(folder, "d%d" % (i % 7), "%05d.txt" % i), "")
        rows = self.scan_rows(folder)["items"]
        self.assertEqual(len(rows), 5000)
        expected = sorted(os.path.join(folder, "d%d" % (i % 7), "%05d.txt" % i) for i in range(6000))
        self.assertEqual([row["path"] for row in rows], expected[:5000])

    def test_empty_folder_gives_empty_list(self):
        folder = self.folder("empty", {})
        answer = self.scan(folder)
        self.assertEqual(answer.status, 200)
        self.assertIn(b'"items":[]', answer.body)
        self.assertEqual(answer.json()["count"], 0)

    def test_path_forms(self):
        folder = self.folder("forms/小说", {"a.txt": NOVEL})
        self.folder("home/书库", {"b.txt": NOVEL})
        cases = [  # (path as typed, folder scanned)
            ('"%s"' % folder, folder),
            ("'\"%s\"'" % folder, folder),
            ("\u3000 %s/ \u00a0" % folder, folder),
            (folder + "/../小说/./", folder),
            ("forms/小说", folder),                      # relative to the service's directory
            ('""', self.root),                           # quotes only: the working folder
            ("~", self.home),
            ("~/书库", os.path.join(self.home, "书库")),
        ]
        for typed, scanned in cases:
            with self.subTest(typed=typed):
                self.assertEqual(self.scan_rows(typed)["folder"], scanned)

    def test_bad_input_is_a_400_with_the_exact_message(self):
        a_file = os.path.join(self.folder("file", {"a.txt": ""}), "a.txt")
        missing = os.path.join(self.root, "missing")
        cases = [  # (raw query, message)
            ("", "请输入本地小说文件夹路径。"),
            ("path=%20%20", "请输入本地小说文件夹路径。"),
            ("path=" + urllib.parse.quote(self.root) + ";x", "请输入本地小说文件夹路径。"),
            ("path=%zz", "请输入本地小说文件夹路径。"),
            ("path=" + urllib.parse.quote(a_file), "本地文件夹不存在：" + a_file),
            ("path=" + urllib.parse.quote(missing), "本地文件夹不存在：" + missing),
            ("path=/tmp%00x", "invalid argument"),
        ]
        for query, message in cases:
            with self.subTest(query=query):
                answer = self.scan(query, raw=True)
                self.assertEqual(answer.status, 400)
                self.assertEqual(answer.json(), {"error": message})
                self.assertEqual(answer.headers["access-control-allow-origin"], "*")

    def test_home_not_defined(self):
        with ServiceProcess(env={"HOME": ""}) as service:
            for typed in ("~", "~other"):
                answer = service.get("/api/scan?path=" + urllib.parse.quote(typed))
                self.assertEqual(answer.status, 400)
                self.assertEqual(answer.json(), {"error": "$HOME is not defined"})

    def test_parallel_scans_equal_a_scan_alone(self):
        files = {"%d/第%d部.txt" % (i % 3, i): NOVEL * (i + 1) for i in range(30)}
        folder = self.folder("parallel", files)
        alone = self.scan(folder).body
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            bodies = list(pool.map(lambda _: self.scan(folder).body, range(4)))
        self.assertEqual(bodies, [alone] * 4)


if __name__ == "__main__":
    unittest.main()
