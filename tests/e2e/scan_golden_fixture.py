"""A varied novel library, built byte for byte the same from a seed, for the recorded-answer test.

It holds what a scan has to get right and what a faster scan could get wrong: every encoding the
reader decides between (UTF-8 with and without its byte-order mark, GB18030 with and without its
mark, UTF-16, random bytes), files read whole and files sampled in three pieces (characters cut at
every piece boundary, a UTF-8 error that only the middle or tail piece holds, samples so full of
whitespace that the markers reach the analysed text), keywords around the 8000 and 20000
code-point cuts, short file names whose titles come from the first lines, links, a named pipe and
files that cannot be read. fixture_digest() fingerprints the result, so that a change of the
fixture is told apart from a change of the answers.
"""

import hashlib
import os
import random

SEED = "morvane-scan-golden-1"

# Every distinct keyword of the analysis tables, so that the prose scores genres and events.
KEYWORDS = sorted(set("""
案 凶 尸 诡 谜 匿名 直播 失踪 真相 调查 警 线索 皇 宫 王爷 王妃 太子 将军 丞相 入宫 替嫁 权谋 江湖 修仙
穿越 书穿 系统 剧情 虐文 弹幕 宿主 女主 男主 AI ai 人工智能 计算机 芯片 算法 未来 机甲 生物 宝宝 萌宝 崽
奶团 二胎 怀孕 孕 儿子 女儿 离婚 总裁 豪门 公司 继承 合同 前夫 妻 赘婿 董事 投资 职场 疗愈血 主播 coser
游戏 初恋 暗恋 婚姻 误会 重逢 遗憾 复合 分手 信 承诺 婆婆 废物 打脸 逆袭 重生 觉醒 复仇 翻身 归来 崛起
生物计算机 皇帝 皇后 皇宫 公主 做皇帝 爱意阑珊 不见君 侯爷 生子 龙凤胎 妻子 老婆 悔婚 婚礼 老板 校园 同学
校霸 霸凌 反击 穿书 被害 疯了 杀疯 开播 虚拟面板 不按照 偏不要 剧情提示 完成剧情 违规 电击惩罚 女尊 大将军
凤国 心黑手狠 拿命偿还 扯住我长发 一巴掌 剪刀 剪成 婚礼当天 未婚妻 不能跟你结 女总裁 九十九朵玫瑰 无人机
向我求婚 领证当天 意外听到 办公室门 谈话 这才知道 原来 血液净化 疗愈能力 移动血库 取血 换血 全身换血 补血
药引 续命 奶奶 瘫痪 离世 心脏病 老太婆 离婚书 净身出户 退婚 羞辱 看不起 代嫁 嫁入 隐藏身份 真实身份 马甲
继承人 董事长 千金 少爷 身份曝光 真千金 继承权 恢复身份 揭晓身份 旧案 命案 悬案 重启调查 匿名信 匿名电话
第七封 探村 无人村 探险直播 不信 陷害 冤枉 背叛 出卖 反目 卧底 追悔 后悔 求复合 火葬场 报仇 反转 凶手
幕后黑手 收购 上市 翻盘 夺回 独立 离开 拒绝复合 重新开始
""".split()))

# The 3755 characters of GB2312 level 1: ordinary Chinese that both encodings hold.
COMMON = "".join(bytes([row, cell]).decode("gb2312")
                 for row in range(0xB0, 0xD8) for cell in range(0xA1, 0xFF)
                 if not (row == 0xD7 and cell > 0xF9))
SINGLE_CHAR_KEYWORDS = set(k for k in KEYWORDS if len(k) == 1)
FILLER = "".join(c for c in COMMON if c not in SINGLE_CHAR_KEYWORDS)

TERMINATORS = ["。", "！", "？", "；", "…", "，", "。", "。"]
# Text that the snippet, chain and title cleaning look at: quotes, brackets, pronouns, labels,
# markers and their look-alikes, characters the JSON writer escapes, characters beyond the BMP.
ODDITIES = ["“", "”", "‘", "’", "\"", "'", "【", "】", "[", "]", "（", "）", "(", ")", "：", ":",
            "、", "我", "他们", "于是", "看到这里", "这才", "书名：", "标题:", "第十二章 ", "第3回：",
            "[__MIDDLE_SAMPLE__]", "[__X_SAMPLE__]", "<b>", "&amp;", "\u2028", "\u00a0", "\u3000",
            "😀", "𠀋", "Ai", "AI", "ai", "coser", "１２", "\x0b", "\x01", "\x00", "\u0085"]
SPACES = [" ", "  ", "\t", "\r\n", "\n", "\n\n", "\f", " \r\n\t ", "\u3000\u3000"]

# File names whose titles exercise the cleaning of names and the search of first lines.
SHORT_NAMES = ["001", "2024", "12 风起", "(完结)001_某书", "【完结】某书", "2024-05 新书 [精校版]",
               "某书(上", "某书((上))", "０１某书", "\u3000_某书", "某书", "", "_", "#离婚",
               "第一章", "007《某书》(完结)", "  书  ", "霸凌", "老板", "离婚", "a", "[完]"]


def sentence(rng, keyword_rate, oddity_rate):
    parts = []
    for _ in range(rng.randrange(2, 14)):
        roll = rng.random()
        if roll < keyword_rate:
            parts.append(rng.choice(KEYWORDS))
        elif roll < keyword_rate + oddity_rate:
            parts.append(rng.choice(ODDITIES))
        else:
            parts.append("".join(rng.choices(FILLER, k=rng.randrange(1, 6))))
    return "".join(parts) + rng.choice(TERMINATORS)


def paragraph(rng, keyword_rate, oddity_rate, space_rate):
    out = []
    if rng.random() < 0.08:
        out.append("第%s章 %s\n" % (rng.choice(["一", "十二", "三百零一", "7", "1024", "廿"]),
                                     "".join(rng.choices(FILLER, k=rng.randrange(2, 8)))))
    out.append(rng.choice(["\u3000\u3000", "    ", "\t", "", ""]))
    for _ in range(rng.randrange(1, 7)):
        out.append(sentence(rng, keyword_rate, oddity_rate))
        if rng.random() < space_rate:
            out.append(rng.choice(SPACES) * rng.randrange(1, 40))
    out.append(rng.choice(["\n", "\r\n", "\n\n", "\r\n\r\n"]))
    return "".join(out)


def prose(rng, size_bytes, style):
    """About size_bytes of UTF-8 text in one of the styles; whole paragraphs from a pool."""
    keyword_rate, oddity_rate, space_rate = {
        "plain": (0.04, 0.02, 0.05),
        "dense": (0.35, 0.05, 0.05),
        "bare": (0.0, 0.01, 0.05),
        "odd": (0.05, 0.25, 0.2),
        "airy": (0.05, 0.02, 1.0),
    }[style]
    pool = [paragraph(rng, keyword_rate, oddity_rate, space_rate) for _ in range(120)]
    if style == "airy":  # mostly whitespace: collapsing shrinks the head below 80000 code points
        pool = [p + " " * rng.randrange(200, 2000) + "\n" * rng.randrange(1, 50) for p in pool]
    out, total = [], 0
    while total < size_bytes:
        piece = rng.choice(pool)
        out.append(piece)
        total += len(piece.encode("utf-8"))
    return "".join(out)


def encode(rng, text, encoding, size):
    """The file's bytes: text in the encoding, cut or padded with line feeds to size bytes."""
    if encoding == "utf8":
        data = text.encode("utf-8")
    elif encoding == "utf8-bom":
        data = b"\xef\xbb\xbf" + text.encode("utf-8")
    elif encoding == "gb18030":
        data = text.encode("gb18030")
    elif encoding == "gb18030-bom":
        data = b"\x84\x31\x95\x33" + text.encode("gb18030")
    elif encoding == "utf16":
        data = text.encode("utf-16")
    else:  # random bytes
        data = bytes(rng.getrandbits(8) for _ in range(min(size, 4096)))
        data = data * (size // max(len(data), 1) + 1)
    if len(data) < size:
        data += b"\n" * (size - len(data))
    data = data[:size]
    if encoding.startswith("utf8") and rng.random() < 0.9:
        data = mend_utf8_end(data)
    return data


def mend_utf8_end(data):
    """The bytes with a UTF-8 character that the cut split at the end replaced by line feeds, so
    that most UTF-8 files stay valid; the rest keep their cut character and are read as GB18030."""
    for back in range(1, min(4, len(data)) + 1):
        byte = data[-back]
        if byte < 0x80:
            return data
        if byte >= 0xC0:
            needed = 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
            return data[:-back] + b"\n" * back if needed > back else data
    return data


def with_bytes_at(data, position, inserted):
    return data[:position] + inserted + data[position + len(inserted):]


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def random_name(rng, index):
    roll = rng.random()
    if roll < 0.25:
        name = rng.choice(SHORT_NAMES)
    elif roll < 0.5:
        name = "%03d_%s" % (index, "".join(rng.choices(FILLER, k=rng.randrange(2, 9))))
    elif roll < 0.7:
        name = rng.choice(KEYWORDS) + "".join(rng.choices(FILLER, k=rng.randrange(1, 5)))
    elif roll < 0.85:
        name = "".join(rng.choices(FILLER + "()（）[]_- 12", k=rng.randrange(1, 50)))
    else:
        name = "%d" % index
    return name.replace("/", "_")


def build_random_files(root):
    rng = random.Random(SEED)
    encodings = ["utf8"] * 8 + ["utf8-bom"] * 2 + ["gb18030"] * 5 + ["gb18030-bom", "utf16", "bytes"]
    styles = ["plain"] * 5 + ["dense", "dense", "bare", "odd", "odd", "airy"]
    for index in range(170):
        file_rng = random.Random("%s:%d" % (SEED, index))
        roll = file_rng.random()
        if roll < 0.35:
            size = file_rng.randrange(0, 3000)
        elif roll < 0.75:
            size = file_rng.randrange(3000, 200000)
        elif roll < 0.8:
            size = 700000 + file_rng.randrange(-3, 4)
        else:
            size = file_rng.randrange(700001, 1200000)
        encoding = file_rng.choice(encodings)
        style = file_rng.choice(styles)
        text = prose(file_rng, size + 64, style)
        data = encode(file_rng, text, encoding, size)
        folder = "random/%s/%s" % (rng.choice(["a", "b", "c", "深/层/目录"]), encoding)
        name = random_name(file_rng, index)
        extension = rng.choice([".txt"] * 6 + [".TXT", ".Txt"])
        path = os.path.join(root, folder, "%03d-%s%s" % (index, name, extension)
                            if rng.random() < 0.5 else "%s%s" % (name, extension))
        while os.path.exists(path):
            path = path[:-len(extension)] + "+" + extension
        write(path, data)


def build_sampled_files(root):
    """Files over the whole-file limit, and files just under it, with the error or the
    whitespace placed where the pieces of the sample begin and end."""
    rng = random.Random(SEED + ":sampled")
    plain = prose(rng, 3200000, "plain")
    airy = prose(rng, 3200000, "airy")
    utf8, gb = plain.encode("utf-8"), plain.encode("gb18030")
    folder = os.path.join(root, "sampled")

    def head_of(data, size):
        return data[:size] if len(data) >= size else (data * (size // len(data) + 1))[:size]

    # Sizes that put the piece boundaries at every offset inside a three- or two-byte character.
    for size in (700001, 700002, 700003, 700004, 900001, 900002, 2345678):
        write(os.path.join(folder, "utf8", "%d.txt" % size), head_of(utf8, size))
        write(os.path.join(folder, "gb18030", "%d.txt" % size), head_of(gb, size))
    for size in (699999, 700000):
        write(os.path.join(folder, "whole", "utf8-%d.txt" % size), head_of(utf8, size))
        write(os.path.join(folder, "whole", "gb18030-%d.txt" % size), head_of(gb, size))

    # One byte that is not UTF-8, in the part the analysis reads, beyond it, in each piece, between
    # the pieces, in the 40 bytes the cut drops, and in a file read whole.
    size = 1000000
    base = head_of(utf8, size)
    places = {"head-start": 1000, "head-late": 300000, "middle": size // 2,
              "tail": size - 1000, "between": 700000, "last-40": size - 20}
    for place, position in places.items():
        write(os.path.join(folder, "bad-byte", place + ".txt"), with_bytes_at(base, position, b"\xff"))
    write(os.path.join(folder, "bad-byte", "whole-late.txt"),
          with_bytes_at(head_of(utf8, 650000), 600000, b"\xc3("))

    # Marks on sampled files.
    write(os.path.join(folder, "marks", "utf8-bom.txt"), b"\xef\xbb\xbf" + head_of(utf8, 999999))
    write(os.path.join(folder, "marks", "gb18030-bom.txt"), b"\x84\x31\x95\x33" + head_of(gb, 999999))
    write(os.path.join(folder, "marks", "bom-then-gb.txt"), b"\xef\xbb\xbf" + head_of(gb, 999999))

    # Whitespace enough that the middle and tail pieces and their markers reach the analysed text.
    for encoding, data in (("utf8", airy.encode("utf-8")), ("gb18030", airy.encode("gb18030"))):
        for size in (700001, 1999999):
            write(os.path.join(folder, "airy", "%s-%d.txt" % (encoding, size)), head_of(data, size))


def build_cut_files(root):
    """Keywords just inside and just outside the 8000 and 20000 code-point cuts of the genre stages,
    with a whitespace run on the edge that collapsing shortens."""
    rng = random.Random(SEED + ":cuts")
    folder = os.path.join(root, "cuts")
    filler = "".join(rng.choices(FILLER, k=30000))
    for cut in (8000, 20000):
        for shift in (-3, -2, -1, 0, 1):
            text = filler[:cut + shift] + "皇帝皇后" + filler[:500]
            write(os.path.join(folder, "按%d位%+d的书.txt" % (cut, shift)), text.encode("utf-8"))
            spaced = filler[:cut + shift - 10] + "   \n\t " + filler[:10] + "做皇帝" + filler[:50]
            write(os.path.join(folder, "空白%d位%+d的书.txt" % (cut, shift)), spaced.encode("gb18030"))


def build_title_files(root):
    """Short names whose titles come from the first lines of the sample, or fall back to the name."""
    folder = os.path.join(root, "titles")
    first_lines = {
        "001.txt": "第一章 开始\n他来了。\n",
        "2024.txt": "",
        "12 风起.txt": "书名 ： 风起长安\n正文",
        "13 风起.txt": "书名：风起\n第一章 开始\n",
        "14.txt": "\r\n\r\n##第3章 开始\n第一百零一章 再见\n",
        "15.txt": "\u3000\u3000他推开门。\n",
        "16.txt": "一二三\n一二三四\n",
        "17.txt": "一" * 41 + "\n" + "二" * 40 + "\n",
        "18.txt": "\n" * 1990 + "标题:最后一行的书名\n",
        "19.txt": "\n" * 1997 + "标题:被截断的书名\n",
        ".txt": "短\n",
        "20.txt": "小说名：离婚以后的我们\n他说：离婚。",
        "21.txt": "\xa0\xa0\xa0\xa0\n",
    }
    for name, text in first_lines.items():
        write(os.path.join(folder, name), text.encode("utf-8"))
    write(os.path.join(folder, "22.txt"), "标题：国标码的书名\n".encode("gb18030"))
    write(os.path.join(folder, "前夫后悔了.txt"), "今天天气很好".encode("utf-8"))
    write(os.path.join(folder, "离婚.txt"), "离婚。".encode("utf-8"))
    write(os.path.join(folder, "重生之豪门千金.txt"), (
        "第一章 重生\n我重生了。她说：“离婚吧！”前夫看不起我，我只能净身出户。"
        "三年后，我成了集团的继承人；奶奶却突然离世了。原来这一切都是他的阴谋！\n").encode("utf-8"))
    write(os.path.join(folder, b"\xff\xfe\xb0\xa1.txt".decode("utf-8", "surrogateescape")),
          "他来了。".encode("utf-8"))


def build_odd_entries(root):
    """Entries that are not plain readable files, and names the walk must or must not collect."""
    folder = os.path.join(root, "odd")
    write(os.path.join(folder, "empty.txt"), b"")
    write(os.path.join(folder, "mark-only.txt"), b"\xef\xbb\xbf")
    write(os.path.join(folder, "gb-mark-only.txt"), b"\x84\x31\x95\x33")
    write(os.path.join(folder, "cut-mark.txt"), b"\xef\xbb")
    write(os.path.join(folder, "not-a-novel.md"), "离婚".encode("utf-8"))
    write(os.path.join(folder, "novel.txt.bak"), "离婚".encode("utf-8"))
    write(os.path.join(folder, "folder.txt", "inner.txt"), "总裁".encode("utf-8"))
    os.mkfifo(os.path.join(folder, "pipe.txt"))
    os.symlink(os.path.join(root, "titles", "重生之豪门千金.txt"), os.path.join(folder, "link.txt"))
    os.symlink(os.path.join(root, "titles"), os.path.join(folder, "linked-folder"))
    os.symlink(os.path.join(folder, "gone.txt"), os.path.join(folder, "dangling.txt"))
    os.symlink("loop.txt", os.path.join(folder, "loop.txt"))
    os.symlink(os.path.join(root, "titles"), os.path.join(folder, "folder-link.txt"))


def build_fixture(root):
    """Writes the library under root, an existing empty folder."""
    build_random_files(root)
    build_sampled_files(root)
    build_cut_files(root)
    build_title_files(root)
    build_odd_entries(root)


def fixture_digest(root):
    """SHA-256 over every entry under root: its relative path, its kind, and its bytes or target."""
    digest = hashlib.sha256()
    entries = []
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            entries.append(os.path.join(folder, name))
    for path in sorted(os.fsencode(p) for p in entries):
        digest.update(os.path.relpath(path, os.fsencode(root)) + b"\0")
        if os.path.islink(path):
            digest.update(b"link " + os.fsencode(os.readlink(path)).replace(os.fsencode(root), b"<root>"))
        elif os.path.isdir(path):
            digest.update(b"folder")
        elif os.path.isfile(path):
            with open(path, "rb") as data:
                digest.update(b"file " + hashlib.sha256(data.read()).digest())
        else:
            digest.update(b"other")
        digest.update(b"\0")
    return digest.hexdigest()
