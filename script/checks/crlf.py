#!/usr/bin/env python3
"""Whether a text file has CR LF line ends.

    crlf.py FILE

Ends with 0 when FILE ends with CR LF and every line end in it is CR LF; else
with 1.
"""
import sys


def main():
    d = open(sys.argv[1], "rb").read()
    sys.exit(not d.endswith(b"\r\n") or d.count(b"\n") != d.count(b"\r\n"))


if __name__ == "__main__":
    main()
