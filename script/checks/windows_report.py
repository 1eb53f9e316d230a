#!/usr/bin/env python3
"""A batch report that casewright.exe made of the sample site under wine.

    windows_report.py ARCHIVE SITE STDOUT OS_LINE VERSION

ARCHIVE is the report, SITE the site it was made of, STDOUT the program's
standard output, OS_LINE what the OS line of SysInfo.txt must say after
"OS:", VERSION the name of wine's Windows version (it starts each message).
Checks the entries' order, the log from before 1970, the status texts,
IncidentInfo.txt with the machine's values imported from the .reg file,
DirInfo.txt against the site's files and their CRC-32, and SysInfo.txt.
Prints what is wrong on standard error and ends with status 1, or ends with 0.
"""
import os
import sys
import zipfile
import zlib


def main():
    archive, site, out, os_expected, version = sys.argv[1:6]
    z = zipfile.ZipFile(archive)
    names = [i.filename for i in z.infolist()]
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    check(names[:3] == ["IncidentInfo.txt", "DirInfo.txt", "SysInfo.txt"], "entry order %r" % names[:3])
    old = [i for i in z.infolist() if i.filename == "Machine/Logs/old.trc"]
    check(len(old) == 1, "the log from before 1970 is missing: %r" % names)
    if old:
        check(old[0].date_time == (1980, 1, 1, 0, 0, 0) and z.read(old[0]) == b"abc", "the log from before 1970: %r" % (old[0].date_time,))

    def lines(name):
        data = z.read(name).decode("latin-1")
        check(data.endswith("\r\n"), name + " does not end with CR LF")
        return data.split("\r\n")[:-1]

    # The status texts reached the console the program was started from.
    status = open(out, encoding="latin-1").read().splitlines()
    wanted = ["Creating report started...", "Creating IncidentInfo.txt...", "Creating DirInfo.txt...",
              "Creating SysInfo.txt...", "Adding info text files to archive...", "Cleanup...", "Ready"]
    pos = 0
    for text in wanted:
        try:
            pos = status.index(text, pos) + 1
        except ValueError:
            check(False, "status text missing or out of order: " + text)

    # IncidentInfo.txt with the operator's input and the machine's values.
    info = lines("IncidentInfo.txt")
    dash = "-" * 80
    expected = [
        "-" * 20, "KOVA Incident Report", "-" * 20, "", dash,
        "Date:       Monday, March 15, 2004",
        "Time:       14:05:09",
        "Error Code: E-4711",
        "File Name:  " + os.path.basename(archive),
        dash, "", dash,
        "Serial Number: 123456",
        "Print Counter: 12345678",
        "Meter Counter: -1",
        "Working Hours: 2",
        "Option Word 1: 5",
        "Option Word 2: 256",
        "Option Word 3: 0",
        "Option Word 4: -2147483648",
        "Option Word 5: 17",
        dash, "", dash, "Description:", "",
        "Conveyor belt stopped at station 3.",
        dash,
    ]
    if info != expected:
        for i, (a, b) in enumerate(zip(info + [None] * 40, expected + [None] * 40)):
            if a != b:
                check(False, "IncidentInfo.txt line %d: %r, expected %r" % (i + 1, a, b))
                break

    # DirInfo.txt: every file below the two InfoDirs, with the CRC-32 of the
    # listed extensions computed here.
    dirinfo = lines("DirInfo.txt")
    for top in ("Machine/Bin", "Machine/Config"):
        for dirpath, _, files in os.walk(os.path.join(site, top)):
            for name in files:
                full = os.path.join(dirpath, name)
                rows = [l for l in dirinfo if l.split(" ")[0] == name]
                check(len(rows) == 1, "DirInfo.txt lists %s %d times" % (name, len(rows)))
                if len(rows) != 1:
                    continue
                fields = rows[0].split()
                ext = os.path.splitext(name)[1].lower()
                if ext in (".exe", ".dll", ".hex", ".gcc", ".bin", ".sql"):
                    crc = "%08X" % (zlib.crc32(open(full, "rb").read()) & 0xFFFFFFFF)
                else:
                    crc = "-"
                check(fields[1] == crc, "%s CRC %s, expected %s" % (name, fields[1], crc))
                check(str(os.path.getsize(full)) in fields, "%s size missing: %r" % (name, rows[0]))

    # SysInfo.txt: the OS line for the version wine reports.
    sysinfo = lines("SysInfo.txt")
    os_rows = [l for l in sysinfo if l.startswith("OS:")]
    check(os_rows == ["OS:            " + os_expected], "OS line %r, expected %r" % (os_rows, "OS:            " + os_expected))
    check(any(l.startswith("CPU String:") for l in sysinfo), "no processor section")
    check(any(l.startswith("Name: C:\\") for l in sysinfo), "drive C: not listed")

    for f in failures:
        print("  " + version + ": " + f, file=sys.stderr)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
