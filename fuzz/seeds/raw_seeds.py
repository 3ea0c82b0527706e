"""Seed inputs of the fuzz targets that read bare payloads or text rather than whole movies.

    python3 -m moviekit build raw_seeds.py OUTDIR

writes one folder per target under OUTDIR: score/, sound_resource/, wave_file/, launch_options/,
lingo_ini/, literal/, cue_sheet/, program_pack/, raw_inflate/, projector/, window_icon/, png_header/,
ini_text/, interpreter/ and pad_report/. Each seed is small and valid (or nearly so), so the fuzzer
starts from inputs that pass
the readers' first checks.
"""

import io
import random
import struct
import wave
import zlib

from moviekit import Movie, Pack, Score, Sound, build_projector, build_setup
from moviekit.packs import STUB, deflate_raw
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


CUE_SHEETS = {
    "mode1": ['FILE "GAME.BIN" BINARY', "  TRACK 01 MODE1/2352", "    INDEX 01 00:00:00",
              "  TRACK 02 AUDIO", "    PREGAP 00:02:00", "    INDEX 01 12:34:56"],
    "mode2": ['FILE "game.img" BINARY', "TRACK 1 MODE2/2352", "INDEX 0 00:00:00", "INDEX 1 00:02:00"],
    "audio-first": ['FILE "a.bin" BINARY', "TRACK 01 AUDIO", "INDEX 01 00:00:00", 'FILE "b.bin" BINARY',
                    "TRACK 02 MODE1/2352", "INDEX 01 -1:+2:75"],
    "long-line": ["REM " + "x" * 600, 'FILE "' + "n" * 320 + '" BINARY', "TRACK 01 MODE1/2352"],
    "lead-out": ['FILE "GAME.BIN" BINARY', "TRACK 01 MODE1/2352", "INDEX 01 00:00:00", "TRACK 02 AUDIO",
                 "INDEX 00 50:10:00", "INDEX 01 50:12:00", "TRACK 03 AUDIO", "INDEX 01 52:00:00",
                 "REM LEAD-OUT 55:10:20"],
    "file-per-track": ['FILE "Game (Track 1).bin" BINARY', "  TRACK 01 MODE1/2352", "    INDEX 01 00:00:00",
                       'FILE "Game (Track 2).bin" BINARY', "  TRACK 02 AUDIO", "    INDEX 00 00:00:00",
                       "    INDEX 01 00:02:00", 'FILE "Game (Track 3).wav" WAVE', "  TRACK 03 AUDIO",
                       "    INDEX 01 00:00:00"],
    "unquoted-motorola": ["FILE game track.bin MOTOROLA", "TRACK 1 AUDIO", "INDEX 1 0:0:0", "TRACK 100 AUDIO",
                          "INDEX 1 1:0:0", "TRACK 2 AUDIO", "INDEX 0 0:1:0", "INDEX 1 0:2:0",
                          "REM LEAD-OUT 99999999999:0:0"],
}


def cue_seeds(out):
    for name, lines in CUE_SHEETS.items():
        out.save("\r\n".join(lines).encode("latin-1"), f"cue_sheet/{name}")


def small_movie(color, free_entries=0):
    movie = Movie(byte_order="XFIR", free_entries=free_entries)
    logo = movie.cast.bitmap([[color] * 4 for _ in range(4)], name="logo")
    movie.score.add_frame(label="start").sprite(1, logo, loc=(32, 24))
    return movie.to_bytes()


def pack_seeds(out):
    pack = Pack()
    pack.add("Tralum.dxr", b"movie " * 40)
    pack.add("Video\\intro.bin", bytes(range(64)), compress=False)
    pack.add("Empty.txt", b"", compress=False)
    pack.add("Data\\empty.bin", b"")
    pack.add("Data/Sub/text.txt", b"hello, hello, hello\r\n" * 8)
    out.save(pack, "program_pack/mixed", program=STUB)
    out.save(Pack().add("one.bin", b"\x00" * 300), "program_pack/one-deflated", program=b"MZ")


def inflate_seeds(out):
    generator = random.Random(7)
    texts = {
        "text": b"the quick brown fox jumps over the lazy dog " * 6,
        "noise": bytes(generator.choice(b"abcd") for _ in range(700)),
        "empty": b"",
    }
    for name, data in texts.items():
        for level in (0, 1, 9):
            cap = struct.pack("<H", (len(data) + 15) // 16 or 1)
            out.save(cap + deflate_raw(data, level), f"raw_inflate/{name}-{level}")
    # Fixed Huffman codes only, and a cap smaller than the stream's output.
    fixed = zlib.compressobj(9, zlib.DEFLATED, -15, 9, zlib.Z_FIXED)
    out.save(b"\x02\x00" + fixed.compress(texts["text"]) + fixed.flush(), "raw_inflate/fixed-capped")


def projector_seeds(out):
    start = small_movie(200, free_entries=1)
    start32 = build_projector([start], marker=b"PJ93")
    out.save(b"\x00" + start32, "projector/start32")
    out.save(b"\x00" + build_projector([small_movie(35)], extra_files=[b"XFIR\x04\x00\x00\x00LPPA"],
                                        marker=b"59JP"), "projector/tralum")
    out.save(b"\x01" + build_setup(start32), "projector/setup")


def dib(width, height, bits, palette, rows, mask):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0, 0, 0, 0, len(palette), 0)
    return header + b"".join(struct.pack("<I", colour) for colour in palette) + rows + mask


def icon_file(pictures):
    """An icon file of (width, height, bits, picture bytes)."""
    data = struct.pack("<HHH", 0, 1, len(pictures))
    offset = 6 + 16 * len(pictures)
    for width, height, bits, picture in pictures:
        data += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, bits, len(picture), offset)
        offset += len(picture)
    return data + b"".join(picture for _, _, _, picture in pictures)


def icon_seeds(out):
    mask = bytes(4) * 4
    paletted = dib(4, 4, 4, [0x000000, 0xFF0000, 0x00FF00, 0x0000FF], bytes([0x01, 0x23, 0, 0]) * 4, mask)
    one_bit = dib(2, 2, 1, [0x0000FF, 0xFF0000], bytes([0x40, 0, 0, 0, 0x80, 0, 0, 0]), bytes([0, 0, 0, 0, 0x40, 0, 0, 0]))
    eight_bit = dib(4, 2, 8, [0x102030] * 3, bytes([0, 1, 2, 3]) * 2, bytes(8))
    true_colour = dib(2, 2, 24, [], bytes(range(6)) + bytes(2) + bytes(range(6, 12)) + bytes(2), bytes(8))
    alpha = dib(2, 2, 32, [], struct.pack("<4I", 0x80102030, 0xFF405060, 0, 0xFFFFFFFF), bytes(8))
    png = b"\x89PNG\r\n\x1a\n" + bytes(8)
    out.save(icon_file([(4, 4, 4, paletted)]), "window_icon/paletted4")
    out.save(icon_file([(2, 2, 1, one_bit), (4, 2, 8, eight_bit)]), "window_icon/one-and-eight")
    out.save(icon_file([(2, 2, 24, true_colour), (2, 2, 32, alpha), (256, 256, 32, png)]), "window_icon/colour")


def ini_seeds(out):
    """section, key, value and INI text, separated by zero bytes."""
    text = b"; settings\r\n[ Game ]\r\n  Name = 'Pip'\r\nGAME1=x\r\n\r\n; next\r\n[Other]\r\nA=1\r\n"
    out.save(b"game\0GAME2\0slot two\0" + text, "ini_text/add-entry")
    out.save(b"GAME\0name\0\0" + text, "ini_text/delete-entry")
    out.save(b"Other\0\0\0" + text + b"[Other]\nA=2", "ini_text/delete-section")
    out.save(b"S\0K\0" + b"v" * 1300 + b"\0[S]\nK=old\nL=next", "ini_text/long-entry")


def interpreter_seeds(out):
    """shape byte (bit 0: 6-byte literal entries; bits 1-2 arguments; bits 3-4 locals; bit 5 a
    global), literal count, literals (kind byte: 0 int32, 1 float64, 2 length-prefixed text), then
    the handler's bytecode."""
    int_literal = bytes([0]) + struct.pack(">i", 1 << 20)
    text_literal = bytes([2, 5]) + b"hello"
    float_literal = bytes([1]) + struct.pack(">d", 2.5)
    literals = bytes([3]) + int_literal + text_literal + float_literal
    arithmetic = bytes([0x41, 5, 0x41, 3, 0x05, 0x41, 2, 0x04, 0x01])       # (5 + 3) * 2
    strings = bytes([0x44, 8, 0x44, 16, 0x0A, 0x01])                        # text & float, 8-byte slots
    endless = bytes([0x54, 0])                                               # jump back by 0
    counting = bytes([0x41, 0, 0x52, 0, 0x4C, 0, 0x41, 1, 0x05, 0x52, 0, 0x54, 9])  # local += 1, loop
    builtin = bytes([0x44, 8, 0x43, 1, 0x57, 4, 0x01])                       # count("hello")
    recursion = bytes([0x43, 0, 0x56, 0, 0x01])                              # main() calls itself
    out.save(bytes([0]) + literals + arithmetic, "interpreter/arithmetic")
    out.save(bytes([0]) + literals + strings, "interpreter/strings")
    out.save(bytes([1]) + literals + endless, "interpreter/endless")
    out.save(bytes([1 << 3]) + literals + counting, "interpreter/counting")
    out.save(bytes([0]) + literals + builtin, "interpreter/builtin")
    out.save(bytes([2]) + literals + recursion, "interpreter/recursion")


def pad_seeds(out):
    """Controller reports behind a shape byte: bit 0 DualSense, bit 1 Bluetooth."""
    ds4 = bytes([0x01, 128, 128, 128, 128, 0x28, 0x01, 0x00, 64, 0]) + bytes(54)
    out.save(bytes([0]) + ds4, "pad_report/ds4-usb")
    extended = bytes([0x11, 0xC0, 0x00, 128, 128, 128, 128, 0x88, 0, 0, 0, 0]) + bytes(66)
    out.save(bytes([2]) + extended, "pad_report/ds4-bluetooth")
    usb = bytes([0x01, 128, 128, 128, 128, 0, 255, 0, 0x48, 0x20, 0x02]) + bytes(53)
    out.save(bytes([1]) + usb, "pad_report/dualsense-usb")
    full = bytearray(78)
    full[0] = 0x31
    full[2:6] = bytes([128, 128, 128, 128])
    full[9] = 0x28
    full[29:33] = (10200000).to_bytes(4, "little")
    full[74:78] = zlib.crc32(b"\xa1" + bytes(full[:74])).to_bytes(4, "little")
    out.save(bytes([3]) + bytes(full), "pad_report/dualsense-bluetooth")
def png_chunk(kind, payload):
    return struct.pack(">I", len(payload)) + kind + payload + struct.pack(">I", zlib.crc32(kind + payload))


def png_file(width, height, depth, colour, rows, interlace=0, extra=b""):
    """A PNG of raw scanlines (each with its filter byte already in `rows`)."""
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


def png_seeds(out):
    """PNG files: every colour type the replacements may come in, filters, interlacing, and headers
    that claim sizes beyond the bound."""
    rgba = b"".join(bytes([y % 5]) + bytes((x * 40 + y * 7 + c) % 256 for x in range(3) for c in range(4))
                    for y in range(5))
    out.save(png_file(3, 5, 8, 6, rgba), "png_header/rgba-filters")
    out.save(png_file(4, 2, 8, 2, (b"\0" + bytes(range(12))) * 2), "png_header/rgb")
    out.save(png_file(4, 4, 4, 3, b"\0\x01\x23" * 4, extra=png_chunk(b"PLTE", bytes(range(48)))), "png_header/palette")
    out.save(png_file(2, 2, 16, 0, b"\0" + bytes(4) + b"\0" + bytes([255] * 4)), "png_header/grey16")
    out.save(png_file(8, 8, 8, 4, (b"\0" + bytes(16)) * 8, interlace=1), "png_header/interlaced")
    out.save(png_file(1 << 14, 1 << 14, 8, 6, b"\0" * 5), "png_header/absurd")


def build(out):
    score_seeds(out)
    sound_seeds(out)
    wave_seeds(out)
    text_seeds(out)
    cue_seeds(out)
    pack_seeds(out)
    inflate_seeds(out)
    projector_seeds(out)
    icon_seeds(out)
    ini_seeds(out)
    interpreter_seeds(out)
    pad_seeds(out)
    png_seeds(out)
