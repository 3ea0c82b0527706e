"""The project speaks of "the authoring tool", never of the product or its maker, and its tests read
fixtures from tests/fixtures, never from a path of one machine. Scans every text and binary file of
the source tree (build folders aside) and lists each offending place."""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SKIPPED_FOLDERS = {".git", "__pycache__", "node_modules"}
# Product and maker names; "Director" only as a word of its own and capitalised, so that
# "directory" and "director-less" prose cannot trip it.
FORBIDDEN = [
    re.compile(rb"\bDirector\b"),
    re.compile(rb"(?i)macromedia"),
    re.compile(rb"(?i)\badobe\b"),
    re.compile(rb"(?i)shockwave"),
    # Fixtures reached outside the repository.
    re.compile(rb"/work/shared"),
    re.compile(rb"\.\./shared/fixtures"),
]
THIS_FILE = Path(__file__).resolve()


def scanned_files():
    for path in ROOT.rglob("*"):
        relative = path.relative_to(ROOT).parts
        if any(part in SKIPPED_FOLDERS or part.startswith("build") for part in relative):
            continue
        if path.is_file() and path.resolve() != THIS_FILE:
            yield path


def main():
    faults = []
    for path in scanned_files():
        data = path.read_bytes()
        for pattern in FORBIDDEN:
            for match in pattern.finditer(data):
                line = data.count(b"\n", 0, match.start()) + 1
                faults.append(f"{path.relative_to(ROOT)}:{line}: {match.group().decode(errors='replace')}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
