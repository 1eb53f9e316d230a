#!/usr/bin/env python3
"""The report of a batch run of the packaged program on the sample site.

    package_report.py SITE STDOUT SERIAL

SITE is the site the program ran in, STDOUT its standard output (CR LF made
LF), SERIAL the serial number IncidentInfo.txt must show. Prints what is wrong
and ends with status 1, or ends with 0.
"""
import glob
import os
import sys
import zipfile


def unix_path(path):
    """A path the program printed, under wine on drive Z:, which is the Linux root."""
    if len(path) > 2 and path[1] == ":" and path[0] in "Zz":
        path = path[2:].replace("\\", "/")
    return os.path.realpath(path)


def main():
    site, stdout, serial = sys.argv[1:4]
    problems = []
    archives = sorted(glob.glob(os.path.join(site, "Reports", "IncidentReport_*.zip")))
    if len(archives) != 1:
        sys.exit("expected one archive in Reports, found %r" % archives)
    archive = archives[0]
    lines = open(stdout, encoding="latin-1").read().splitlines()
    if "Ready" not in lines:
        problems.append("no \"Ready\" among the status lines")
    # The result line after "Ready" names the archive.
    named = [l[len("Archive: "):] for l in lines if l.startswith("Archive: ")]
    if [unix_path(n) for n in named] != [os.path.realpath(archive)]:
        problems.append("Archive: lines %r do not name %s" % (named, archive))
    z = zipfile.ZipFile(archive)
    bad = z.testzip()
    if bad:
        problems.append("entry %s fails its CRC" % bad)
    names = z.namelist()
    if names[:3] != ["IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"]:
        problems.append("first entries %r" % names[:3])
    for name in ("Machine/Logs/c-fault.log", "Machine/Logs/d-stop.log", "Machine/Config/machine.cfg"):
        if name not in names:
            problems.append("%s missing from %r" % (name, names))
    info = z.read("IncidentInfo.txt").decode("latin-1")
    for text in ("Error Code: E-4711", "Serial Number: " + serial, "Feeder 2 jammed."):
        if text not in info:
            problems.append("IncidentInfo.txt lacks %r" % text)
    for leftover in ("IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"):
        if os.path.exists(os.path.join(site, leftover)):
            problems.append(leftover + " left in the site")
    for p in problems:
        print("    " + p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
