"""Unpacking a CD image: tovrank beside xorriso (cooked image) and beside a plain copy (raw image).

    python3 bench/iso_unpack_bench.py BUILD_DIR [--mb 120] [--runs 5] [--baseline PROGRAM]

Builds a folder tree of about --mb megabytes (a few large files like videos, many middle-sized and
small ones), makes a cooked image of it with genisoimage and a raw image with 2352-byte mode 1
sectors from that, then times, alternating and --runs times each:
  - `xorriso -osirrox on -extract` of the cooked image;
  - BUILD_DIR/bench/unpack_image on the cooked image and on the raw image;
  - a copy of the raw image's bytes with dd (1 MiB blocks);
  - --baseline (another unpack_image, such as an older build's), on both images, when given.
Figures are CPU time (user + system) of the child process, medians of the runs. Goals: the cooked
unpack no slower than xorriso, the raw unpack within 1.5x of the copy.
"""

import argparse
import hashlib
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

from child_cpu import child_cpu_seconds

SECTOR = 2048
RAW_SECTOR = 2352


def make_tree(root, megabytes):
    """Files of a CD-like mix: a quarter in 8 large files, the rest in middle-sized and small ones."""
    rng = random.Random(28)
    total = megabytes << 20
    sizes = [total * 2 // 3 // 8] * 8
    rest = total - sum(sizes)
    while rest > 0:
        size = min(rest, rng.choice([rng.randint(2_000, 60_000), rng.randint(100_000, 600_000)]))
        sizes.append(size)
        rest -= size
    block = rng.randbytes(1 << 20)
    for index, size in enumerate(sizes):
        folder = root / f"D{index % 6}"
        folder.mkdir(parents=True, exist_ok=True)
        with open(folder / f"F{index:05d}.DAT", "wb") as out:
            offset = index * 7919 % len(block)
            while size > 0:
                piece = block[offset:offset + size]
                out.write(piece)
                size -= len(piece)
                offset = 0


def raw_image_of(cooked, raw):
    """Every 2048-byte sector wrapped as a mode 1 sector: sync, header, data, zeroed EDC/ECC."""
    sync = b"\x00" + b"\xff" * 10 + b"\x00"
    tail = bytes(RAW_SECTOR - 16 - SECTOR)
    with open(cooked, "rb") as source, open(raw, "wb") as out:
        sector = 0
        while True:
            data = source.read(SECTOR * 512)
            if not data:
                break
            chunks = []
            for at in range(0, len(data), SECTOR):
                lba = sector + 150
                header = bytes([lba // 4500, lba // 75 % 60, lba % 75, 1])
                chunks += [sync, header, data[at:at + SECTOR].ljust(SECTOR, b"\0"), tail]
                sector += 1
            out.write(b"".join(chunks))


def tree_digest(root):
    digest = hashlib.sha256()
    for path in sorted(p for p in Path(root).rglob("*") if p.is_file()):
        digest.update(path.relative_to(root).as_posix().upper().encode())
        digest.update(path.read_bytes())
    return digest.hexdigest()


def cpu_seconds(argv, cwd=None):
    return child_cpu_seconds(argv, "iso_unpack_bench", cwd=cwd)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--mb", type=int, default=120)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--baseline", help="another unpack_image to time beside this build's")
    parser.add_argument("--workdir", help="folder for the images and unpacks (default: a temporary one)")
    options = parser.parse_args()
    unpack = str(Path(options.build, "bench", "unpack_image").resolve())
    for tool in ("xorriso", "genisoimage", "dd"):
        if not shutil.which(tool):
            sys.exit(f"iso_unpack_bench: {tool} is not installed")
    if not Path(unpack).exists():
        sys.exit(f"iso_unpack_bench: build the target unpack_image in {options.build} first")

    with tempfile.TemporaryDirectory(dir=options.workdir) as work:
        work = Path(work)
        make_tree(work / "tree", options.mb)
        cooked, raw = work / "image.iso", work / "image.bin"
        subprocess.run(["genisoimage", "-quiet", "-o", str(cooked), str(work / "tree")], check=True)
        raw_image_of(cooked, raw)
        out = work / "out"

        def fresh():
            shutil.rmtree(out, ignore_errors=True)
            out.mkdir()
            return out / "data"

        contenders = {
            "xorriso, cooked": lambda: ["xorriso", "-osirrox", "on", "-indev", str(cooked), "-extract", "/",
                                        str(fresh())],
            "tovrank, cooked": lambda: [unpack, str(cooked), str(fresh())],
            "tovrank, raw": lambda: [unpack, str(raw), str(fresh())],
            "copy of the raw bytes": lambda: ["dd", f"if={raw}", f"of={fresh()}", "bs=1M", "status=none"],
        }
        if options.baseline:
            contenders["baseline, cooked"] = lambda: [options.baseline, str(cooked), str(fresh())]
            contenders["baseline, raw"] = lambda: [options.baseline, str(raw), str(fresh())]

        # The unpacked trees must be the same files as xorriso's.
        cpu_seconds(contenders["xorriso, cooked"]())
        expected = tree_digest(out / "data")
        for name in ("tovrank, cooked", "tovrank, raw"):
            cpu_seconds(contenders[name]())
            if tree_digest(out / "data") != expected:
                sys.exit(f"iso_unpack_bench: {name} unpacked other files than xorriso")

        samples = {name: [] for name in contenders}
        for _ in range(options.runs):
            for name, command in contenders.items():
                samples[name].append(cpu_seconds(command()))
        shutil.rmtree(out, ignore_errors=True)

    medians = {name: statistics.median(values) for name, values in samples.items()}
    print(f"image of {options.mb} MB, CPU time (user + system), median of {options.runs} alternating runs")
    for name, seconds in medians.items():
        print(f"  {name:<24} {seconds * 1000:8.1f} ms")
    cooked_ratio = medians["tovrank, cooked"] / medians["xorriso, cooked"]
    raw_ratio = medians["tovrank, raw"] / medians["copy of the raw bytes"]
    print(f"  cooked unpack / xorriso      {cooked_ratio:5.2f}x   (goal <= 1.0x)")
    print(f"  raw unpack / copy of bytes   {raw_ratio:5.2f}x   (goal <= 1.5x)")
    if options.baseline:
        print(f"  baseline cooked / xorriso    {medians['baseline, cooked'] / medians['xorriso, cooked']:5.2f}x")
        print(f"  baseline raw / copy of bytes {medians['baseline, raw'] / medians['copy of the raw bytes']:5.2f}x")


if __name__ == "__main__":
    main()
