#!/usr/bin/env python3
"""The Debian copyright file in the machine-readable format.

    debian_copyright.py COPYRIGHT LICENSE

A header paragraph naming the format, one Files paragraph for * under Expat
with the copyright holder of LICENSE, and one stand-alone License: Expat
paragraph with the text. Prints what is wrong and ends with status 1, or ends
with 0.
"""
import re
import sys


def main():
    # The machine-readable format: a header paragraph naming the format, then
    # paragraphs of fields; the license of the Files paragraph has its text.
    paragraphs = [p for p in open(sys.argv[1], encoding="utf-8").read().split("\n\n") if p.strip()]
    fields = [dict(l.split(":", 1) for l in p.splitlines() if l and not l[0].isspace()) for p in paragraphs]
    problems = []
    if fields[0].get("Format", "").strip() != "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/":
        problems.append("no Format field of the machine-readable format")
    files = [f for f in fields if "Files" in f]
    if [f["Files"].strip() for f in files] != ["*"] or files[0].get("License", "").strip() != "Expat":
        problems.append("Files paragraphs %r: not one for * under Expat" % files)
    holder = re.search(r"^Copyright \(c\) (.*)$", open(sys.argv[2], encoding="utf-8").read(), re.M).group(1)
    if files and files[0].get("Copyright", "").strip() != holder:
        problems.append("Copyright: %r, not %r as in LICENSE" % (files[0].get("Copyright"), holder))
    if len([p for p in paragraphs if p.startswith("License: Expat\n")]) != 1:
        problems.append("not one stand-alone License: Expat paragraph with the text")
    for p in problems:
        print("    " + p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
