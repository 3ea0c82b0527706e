"""A small movie: python3 -m moviekit build examples/sample_movie.py OUTDIR writes OUTDIR/sample.dir."""

import math

from moviekit import Movie

MOVIE_SCRIPT = """
on startMovie
  opPushLiteral "Welkom in Zwindorp"
  opArgListNoResult 1
  opCallExternal put
end

on exitFrame
  opPushLiteral "loop"
  opArgListNoResult 1
  opCallExternal go
end
"""


def build(out):
    movie = Movie(tempo=10)
    sky = movie.cast.bitmap([[40 + y // 4 for x in range(64)] for y in range(48)], name="sky")
    disc = [[(x - 8) ** 2 + (y - 8) ** 2 < 49 for x in range(16)] for y in range(16)]
    sun = movie.cast.bitmap(disc, depth=1, name="sun")
    title = movie.cast.field("Hallo Zwindorp!", name="title", size=18, style="bold", width=240)
    chime = movie.cast.sound([int(90 * math.sin(i / 5)) for i in range(4000)], rate=11025, loop=False, name="chime")
    movie.cast.script(MOVIE_SCRIPT, name="main")
    start = movie.score.add_frame(label="start", sound1=chime)
    start.sprite(1, sky, loc=(320, 240), width=640, height=480, stretch=True)
    start.sprite(2, sun, loc=(100, 80), ink="matte")
    start.sprite(3, title, loc=(200, 400))
    movie.score.add_frame(label="loop").sprites[2].loc = (120, 80)
    out.save(movie, "sample.dir")
