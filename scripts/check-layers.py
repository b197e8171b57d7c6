#!/usr/bin/env python3
"""Fails when an engine layer includes a layer above it, or a toolkit or OS
header: the engine's include arrows run one way, app -> fetch, parse -> store
-> text -> core -> platform, and only the platform layer reaches the OS.

Usage: check-layers.py [SOURCE_ROOT]   (default: the folder above this script)
"""
import pathlib
import re
import sys

# What each engine layer may include besides itself and the C++ standard library.
ALLOWED = {
    "core": {"platform"},
    "text": {"core", "platform"},
    "store": {"text", "core", "platform"},
    "parse": {"store", "text", "core", "platform"},
    "fetch": {"text", "core", "platform"},
    "app": {"fetch", "parse", "store", "text", "core", "platform"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# C++ standard headers are lower-case names without an extension or a folder:
# <windows.h>, <sys/stat.h>, <unistd.h>, <QString> and <QtCore/...> are not.
STANDARD = re.compile(r"^[a-z_0-9]+$")
# The compiler's own headers of processor instructions, which are neither a
# toolkit nor the system: the byte scans use SSE2 where the target has it.
COMPILER_INTRINSICS = {"emmintrin.h"}


def check(root: pathlib.Path) -> list[str]:
    faults = []
    for layer, allowed in ALLOWED.items():
        for path in sorted((root / "src" / layer).rglob("*")):
            if path.suffix not in {".h", ".cpp", ".inc"} or not path.is_file():
                continue
            where = path.relative_to(root)
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                if kind == "<":
                    if not STANDARD.match(name) and name not in COMPILER_INTRINSICS:
                        faults.append(f"{where}:{number}: <{name}> is not a standard C++ header")
                    continue
                target = name.split("/", 1)[0] if "/" in name else layer
                if target != layer and target not in allowed:
                    faults.append(f'{where}:{number}: "{name}": {layer} may not include {target}')
    return faults


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    faults = check(root.resolve())
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"layers: {len(faults)} include(s) break the layer rule", file=sys.stderr)
        return 1
    print("layers: every engine include points down, none reaches a toolkit or OS header")
    return 0


if __name__ == "__main__":
    sys.exit(main())
