#!/usr/bin/env python3
"""Turns the EXAMPLES section of a manual page into a cram test.

Every no-fill block (.nf to .fi, or .EX to .EE) of the section is an example
and starts with a command: "$ command" lines are commands, "> " lines continue them, other lines are the
output the command before them prints. The roff escapes that a page may use
in an example are undone; any other escape is an error, so that the test
always runs what a reader of the page sees. Prose around the blocks becomes
cram comments. Prints the test on standard output, indented by two spaces.
"""
import re
import sys

ESCAPES = {
    r"\-": "-",
    r"\e": "\\",
    r"\(aq": "'",
    r"\(dq": '"',
    r"\(ti": "~",
    r"\(ha": "^",
    r"\(ga": "`",
    r"\&": "",
    r"\fB": "",
    r"\fI": "",
    r"\fR": "",
    r"\fP": "",
}
ESCAPE = re.compile(r"\\(\(..|f.|.)")


def unescape(line, where):
    def replace(match):
        text = match.group(0)
        if text not in ESCAPES:
            sys.exit(f"{where}: escape {text} in an example")
        return ESCAPES[text]

    return ESCAPE.sub(replace, line)


def main(path):
    with open(path, encoding="utf-8") as page:
        lines = page.read().splitlines()
    out, in_examples, in_block, first, commands = [], False, False, False, 0
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if line.startswith(".SH"):
            in_examples = line.split(None, 1)[1:] == ["EXAMPLES"]
            continue
        if not in_examples:
            continue
        if line in (".nf", ".EX"):
            in_block, first = True, True
        elif line in (".fi", ".EE"):
            in_block = False
        elif in_block:
            text = unescape(line, where)
            if text.startswith("$ "):
                commands += 1
            elif first:
                sys.exit(f"{where}: an example that does not start with $")
            first = False
            out.append("  " + text)
        elif not line.startswith("."):
            out.append(line)
    if commands == 0:
        sys.exit(f"{path}: no examples")
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv[1])
