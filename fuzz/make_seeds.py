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


def package_signature():
    def signed(flags, position=0, change=0, added=b"", package=b"PK\x05\x06" + b"\0" * 18):
        return bytes([flags | 1, position & 0xFF, position >> 8, change, len(added)]) + added + package

    def raw(text, package=b"package"):
        return bytes([0, len(text) & 0xFF, len(text) >> 8]) + text + package

    minisig = (b"untrusted comment: signature from minisign secret key\n"
               b"RUQAAAAAAAAAAP" + b"A" * 86 + b"\n"
               b"trusted comment: timestamp:1767225600\tfile:package.zip\tversion:2.0.0\n"
               + b"A" * 86 + b"==\n")
    return {
        "hashed": signed(0b0010),
        "legacy-crlf": signed(0b1100),
        "hashed-changed-signature": signed(0b1010, position=70, change=0x01),
        "legacy-changed-package": signed(0b1000, position=400, change=0x80),
        "changed-untrusted-comment": signed(0b0010, position=25, change=0x20),
        "comment-without-version": signed(0b0010, added=b" version:3.0.0"),
        "comment-extra-fields": signed(0b0110, added=b"\thashed\tnote:x"),
        "empty-package": signed(0b1010, package=b""),
        "raw-minisig": raw(minisig),
        "raw-three-lines": raw(b"untrusted comment: x\nRUQ=\ntrusted comment: x\n"),
        "empty": b"",
    }


def request():
    # The first byte: bit 0 lists allowed origins, bits 1-3 the read size (7: all at once).
    get = b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:8766\r\n\r\n"
    return {
        "health": b"\x0e" + get,
        "health-byte-by-byte": b"\x00" + get,
        "pipelined": b"\x0e" + get + b"HEAD /api/health HTTP/1.1\r\nHost: localhost:8766\r\n\r\n",
        "scan": b"\x0e" + b"GET /api/scan?path=~ HTTP/1.1\r\nHost: 127.0.0.1:8766\r\n\r\n",
        "scan-root": b"\x0e" + b"GET /api/scan?path=%2F HTTP/1.1\r\nHost: 127.0.0.1:8766\r\n\r\n",
        "scan-missing": b"\x0c" + b"GET /api/scan?path=%2Fno%2Fsuch HTTP/1.1\r\nHost: [::1]:8766\r\n"
                        b"Connection: close\r\n\r\n",
        "update": b"\x0e" + b"GET /api/update?base=http%3A%2F%2F127.0.0.1%3A1&version=9.9.9 HTTP/1.1\r\n"
                  b"Host: 127.0.0.1:8766\r\nSec-Fetch-Mode: cors\r\n\r\n",
        "update-untrusted": b"\x0e" + b"GET /api/update?base=https%3A%2F%2Fevil.example HTTP/1.1\r\n"
                            b"Host: 127.0.0.1:8766\r\n\r\n",
        "update-from-image": b"\x0e" + b"GET /api/update HTTP/1.1\r\nHost: 127.0.0.1:8766\r\n"
                             b"Sec-Fetch-Mode: no-cors\r\n\r\n",
        "preflight": b"\x0f" + b"OPTIONS /api/scan HTTP/1.1\r\nHost: 127.0.0.1:8766\r\n"
                     b"Origin: https://hub.example\r\nAccess-Control-Request-Method: GET\r\n\r\n",
        "options-star": b"\x0e" + b"OPTIONS * HTTP/1.1\r\nHost: 127.0.0.1:8766\r\n\r\n",
        "rebound-host": b"\x0e" + b"GET /api/health HTTP/1.1\r\nHost: evil.example:8766\r\n\r\n",
        "foreign-origin": b"\x0f" + b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:8766\r\n"
                          b"Origin: https://evil.example\r\n\r\n",
        "absolute-target": b"\x0e" + b"GET http://evil.example:8766/api/health HTTP/1.1\r\n"
                           b"Host: 127.0.0.1:8766\r\n\r\n",
        "redirect": b"\x0e" + b"GET //api/./health?x=%22%3C HTTP/1.1\r\nHost: 127.0.0.1:8766\r\n\r\n",
        "post": b"\x0e" + b"POST /api/scan HTTP/1.1\r\nHost: 127.0.0.1:8766\r\nContent-Length: 5\r\n\r\nhello"
                + get,
        "chunked": b"\x0a" + b"GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:8766\r\n"
                   b"Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" + get,
        "two-hosts": b"\x0e" + b"GET / HTTP/1.1\r\nHost: 127.0.0.1:8766\r\nHost: evil.example\r\n\r\n",
        "http10-no-host": b"\x0e" + b"GET /nothing HTTP/1.0\r\n\r\n",
        "empty": b"",
    }


def settings():
    return {
        "origins": b"https://hub.example,http://127.0.0.1:3000",
        "star": b" * ",
        "origin-trailing-slash": b"https://hub.example/",
        "origin-default-port": b"https://hub.example:443",
        "ipv6": b"http://[::1]:9000",
        "commas": b" , ,",
        "base-with-path": b"https://updates.example.com/plugin/",
        "base-with-user": b"https://user:pw@updates.example.com:8443/a%20b?q=1#f",
        "base-bare-host": b"updates.example.com",
        "base-upper-case": b"HTTPS://Updates.Example.COM",
        "blank": "\u3000\t".encode(),
        "empty": b"",
    }


def windows_command_line():
    return {
        "plain": b"C:\\Program Files\\Morvane\\morvane.exe\x008766",
        "spaces-and-quotes": b"C:\\a b\\p.exe\x00say \"hi\"\x00a\\\\\"b\x00tab\there",
        "trailing-backslashes": b"p.exe\x00C:\\some folder\\\x00\\\\server\\share\\\\",
        "empty-words": b"\x00\x00\"\"",
        "only-quote": b"\"",
        "empty": b"",
    }


def windows_path_clean():
    return {
        "drive": b"C:\\Users\\me\\..\\you\\.\\novels\\",
        "relative-dots": b"..\\..\\a/./b//c",
        "unc": b"\\\\server\\share\\..\\x",
        "unc-short": b"\\\\server",
        "bare-drive": b"C:",
        "drive-relative": b"c:..\\a",
        "root-dots": b"\\..\\a",
        "dot": b".",
        "empty": b"",
    }


def main():
    for target, seeds in [("text_sample", text_sample()), ("analysis", analysis()),
                          ("query_path", query_path()), ("json_writer", json_writer()),
                          ("zip_extract", zip_extract()), ("package_signature", package_signature()),
                          ("request", request()), ("settings", settings()),
                          ("windows_command_line", windows_command_line()),
                          ("windows_path_clean", windows_path_clean())]:
        folder = os.path.join(HERE, "corpus", target)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(folder, "seed-" + name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
