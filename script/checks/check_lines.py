#!/usr/bin/env python3
"""The "+" lines of a settings check against a report made at the same time.

    check_lines.py ARCHIVE CHECK_OUTPUT

Ends with 0 when the names of the "+" lines of CHECK_OUTPUT are the entries of
ARCHIVE after its three text files, in their order; else prints both lists on
standard error and ends with 1.
"""
import sys
import zipfile


def main():
    names = [i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist()][3:]
    plus = [l[2:].split("  ")[0] for l in open(sys.argv[2]).read().splitlines() if l.startswith("+ ")]
    if names != plus:
        print("  report: %r\n  check:  %r" % (names, plus), file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
