#!/usr/bin/env bash
# Checks that the documents (README.md, ARCHITECTURE.md, docs/*.md) stay true to the repository;
# prints each broken reference and fails when there is one:
# - a repository path that does not exist. A path is a backquoted span made only of path
#   characters (letters, digits, `_ . + - / *`) whose first part is a top-level entry that git
#   tracks (`src/...`, `tests/...`, `CMakeLists.txt`, ...); a `*` matches as in the shell. Build
#   outputs (`build/`, `build-win/`), the files the scripts and the service make (`site/`,
#   `update.log`), absolute paths, URLs and spans holding a placeholder (`<name>`, `…`) are no
#   repository paths and are not checked;
# - a relative Markdown link ([text](path#anchor)) to a file that does not exist, or to a heading
#   of a Markdown file that it lacks (headings turned into anchors as the usual renderers do);
# - in ARCHITECTURE.md's "Where to find", a row whose identifier (the "identifier" or "read in
#   the code as" column: every name in its backquoted spans) none of the row's files contains
#   as a whole word. The row's files are the repository paths in any of its cells.
# Run with --self-test to see it catch a broken reference of each kind in a small made-up tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exec python3 - "$root" "$@" <<'PYTHON'
import fnmatch
import os
import re
import subprocess
import sys
import tempfile

PATH_SPAN = re.compile(r"^[A-Za-z0-9_.+/*-]+$")
NAME = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
LINK = re.compile(r"\]\(([^()\s]+)\)")
IDENTIFIER_COLUMNS = ("identifier", "read in the code as")


def tracked_top_entries(root):
    try:
        files = subprocess.run(["git", "-C", root, "ls-files"], check=True, capture_output=True,
                               text=True).stdout.split()
    except (OSError, subprocess.CalledProcessError):
        files = []
    entries = {name.split("/")[0] for name in files}
    # A tree outside git (the self-test): what lies at its top.
    return entries or set(os.listdir(root))


def backquoted(text):
    return re.findall(r"`([^`\n]+)`", text)


def prose_lines(text):
    """The lines outside fenced code blocks, with their numbers."""
    fenced = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not fenced:
            yield number, line


def is_repository_path(span, top):
    return bool(PATH_SPAN.match(span)) and span.split("/")[0] in top


def path_exists(root, span):
    path = span.rstrip("/")
    if "*" not in path:
        return os.path.exists(os.path.join(root, path))
    folder, pattern = os.path.split(path)
    full = os.path.join(root, folder)
    return os.path.isdir(full) and any(fnmatch.fnmatch(name, pattern) for name in os.listdir(full))


def anchors_of(path, cache):
    if path not in cache:
        seen = {}
        anchors = set()
        with open(path, encoding="utf-8") as markdown:
            for _, line in prose_lines(markdown.read()):
                heading = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
                if not heading:
                    continue
                slug = re.sub(r"[^\w\- ]", "", heading.group(1).replace("`", "").lower())
                slug = slug.replace(" ", "-")
                count = seen.get(slug, 0)
                seen[slug] = count + 1
                anchors.add(slug if count == 0 else f"{slug}-{count}")
        cache[path] = anchors
    return cache[path]


def check_links(root, document, number, line, anchors, problems):
    for target in LINK.findall(line):
        if re.match(r"^[a-z][a-z0-9+.-]*:", target):
            continue  # a URL
        path, _, anchor = target.partition("#")
        full = os.path.normpath(os.path.join(root, os.path.dirname(document), path)) if path \
            else os.path.join(root, document)
        where = f"{document}:{number}"
        if not os.path.exists(full):
            problems.append(f"{where}: link to a missing file: {target}")
        elif anchor and full.endswith(".md") and anchor not in anchors_of(full, anchors):
            problems.append(f"{where}: link to a missing heading: {target}")


def cells_of(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def check_where_to_find(root, text, top, problems):
    lines = list(prose_lines(text))
    inside = False
    header = None
    file_texts = {}
    for number, line in lines:
        if line.startswith("## "):
            inside = line.strip() == "## Where to find"
            continue
        if not inside or not line.startswith("|"):
            header = None if not line.startswith("|") else header
            continue
        cells = cells_of(line)
        if header is None:
            header = [cell.lower() for cell in cells]
            continue
        if all(set(cell) <= set("-: ") for cell in cells):
            continue
        columns = [k for k, name in enumerate(header) if name in IDENTIFIER_COLUMNS]
        if not columns:
            continue
        files = [span.rstrip("/") for cell in cells for span in backquoted(cell)
                 if is_repository_path(span, top) and "*" not in span]
        files = [f for f in files if os.path.isfile(os.path.join(root, f))]
        if not files:
            continue
        texts = []
        for name in files:
            if name not in file_texts:
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as source:
                    file_texts[name] = source.read()
            texts.append(file_texts[name])
        for k in columns:
            if k >= len(cells):
                continue
            for span in backquoted(cells[k]):
                if is_repository_path(span, top):
                    continue
                for name in NAME.findall(span):
                    word = re.compile(rf"(?<![A-Za-z0-9_]){re.escape(name)}(?![A-Za-z0-9_])")
                    if not any(word.search(t) for t in texts):
                        problems.append(f"ARCHITECTURE.md:{number}: `{name}` is in none of "
                                        f"{', '.join(files)}")


def check(root):
    top = tracked_top_entries(root)
    documents = [d for d in ("README.md", "ARCHITECTURE.md") if os.path.exists(os.path.join(root, d))]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        documents += sorted("docs/" + name for name in os.listdir(docs) if name.endswith(".md"))
    problems = []
    anchors = {}
    for document in documents:
        with open(os.path.join(root, document), encoding="utf-8") as markdown:
            text = markdown.read()
        for number, line in prose_lines(text):
            for span in backquoted(line):
                if is_repository_path(span, top) and not path_exists(root, span):
                    problems.append(f"{document}:{number}: no such repository path: {span}")
            check_links(root, document, number, line, anchors, problems)
        if document == "ARCHITECTURE.md":
            check_where_to_find(root, text, top, problems)
    return problems


def self_test():
    def tree(folder, readme, architecture):
        os.makedirs(os.path.join(folder, "src", "core"))
        with open(os.path.join(folder, "src", "core", "limits.h"), "w", encoding="utf-8") as f:
            f.write("inline constexpr int rowLimit = 5000;\n")
        for name, text in (("README.md", readme), ("ARCHITECTURE.md", architecture)):
            with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                f.write(text)

    good_readme = ("# Title\n\n## Limits\n\nSee `src/core/limits.h`, `src/core/*.h`, `build/x.o`, "
                   "`update.log`, `site/downloads/a.zip`, [the limits](#limits), "
                   "[out](https://example.com/x).\n")
    good_architecture = ("# A\n\n## Where to find\n\n| limit | file | identifier |\n|---|---|---|\n"
                         "| [rows](README.md#limits) | `src/core/limits.h` | `rowLimit` |\n")
    cases = [
        ("a sound tree", good_readme, good_architecture, 0),
        ("a missing file", good_readme.replace("limits.h`", "limit.h`", 1), good_architecture, 1),
        ("a missing heading", good_readme.replace("(#limits)", "(#limit)"), good_architecture, 1),
        ("a missing identifier", good_readme, good_architecture.replace("`rowLimit`", "`rowCap`"),
         1),
        ("a link to a missing file", good_readme,
         good_architecture.replace("README.md#", "READ.md#"), 1),
    ]
    failed = False
    for name, readme, architecture, expected in cases:
        with tempfile.TemporaryDirectory(prefix="check-docs-") as folder:
            tree(folder, readme, architecture)
            problems = check(folder)
        if len(problems) != expected:
            print(f"self-test, {name}: expected {expected} problem(s), got {problems}")
            failed = True
    print("check-docs self-test: " + ("FAILED" if failed else "passed"))
    return 1 if failed else 0


def main():
    root = sys.argv[1]
    if sys.argv[2:] == ["--self-test"]:
        return self_test()
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-docs: {len(problems)} broken reference(s)")
        return 1
    return 0


sys.exit(main())
PYTHON
