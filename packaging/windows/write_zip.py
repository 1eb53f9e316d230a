#!/usr/bin/env python3
"""Writes the Windows archive so that the same files give the same bytes.

    write_zip.py ARCHIVE FOLDER TOP [EPOCH]

Every file below FOLDER becomes an entry TOP/<its path below FOLDER>,
in byte order of the names, with the time EPOCH (seconds since 1970, UTC; the
file's own time when not given), mode 755 for executables and 644 for the
rest, and no extra fields: no owner, no access or change time.
"""
import os
import stat
import sys
import time
import zipfile


def main():
    archive, folder, top = sys.argv[1:4]
    epoch = int(sys.argv[4]) if len(sys.argv) > 4 and sys.argv[4] else None
    paths = []
    for directory, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(directory, name)
            paths.append((top + "/" + os.path.relpath(path, folder).replace(os.sep, "/"), path))
    paths.sort(key=lambda entry: entry[0].encode("utf-8"))
    with zipfile.ZipFile(archive, "w") as out:
        for name, path in paths:
            mode = os.stat(path).st_mode
            seconds = epoch if epoch is not None else int(os.stat(path).st_mtime)
            info = zipfile.ZipInfo(name, time.gmtime(max(seconds, 315532800))[:6])
            info.create_system = 3  # Unix: the mode below is a Unix mode
            info.external_attr = (stat.S_IFREG | (0o755 if mode & stat.S_IXUSR else 0o644)) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                out.writestr(info, data.read(), compresslevel=9)


if __name__ == "__main__":
    main()
