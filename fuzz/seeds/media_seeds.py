"""Seed inputs made with outside tools: Cinepak AVI files (ffmpeg) and CD images (genisoimage).

    python3 media_seeds.py video FFMPEG OUTDIR   writes OUTDIR/video_file/*.avi and OUTDIR/cinepak_frame/*
    python3 media_seeds.py disc GENISOIMAGE OUTDIR   writes OUTDIR/disc_image/*

The files are tiny on purpose: a few frames of a few pixels, a disc of a handful of small files.
Disc seeds start with the layout byte of the disc_image target and leave out the 16 sectors before
the volume descriptor that the target supplies itself.
"""

import os
import shutil
import struct
import subprocess
import sys

SECTOR = 2048
RAW_SECTOR = 2352
SYSTEM_AREA_SECTORS = 16

# (name, ffmpeg arguments between the inputs and the output)
VIDEOS = [
    ("colour.avi", ["-f", "lavfi", "-i", "testsrc=size=32x24:rate=10", "-f", "lavfi", "-i",
                    "sine=frequency=440:sample_rate=8000", "-t", "0.3", "-c:v", "cinepak", "-g", "2",
                    "-c:a", "pcm_u8", "-ac", "1"]),
    ("strips.avi", ["-f", "lavfi", "-i", "testsrc2=size=48x32:rate=10", "-f", "lavfi", "-i",
                    "sine=frequency=660:sample_rate=8000", "-t", "0.3", "-c:v", "cinepak", "-min_strips", "2",
                    "-max_strips", "3", "-g", "2", "-c:a", "pcm_s16le", "-ac", "2"]),
    ("grey.avi", ["-f", "lavfi", "-i", "testsrc=size=16x16:rate=10", "-t", "0.2", "-pix_fmt", "gray",
                  "-c:v", "cinepak", "-an"]),
]


def video_chunks(avi):
    """The data of the video chunks ("##dc" / "##db") of an AVI file, in order."""
    chunks = []
    offset = 12
    while offset + 8 <= len(avi):
        code = avi[offset:offset + 4]
        size, = struct.unpack_from("<I", avi, offset + 4)
        if code == b"LIST":
            offset += 12
            continue
        if code[2:] in (b"dc", b"db"):
            chunks.append(avi[offset + 8:offset + 8 + size])
        offset += 8 + size + (size & 1)
    return chunks


def video_seeds(ffmpeg, outdir):
    avi_dir = os.path.join(outdir, "video_file")
    frame_dir = os.path.join(outdir, "cinepak_frame")
    os.makedirs(avi_dir, exist_ok=True)
    os.makedirs(frame_dir, exist_ok=True)
    for name, arguments in VIDEOS:
        path = os.path.join(avi_dir, name)
        subprocess.run([ffmpeg, "-v", "error", "-y", "-nostdin", *arguments, "-bitexact", "-f", "avi", path],
                       check=True)
        with open(path, "rb") as f:
            avi = f.read()
        width, height = struct.unpack_from("<II", avi, 32 + 32)  # avih: width and height at 32
        for index, chunk in enumerate(video_chunks(avi)[:2]):
            with open(os.path.join(frame_dir, "%s-%d" % (name[:-4], index)), "wb") as f:
                f.write(bytes([width - 1, height - 1]) + chunk)


def write(root, relative, data):
    path = os.path.join(root, *relative.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def raw_sectors(image, mode):
    """A cooked image as raw sectors: sync header, address and mode, (mode 2) subheader, data, and
    zero bytes where the error codes would be."""
    out = bytearray()
    for index in range(len(image) // SECTOR):
        minutes, rest = divmod(index + 150, 60 * 75)
        seconds, frames = divmod(rest, 75)
        header = b"\x00" + b"\xff" * 10 + b"\x00" + bytes([minutes, seconds, frames, mode])
        if mode == 2:
            header += bytes(8)
        sector = header + image[index * SECTOR:(index + 1) * SECTOR]
        out += sector + bytes(RAW_SECTOR - len(sector))
    return bytes(out)


CUE_SHEET = b'FILE "fuzz.bin" BINARY\r\n  TRACK 01 %s\r\n    INDEX 01 00:00:00\r\n' \
            b'  TRACK 02 AUDIO\r\n    INDEX 00 00:02:00\r\n    INDEX 01 00:04:00\r\n'


def disc_seeds(genisoimage, outdir):
    seed_dir = os.path.join(outdir, "disc_image")
    tree = os.path.join(outdir, "disc_tree")
    shutil.rmtree(tree, ignore_errors=True)
    write(tree, "TRALUM.DXR", bytes(range(256)) * 9)  # two sectors, the last one partly used
    write(tree, "EMPTY.TXT", b"")
    write(tree, "README", b"no extension\n")
    write(tree, "MOVIES/INTRO.DXR", b"intro\n")
    write(tree, "Catalog/SKIP.TXT", b"skipped\n")
    write(tree, "D1/D2/D3/DEEP.TXT", b"deep\n")
    image_path = os.path.join(outdir, "disc.iso")
    subprocess.run([genisoimage, "-quiet", "-D", "-V", "TOVRANK", "-o", image_path, tree], check=True)
    with open(image_path, "rb") as f:
        image = f.read()
    # genisoimage pads the image with empty sectors that nothing refers to.
    while image.endswith(bytes(SECTOR)):
        image = image[:-SECTOR]
    os.makedirs(seed_dir, exist_ok=True)
    mode1 = raw_sectors(image, 1)
    mode2 = raw_sectors(image, 2)
    seeds = {
        "cooked": b"\x00" + image[SYSTEM_AREA_SECTORS * SECTOR:],
        "raw-mode1": b"\x01" + mode1[SYSTEM_AREA_SECTORS * RAW_SECTOR:],
        "raw-mode2": b"\x05" + mode2[SYSTEM_AREA_SECTORS * RAW_SECTOR:],
        "sheet-mode1": b"\x02" + CUE_SHEET % b"MODE1/2352" + b"\x00" + mode1[SYSTEM_AREA_SECTORS * RAW_SECTOR:],
        "sheet-mode2": b"\x06" + CUE_SHEET % b"MODE2/2352" + b"\x00" + mode2[SYSTEM_AREA_SECTORS * RAW_SECTOR:],
        # The whole raw image after two empty sectors: the reader's scan finds the track itself.
        "whole-raw": b"\x03" + bytes(2 * RAW_SECTOR) + mode1,
    }
    for name, data in seeds.items():
        with open(os.path.join(seed_dir, name), "wb") as f:
            f.write(data)


def main():
    kind, tool, outdir = sys.argv[1:4]
    os.makedirs(outdir, exist_ok=True)
    {"video": video_seeds, "disc": disc_seeds}[kind](tool, outdir)


if __name__ == "__main__":
    main()
