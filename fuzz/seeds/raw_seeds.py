"""Seed inputs of the fuzz targets that read bare payloads or text rather than whole movies.

    python3 -m moviekit build raw_seeds.py OUTDIR

writes one folder per target under OUTDIR: score/, sound_resource/, wave_file/, launch_options/,
lingo_ini/ and literal/. Each seed is small and valid (or nearly so), so the fuzzer starts from
inputs that pass the readers' first checks.
"""

import io
import struct
import wave

from moviekit import Movie, Score, Sound
from moviekit.members import BuildContext
from moviekit.movie import NEWER_VERSION, OLDER_VERSION

SCORE_PAYLOAD = b"\x00"  # first byte even: the score target decodes a VWSC payload
LABELS_PAYLOAD = b"\x01"  # odd: a VWLB payload


def score_seeds(out):
    movie = Movie()
    picture = movie.cast.bitmap([[0, 255], [255, 0]], name="dot")
    click = movie.cast.sound([0, 40, -40, 0], name="click")
    score = Score()
    score.add_frame(label="start", tempo=30, sound1=click).sprite(1, picture, loc=(10, 20))
    score.add_frame(tempo=10).sprite(2, picture, loc=(30, 40), ink=8)
    score.add_frame(copy_previous=False)
    score.label("end", 3)
    for older, version, suffix in ((False, NEWER_VERSION, "newer"), (True, OLDER_VERSION, "older")):
        context = BuildContext(older, version, [movie.cast])
        out.save(SCORE_PAYLOAD + score.encode(context), f"score/vwsc-{suffix}")
    out.save(LABELS_PAYLOAD + score.encode_labels(), "score/vwlb")


def sound_seeds(out):
    sounds = {
        "mono8": Sound([0, 50, 100, 50, 0, -50, -100, -50]),
        "mono16": Sound([0, 3000, -3000, 0], bits=16),
        "stereo16": Sound([0, 0, 1000, -1000, 2000, -2000], bits=16, channels=2),
        "format2": Sound([1, 2, 3, 4], format=2),
        "little16": Sound([5, -5], bits=16, sample_order="little"),
    }
    for name, sound in sounds.items():
        for flags in (0x00, 0x10):
            out.save(bytes([flags]) + sound.snd_payload(), f"sound_resource/{name}-{flags:02x}")


def wave_bytes(channels, width, rate, frames):
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as writer:
        writer.setnchannels(channels)
        writer.setsampwidth(width)
        writer.setframerate(rate)
        writer.writeframes(frames)
    return buffer.getvalue()


def wave_seeds(out):
    out.save(wave_bytes(1, 1, 11025, bytes(range(0, 256, 8))), "wave_file/mono8.wav")
    out.save(wave_bytes(2, 2, 22050, struct.pack("<8h", 0, 0, 1000, -1000, 2000, -2000, 0, 0)),
             "wave_file/stereo16.wav")
    # A list chunk before the data chunk, as editors write them.
    plain = wave_bytes(1, 2, 44100, struct.pack("<4h", 0, 100, -100, 0))
    extra = b"LIST" + struct.pack("<I", 4) + b"INFO"
    body = plain[12:36] + extra + plain[36:]
    out.save(b"RIFF" + struct.pack("<I", 4 + len(body)) + b"WAVE" + body, "wave_file/with-list.wav")


TEXT_SEEDS = {
    "launch_options": {
        "plain": ["extract"],
        "headless": ["--shot", "40", "out.bmp", "--click", "320", "240", "5", "--drag", "1", "2", "3", "4", "6",
                     "--key", "13", "13", "7", "--global", "gScore", "12", "3", "--every", "10", "game"],
        "settings": ["--scale", "2", "--fullscreen", "--lang", "DK", "--movie", "INTRO", "--hd", "2",
                     "--bin", "disc.cue", "--intro", "--trace", "--dump", "--songs", "--dumptex"],
        "tool": ["--avi", "intro.avi", "3", "frame.bmp"],
        "short": ["--click", "1"],
    },
    "lingo_ini": {
        "declared": ['openxlib "FileIO"', "  \tOpenXLib \"Printomatic\"", "-- openxlib \"no\"", "set x = 1"],
        "unclosed": ['openxlib "half'],
    },
    "literal": {
        "list": ['[1, 2.5, "three", #four, [5, [6]], [:]]'],
        "proplist": ['[#a: 1, "b": 2, 3: [#c: void], #d: true, #e: false, #f: empty]'],
        "numbers": ["-12 +3 1e5 .5 2147483648 0x10 1.5e-3 -"],
        "words": ["gSomeGlobal void TRUE \"unclosed"],
    },
}


def text_seeds(out):
    separators = {"launch_options": "\0", "lingo_ini": "\r\n", "literal": "\n"}
    for target, seeds in TEXT_SEEDS.items():
        for name, lines in seeds.items():
            out.save(separators[target].join(lines).encode("latin-1"), f"{target}/{name}")


def build(out):
    score_seeds(out)
    sound_seeds(out)
    wave_seeds(out)
    text_seeds(out)
