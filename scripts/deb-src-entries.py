#!/usr/bin/env python3
"""Writes deb-src entries (deb822 form) for this machine's own Debian release to the file named
by the first argument, derived from the apt sources in /etc/apt. Nothing under /etc/apt is
changed: the caller points apt at the written file with a private lists folder.
"""
import glob, re, sys

def codename():
    with open("/etc/os-release", encoding="utf-8") as f:
        for line in f:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    return ""

release = codename()
def ours(suite):
    return suite == release or suite.startswith(release + "-")

stanzas = []
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for block in re.split(r"\n\s*\n", text):
        fields, last = {}, None
        for line in block.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and last:
                fields[last] += "\n" + line
                continue
            name, _, value = line.partition(":")
            last = name.strip().lower()
            fields[last] = value.strip()
        if "deb" not in fields.get("types", "").split() or fields.get("enabled", "yes") == "no":
            continue
        suites = [s for s in fields.get("suites", "").split() if ours(s)]
        if suites and fields.get("uris"):
            stanzas.append((fields["uris"], suites, fields.get("components", "main"),
                            fields.get("signed-by", "")))

one_line = ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list"))
for path in one_line:
    try:
        lines = open(path, encoding="utf-8").read().splitlines()
    except OSError:
        continue
    for line in lines:
        line = line.split("#", 1)[0].strip()
        m = re.match(r"^deb\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s+(.*)$", line)
        if not m or not ours(m.group(3)):
            continue
        signed = ""
        for option in (m.group(1) or "").split():
            if option.startswith("signed-by="):
                signed = option.split("=", 1)[1]
        stanzas.append((m.group(2), [m.group(3)], m.group(4), signed))

if not stanzas:
    sys.exit("no apt source for release '%s' found" % release)
with open(sys.argv[1], "w", encoding="utf-8") as out:
    for uris, suites, components, signed in stanzas:
        out.write("Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n" % (uris, " ".join(suites), components))
        if signed:
            out.write("Signed-By: %s\n" % signed)
        out.write("\n")
