#!/usr/bin/env python3
"""What Windows reads from casewright.exe before and while it runs it.

    windows_exe.py EXE

The manifest: supported systems from Vista to Windows 10/11 (else Windows 8.1
and later report themselves as 6.2, build 9200), version 6 of the common
controls, system DPI awareness, execution level asInvoker. The icon: 16, 32,
48 pixel images and a 256 pixel one stored as PNG. Prints what is wrong and
ends with status 1, or ends with 0.
"""
import struct
import sys
import xml.etree.ElementTree as ET


def main():
    data = open(sys.argv[1], "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("    not a PE file")
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        sys.exit("    not a 64-bit PE file")
    resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
    table = [struct.unpack_from("<8sIIII", data, optional + optional_size + 40 * i) for i in range(sections)]

    def offset(rva):
        for _, size, address, raw_size, raw in table:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        sys.exit("    RVA %#x lies in no section" % rva)

    base = offset(resource_rva)

    def entries(at):
        named, ids = struct.unpack_from("<HH", data, base + at + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + at + 16 + 8 * i)
            yield (None if name & 0x80000000 else name), target

    def resource(kind, number):
        """The data of every language of resource (kind, number)."""
        found = []
        for k, t in entries(0):
            if k != kind:
                continue
            for n, u in entries(t & 0x7FFFFFFF):
                if n != number:
                    continue
                for _, leaf in entries(u & 0x7FFFFFFF):
                    rva, size = struct.unpack_from("<II", data, base + leaf)
                    found.append(data[offset(rva):offset(rva) + size])
        return found

    problems = []
    RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24
    manifests = resource(RT_MANIFEST, 1)
    if len(manifests) != 1:
        sys.exit("    %d manifests with id 1" % len(manifests))
    root = ET.fromstring(manifests[0])
    asm1, asm3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
    compat = "{urn:schemas-microsoft-com:compatibility.v1}"
    systems = {
        "{e2011457-1546-43c5-a5fe-008deee3d3f0}": "Vista",
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "7",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "8",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "8.1",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "10/11",
    }
    named = {e.get("Id", "").lower() for e in root.iter(compat + "supportedOS")}
    missing = [v for k, v in systems.items() if k not in named]
    if missing:
        problems.append("the manifest does not name Windows " + ", ".join(missing) + " as supported")
    controls = [a for a in root.iter(asm1 + "assemblyIdentity") if a.get("name") == "Microsoft.Windows.Common-Controls"]
    if [(a.get("version"), a.get("publicKeyToken"), a.get("processorArchitecture")) for a in controls] != [
            ("6.0.0.0", "6595b64144ccf1df", "*")]:
        problems.append("the manifest does not ask for version 6 of the common controls: %r"
                        % [a.attrib for a in controls])
    settings = [e for e in root.iter() if e.tag.endswith("}dpiAware") or e.tag.endswith("}dpiAwareness")]
    if [(e.tag.split("}")[1], (e.text or "").strip()) for e in settings] != [("dpiAware", "true")]:
        problems.append("the manifest's DPI awareness is not \"system\": %r"
                        % [(e.tag, e.text) for e in settings])
    levels = [e.get("level") for e in root.iter(asm3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        problems.append("requested execution level %r, not asInvoker" % levels)

    # The icon: 16, 32, 48 pixel images and a 256 pixel one stored as PNG.
    groups = resource(RT_GROUP_ICON, 128)
    if len(groups) != 1:
        problems.append("%d icon groups with id 128" % len(groups))
    else:
        group = groups[0]
        count = struct.unpack_from("<H", group, 4)[0]
        sizes = {}
        for i in range(count):
            width, height, _, _, _, _, _, number = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            sizes[(width or 256, height or 256)] = number
        if sorted(sizes) != [(16, 16), (32, 32), (48, 48), (256, 256)]:
            problems.append("icon sizes %r, not 16, 32, 48 and 256" % sorted(sizes))
        if (256, 256) in sizes:
            image = resource(RT_ICON, sizes[(256, 256)])
            if not image or not image[0].startswith(b"\x89PNG\r\n\x1a\n"):
                problems.append("the 256 pixel icon image is not a PNG image")
    for p in problems:
        print("    " + p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
