#!/usr/bin/env python3
"""Whether a file carries the text of LICENSE.

    licence.py LICENSE FILE FIRST_WORDS

Ends with 0 when FILE holds the text of LICENSE from FIRST_WORDS on, word for
word, whatever the indentation, line ends and the " ." lines of the Debian
format; else with 1.
"""
import re
import sys


def words(text):
    return " ".join(w for w in re.split(r"\s+", text) if w and w != ".")


def main():
    licence = words(open(sys.argv[1], encoding="utf-8").read())
    text = words(open(sys.argv[2], "rb").read().decode("utf-8"))
    sys.exit(0 if licence[licence.index(sys.argv[3]):] in text else 1)


if __name__ == "__main__":
    main()
