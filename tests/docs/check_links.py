#!/usr/bin/env python3
"""Checks the relative links of Markdown documents: each names a file that
exists and, after "#", a heading of that file (as GitHub makes anchors:
lower case, punctuation dropped, blanks turned into hyphens). Links to other
sites are not followed. Prints one line per broken link; exits 1 if any.
Usage: check_links.py <document>...
"""
import os
import re
import sys

LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6} (.*)$")
FENCE = re.compile(r"^```")


def lines_outside_code(path):
    with open(path, encoding="utf-8") as document:
        fenced = False
        for line in document:
            if FENCE.match(line):
                fenced = not fenced
            elif not fenced and not line.startswith("    "):
                yield line.rstrip("\n")


def anchors(path):
    found = set()
    for line in lines_outside_code(path):
        match = HEADING.match(line)
        if match:
            text = re.sub(r"[^\w\- ]", "", match.group(1).lower())
            found.add(text.replace(" ", "-"))
    return found


def broken_links(path):
    for line in lines_outside_code(path):
        for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
            if re.match(r"[a-z]+:", target):
                continue
            file, _, anchor = target.partition("#")
            linked = os.path.normpath(
                os.path.join(os.path.dirname(path), file)) if file else path
            if not os.path.exists(linked):
                yield f"{path}: {target}: no such file"
            elif anchor and linked.endswith(".md") and \
                    anchor not in anchors(linked):
                yield f"{path}: {target}: no such heading"


def main(paths):
    broken = [line for path in paths for line in broken_links(path)]
    for line in broken:
        print(line)
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
