#!/usr/bin/env python3
"""Writes the starting seeds of the fuzz corpora: python3 fuzz/make_seeds.py

Each corpus/<target>/ folder holds these seeds and, beside them, the minimised inputs of past
findings (named finding-*), which this script leaves alone. The seeds are small, well-formed or
typically hostile inputs from which the fuzzer mutates; every one is replayed by the normal tests.
"""

import io
import os
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))

NOVEL = ("第一章 重生\n我重生了。她说：“离婚吧！”前夫看不起我，我只能净身出户。"
         "三年后，我成了集团的继承人；奶奶却突然离世了。原来这一切都是他的阴谋！\n")
SYSTEM = "第三章：系统上线 他们说我穿越了，系统提示我要完成剧情！弹幕刷了满屏，弹幕里有人说他是男主。"
MIDDLE = "\n[__MIDDLE_SAMPLE__]\n"
TAIL = "\n[__TAIL_SAMPLE__]\n"


def text_sample():
    return {
        "utf8-novel": NOVEL.encode(),
        "utf8-bom-title-line": ("\ufeff书名：重生之豪门千金\r\n\r\n" + NOVEL).encode(),
        "gb18030-novel": ("小说名：前夫后悔了\n" + NOVEL).encode("gb18030"),
        "gb18030-four-byte": "𠀀𠀁 重生 \u3000第一章\t离婚".encode("gb18030"),
        "cut-characters": NOVEL.encode()[1:-2],
        "invalid-bytes": b"\xff\xfe\x80abc\xed\xa0\x80\xf4\x90\x80\x80\xc0\xaf" + NOVEL.encode()[:30],
        "chapter-heading-name": "第12章 开始\n[卷一] 标题太短\n真正的标题在这里\n".encode(),
        "markers": (NOVEL + MIDDLE + SYSTEM + TAIL).encode(),
        "empty": b"",
    }


def analysis():
    return {
        "novel": "重生之豪门千金\0".encode() + NOVEL.encode(),
        "system": b"\0" + SYSTEM.encode(),
        "title-only": "前夫后悔了\0今天天气很好".encode(),
        "title-deleted": "离婚\0离婚。".encode(),
        "same-position": "\0他悔婚了。她很羞辱。".encode(),
        "themes": "\0弹幕刷屏，都说系统坏了。系统让我完成剧情。".encode(),
        "markers-in-window": ("\0" + "重" * 30 + TAIL + "离婚" + "好" * 50 + MIDDLE).encode(),
        "invalid-around-keyword": b"\0\xe7\xb3\xbb\xe7\xbb\x9f\xe3\x80" + "系统。".encode() + b"\xe3",
        "no-keyword": "\0今天天气很好".encode(),
        "empty": b"",
    }


def query_path():
    return {
        "plain": b"path=%2Fhome%2Fme%2F%E5%B0%8F%E8%AF%B4",
        "home": b"path=~%2Fnovels&x=1",
        "quoted": b"path=%22%2Ftmp%2Fa%20b%22",
        "dots": b"path=..%2F..%2F.%2Fa%2F%2Fb%2F",
        "bad-escape-then-good": b"path=%zz&path=%2Fok",
        "semicolon": b"path=%2Fa;path=%2Fb&path=%2Fc",
        "plus-and-nul": b"path=a+b%00c",
        "tilde-user": b"path=~other%2Fx",
        "empty": b"",
    }


def json_writer():
    return {
        "html": b"</script><script>alert(1)&amp;</script>",
        "controls": bytes(range(0, 32)) + b"\"\\/\x7f",
        "chinese": "重生之豪门千金\u2028\u2029".encode(),
        "invalid": b"\xff\xc0\xaf\xed\xa0\x80\xe2\x82\xf4\x90\x80\x80\xf0\x9f\x98\x80",
        "empty": b"",
    }


def zip_bytes(entries, compression=zipfile.ZIP_STORED, system=3):
    """entries: (name, data, mode); system: the maker's. For a Unix maker (3) mode is the Unix
    mode, None for a directory; for any other maker it is the raw external attributes."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression) as archive:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name)
            info.create_system = system
            if system != 3:
                info.external_attr = mode
            else:
                info.external_attr = (mode if mode is not None else 0o40755) << 16
                if mode is None:
                    info.external_attr |= 0x10
            info.compress_type = compression
            archive.writestr(info, data)
    return out.getvalue()


def zip_extract():
    package = [("MorvaneLocalPlugin-Linux/", b"", None),
               ("MorvaneLocalPlugin-Linux/morvane-local-plugin", b"\x7fELF", 0o100755),
               ("MorvaneLocalPlugin-Linux/start-linux.sh", b"#!/bin/sh\n", 0o100755)]
    windows = zip_bytes([("a\\b.txt", b"x", 0x01), ("d\\", b"", 0x10)], system=0)
    damaged = bytearray(zip_bytes([("a.txt", b"hello world", 0o100644)]))
    damaged[30 + len("a.txt") + 2] ^= 0x01  # a stored data byte: the CRC no longer matches
    return {
        "package": zip_bytes(package),
        "package-deflate": zip_bytes(package, zipfile.ZIP_DEFLATED),
        "parent-escape": zip_bytes([("../escape.txt", b"x", 0o100644)]),
        "deep-escape": zip_bytes([("a/../../../../../../../../../../x", b"x", 0o100644)]),
        "absolute": zip_bytes([("/tmp/absolute.txt", b"x", 0o100644)]),
        "backslash-escape": zip_bytes([("..\\..\\x.txt", b"x", 0o100644)]),
        "inner-dots": zip_bytes([("a/../b.txt", b"x", 0o100644), ("./c/./d.txt", b"y", 0o100600)]),
        "drive-letter": zip_bytes([("C:/x.txt", b"x", 0o100644), ("c:..\\y", b"y", 0o100644)]),
        "file-then-folder": zip_bytes([("a", b"x", 0o100644), ("a/b", b"y", 0o100644)]),
        "itself": zip_bytes([(".", b"", None), ("a/..", b"x", 0o100644)]),
        "windows-name": windows,
        "bad-crc": bytes(damaged),
        "empty-archive": zip_bytes([]),
    }


def main():
    for target, seeds in [("text_sample", text_sample()), ("analysis", analysis()),
                          ("query_path", query_path()), ("json_writer", json_writer()),
                          ("zip_extract", zip_extract())]:
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, "seed-" + name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
