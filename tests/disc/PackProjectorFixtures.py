"""Packs and projector images for the disc suite, with the plain files they hold beside them so the
tests can compare what they read back byte for byte.

    tovrank.exe        a program stub with a pack: Tralum.dxr (deflated), Video\\intro.bin (stored),
                       Data\\noise.bin (deflated, larger than one 64 KiB output block), Empty.txt
                       (stored, empty), Data\\empty.bin (deflated, empty)
    tralum.dxr, intro.bin, noise.bin   the packed files as they are
    START32.EXE        projector (marker PJ93) holding start.dxr, whose map has free entries
    TRALUM.EXE         projector (marker 59JP) holding tralum.dxr and a file that is not a movie
    setup/SETUP.EXE    installer carrying the START32.EXE projector compressed
    start.dxr          the movie START32.EXE and SETUP.EXE hold, as written
"""

import random

from moviekit import Movie, Pack, build_projector, build_setup
from moviekit.packs import STUB


def small_movie(color, free_entries=0):
    movie = Movie(byte_order="XFIR", free_entries=free_entries)
    logo = movie.cast.bitmap([[color] * 8 for _ in range(8)], name="logo")
    movie.score.add_frame(label="start").sprite(1, logo, loc=(320, 240))
    return movie.to_bytes()


def build(out):
    tralum = small_movie(35)
    intro = bytes(range(256)) * 40
    generator = random.Random(1993)
    # Compressible but not trivially: short runs of a few symbols.
    noise = bytes(generator.choice(b"abcd") for _ in range(200000))

    pack = Pack()
    pack.add("Tralum.dxr", tralum)
    pack.add("Video\\intro.bin", intro, compress=False)
    pack.add("Data/noise.bin", noise)
    pack.add("Empty.txt", b"", compress=False)
    pack.add("Data\\empty.bin", b"")
    out.save(pack, "tovrank.exe", program=STUB + bytes(4000))
    out.save(tralum, "tralum.dxr")
    out.save(intro, "intro.bin")
    out.save(noise, "noise.bin")

    start = small_movie(200, free_entries=2)
    start32 = build_projector([start], marker=b"PJ93")
    out.save(start, "start.dxr")
    out.save(start32, "START32.EXE")
    out.save(build_projector([tralum], extra_files=[b"XFIR\x04\x00\x00\x00LPPA"], marker=b"59JP"), "TRALUM.EXE")
    out.save(build_setup(start32), "setup/SETUP.EXE")
