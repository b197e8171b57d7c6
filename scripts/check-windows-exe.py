#!/usr/bin/env python3
"""Checks the packaged plug-in program as Windows will see it:

- a PE32 program for i386 (the host is 32-bit, and so is its plug-in);
- it imports only DLLs that Windows itself carries (the folder of Wine's
  own i386 DLLs is the list), so nothing of MinGW's runtime is needed;
- one manifest that names processorArchitecture "x86", asks for no execution
  level (no trustInfo, no requestedExecutionLevel: the program stays subject
  to file virtualization, as its host is) and lists Windows 7 to 11 (GCC
  for MinGW links a default-manifest.o asking for asInvoker where the system
  has one; it would show here as a second manifest);
- no word of Windows' installer detection (setup, install, update, patch,
  upgrade) in its file name, its manifest or its version texts, which would
  make Windows ask for elevation before starting it.

  scripts/check-windows-exe.py PROGRAM.exe [SYSTEM_DLL_FOLDER]
"""
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

INSTALLER_WORDS = ("setup", "install", "update", "patch", "upgrade")
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
RT_VERSION, RT_MANIFEST = 16, 24


class Pe:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ program")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE header")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        # The data directories follow the fields, whose length differs for PE32+.
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, vsize, vaddr, raw_size, raw_pointer = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, raw_size), raw_pointer))

    def offset(self, rva):
        for vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr
        raise ValueError(f"address {rva:#x} outside every section")

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii", "replace")

    def imports(self):
        rva, _ = self.directories[1]
        names, at = [], self.offset(rva) if rva else None
        while at is not None:
            entry = struct.unpack_from("<IIIII", self.data, at)
            if entry == (0, 0, 0, 0, 0):
                break
            names.append(self.c_string(entry[3]))
            at += 20
        return names

    def resources(self, kind):
        """The data of every resource of one type, in the order of the tree."""
        rva, _ = self.directories[2]
        if not rva:
            return []
        base = self.offset(rva)

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, at + 12)
            for i in range(named + numbered):
                yield struct.unpack_from("<II", self.data, at + 16 + 8 * i)

        def leaves(at):
            for _, target in entries(at):
                if target & 0x80000000:
                    yield from leaves(base + (target & 0x7FFFFFFF))
                else:
                    data_rva, size = struct.unpack_from("<II", self.data, base + target)
                    yield self.data[self.offset(data_rva):self.offset(data_rva) + size]

        found = []
        for ident, target in entries(base):
            if ident == kind and target & 0x80000000:
                found.extend(leaves(base + (target & 0x7FFFFFFF)))
        return found


def version_texts(block):
    """The values of the StringFileInfo of a VS_VERSIONINFO block (UTF-16)."""
    texts = []

    def walk(at, end):
        while at + 6 <= end:
            length, value_length, kind = struct.unpack_from("<HHH", block, at)
            if length == 0:
                break
            key_end = at + 6
            while key_end < end and block[key_end:key_end + 2] != b"\0\0":
                key_end += 2
            key = block[at + 6:key_end].decode("utf-16-le")
            value = (key_end + 2 + 3) & ~3
            if kind == 1 and value_length:
                text = block[value:value + 2 * value_length].decode("utf-16-le").rstrip("\0")
                texts.append((key, text))
            children = value + (value_length * 2 if kind == 1 else value_length)
            children = (children + 3) & ~3
            walk(children, at + length)
            at = (at + length + 3) & ~3

    walk(0, len(block))
    return texts


def local(tag):
    return tag.rsplit("}", 1)[-1]


def check(path, system_folder):
    faults = []
    name = os.path.basename(path)
    pe = Pe(open(path, "rb").read())
    if pe.magic != 0x10B or pe.machine != 0x14C:
        faults.append(f"not a PE32 i386 program (magic {pe.magic:#x}, machine {pe.machine:#x})")
    system = {f.lower() for f in os.listdir(system_folder)} if system_folder else None
    imports = pe.imports()
    if system is not None:
        foreign = [dll for dll in imports if dll.lower() not in system]
        if foreign:
            faults.append(f"imports DLLs Windows does not carry: {', '.join(foreign)}")

    manifests = pe.resources(RT_MANIFEST)
    if len(manifests) != 1:
        faults.append(f"{len(manifests)} manifests, not one")
    texts = [("file name", name)]
    for manifest in manifests:
        text = manifest.decode("utf-8-sig")
        texts.append(("manifest", text))
        root = ElementTree.fromstring(text)
        identity = next((e for e in root if local(e.tag) == "assemblyIdentity"), None)
        architecture = identity.get("processorArchitecture") if identity is not None else None
        if architecture != "x86":
            faults.append(f"the manifest names processorArchitecture {architecture!r}, not 'x86'")
        levels = [local(e.tag) for e in root.iter() if local(e.tag) in ("trustInfo", "requestedExecutionLevel")]
        if levels:
            faults.append(f"the manifest asks for an execution level ({', '.join(levels)})")
        listed = {e.get("Id", "").lower() for e in root.iter() if local(e.tag) == "supportedOS"}
        missing = [os_name for guid, os_name in SUPPORTED_OS.items() if guid not in listed]
        if missing:
            faults.append(f"the manifest does not list {', '.join(missing)}")
    versions = pe.resources(RT_VERSION)
    if not versions:
        faults.append("no version resource")
    for block in versions:
        texts.extend(version_texts(block))
    for where, text in texts:
        words = [w for w in INSTALLER_WORDS if w in text.lower()]
        if words:
            faults.append(f"{where} holds {', '.join(words)}: Windows would take the program for an installer")
    return faults, imports, [t for t in texts if t[0] not in ("manifest", "file name")]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    path = sys.argv[1]
    faults, imports, versions = check(path, sys.argv[2] if len(sys.argv) == 3 else None)
    if faults:
        for fault in faults:
            print(f"{path}: {fault}", file=sys.stderr)
        sys.exit(1)
    print(f"{os.path.basename(path)}: PE32 i386, manifest x86 without an execution level, Windows 7 to 11; "
          f"imports {len(imports)} system DLLs; {len(versions)} version texts without installer words")


if __name__ == "__main__":
    main()
