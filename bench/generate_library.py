#!/usr/bin/env python3
"""Writes a realistic novel library for the scan benchmark, the same bytes for the same seed.

    bench/generate_library.py /var/tmp/morvane-bench-library [--files 2000] [--seed 1]

With --small, every file is 2 KB to 60 KB (short stories, single chapters): the per-file cost of
opening and closing, not the bytes, then dominates a scan.

What it is like: folders nested one to three deep (author, series, volume); sizes mostly 200 KB to
3 MB, spread evenly on a log scale, with one file in twelve from 3 MB to 15 MB; about 30 % GB18030,
the rest UTF-8, one UTF-8 file in eight with a byte-order mark, one file in six with Windows line
ends. The prose is chapters of indented paragraphs of sentences, with dialogue in quotes, made of
frequent and ordinary Chinese characters; about one word in twenty-five is a keyword of the
analysis tables (read from src/analysis/keyword_tables.cpp), the keywords of one genre favoured
per book, as a novel keeps to its subject.

The library goes outside the repository: it is large (about 3 GB for 2000 files) and generated.
"""

import argparse
import math
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.join(HERE, "..", "src", "analysis", "keyword_tables.cpp")

# Frequent characters of modern prose, which make up most of a novel's text.
FREQUENT = (
    "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而过"
    "天去能对小多然于心学么之都好看起发当没成只如事把还用第样道想作种开美总从无情己面最女但现前些"
    "所同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活"
    "正感见明问力理尔点文几定本公特做外孩相西果走将月十实向声车全信重三机工物气每并别真打太新比才"
    "便夫再书部水像眼等体却加电主界门利海受听表德少克代员许先口由死安写性马光白或住难望教命花结乐"
    "色更拉东神记处让母父应直字场平报友关放至张认接告入笑内英军候民岁往何度山觉路带万男边风解叫任"
    "金快原吃妈变通师立象数四失满战远格士音轻目条呢")
# The 3755 characters of GB2312 level 1, for the rest.
ORDINARY = "".join(bytes([row, cell]).decode("gb2312")
                   for row in range(0xB0, 0xD8) for cell in range(0xA1, 0xFF)
                   if not (row == 0xD7 and cell > 0xF9))
SENTENCE_ENDS = ["。"] * 10 + ["！", "？", "……", "；"]


def table_keywords():
    """The keyword rows of the three tables, as lists of words, in the source's order."""
    with open(TABLES, encoding="utf-8") as source:
        text = source.read()
    rows = []
    for row in re.findall(r'\{"[^"]+",\s*\{([^}]*)\}\}', text):
        rows.append(re.findall(r'"([^"]+)"', row))
    if len(rows) != 8 + 12 + 26:
        sys.exit("cannot read the keyword tables from " + TABLES)
    return rows


class Prose:
    """Sentences and paragraphs for one book."""

    def __init__(self, rng, keyword_rows):
        self.rng = rng
        favoured = rng.sample(keyword_rows, 3)
        self.keywords = [k for row in keyword_rows for k in row] + [k for row in favoured for k in row] * 4
        self.characters = FREQUENT * 12 + ORDINARY

    def word(self):
        rng = self.rng
        if rng.random() < 0.04:
            return rng.choice(self.keywords)
        return "".join(rng.choices(self.characters, k=rng.choice((1, 1, 2, 2, 2, 3, 4))))

    def sentence(self):
        rng = self.rng
        words = "".join(self.word() for _ in range(rng.randrange(3, 16)))
        if rng.random() < 0.25:
            return "“" + words + rng.choice(SENTENCE_ENDS) + "”"
        if rng.random() < 0.3:
            words += "，" + "".join(self.word() for _ in range(rng.randrange(2, 8)))
        return words + rng.choice(SENTENCE_ENDS)

    def paragraph(self, line_end):
        return "\u3000\u3000" + "".join(self.sentence() for _ in range(self.rng.randrange(1, 7))) + line_end

    def chapter_title(self, number, line_end):
        return "第%d章 %s%s" % (number, "".join(self.word() for _ in range(self.rng.randrange(2, 5))), line_end)


def book_text(rng, keyword_rows, size, line_end, bytes_per_character):
    """About size bytes (as UTF-8) of a novel: a title line, then chapters of paragraphs. Whole
    paragraphs come from a pool of a few hundred, so that a 15 MB book is quick to write."""
    prose = Prose(rng, keyword_rows)
    pool = [prose.paragraph(line_end) for _ in range(300)]
    parts = ["书名：" + "".join(prose.word() for _ in range(3)) + line_end + line_end]
    total, chapter = 0, 1
    while total < size:
        if rng.random() < 0.03:
            parts.append(line_end + prose.chapter_title(chapter, line_end) + line_end)
            chapter += 1
        paragraph = rng.choice(pool)
        parts.append(paragraph)
        total += len(paragraph) * bytes_per_character
    return "".join(parts)


def book_size(rng, small):
    if small:  # short stories and single chapters: what a folder of many small files holds
        return int(math.exp(rng.uniform(math.log(2e3), math.log(6e4))))
    if rng.random() < 1 / 12:
        return int(math.exp(rng.uniform(math.log(3e6), math.log(15e6))))
    return int(math.exp(rng.uniform(math.log(2e5), math.log(3e6))))


def book_path(rng, index):
    author = "作者%02d" % rng.randrange(40)
    depth = rng.choice((1, 2, 2, 3))
    folders = [author, "系列%d" % rng.randrange(6), "卷%d" % rng.randrange(3)][:depth]
    title = "".join(rng.choices(FREQUENT + ORDINARY, k=rng.randrange(2, 9)))
    name = rng.choice(["%s.txt", "%04d_%s.txt" % (index, "%s"), "《%s》.txt", "%s(完结).txt", "%s.TXT"])
    return os.path.join(*folders, name % title)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("folder", help="where to write the library (created; must be empty or absent)")
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--small", action="store_true", help="files of 2 KB to 60 KB instead of novels")
    args = parser.parse_args()
    if os.path.exists(args.folder) and os.listdir(args.folder):
        sys.exit(args.folder + " is not empty")

    keyword_rows = table_keywords()
    total = 0
    for index in range(args.files):
        rng = random.Random("%d:%d" % (args.seed, index))
        size = book_size(rng, args.small)
        gb18030 = rng.random() < 0.3
        line_end = "\r\n" if rng.random() < 1 / 6 else "\n"
        text = book_text(rng, keyword_rows, size, line_end, 2 if gb18030 else 3)
        data = text.encode("gb18030" if gb18030 else "utf-8")
        if not gb18030 and rng.random() < 1 / 8:
            data = b"\xef\xbb\xbf" + data
        path = os.path.join(args.folder, book_path(rng, index))
        while os.path.exists(path):
            root, extension = os.path.splitext(path)
            path = root + "_" + extension
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        total += len(data)
        if (index + 1) % 100 == 0:
            print("%d files, %.2f GB" % (index + 1, total / 1e9), file=sys.stderr)
    print("%d files, %d bytes in %s" % (args.files, total, args.folder))


if __name__ == "__main__":
    main()
