import struct
import tempfile
import unittest
import wave
from pathlib import Path

from moviekit import (Button, DigitalVideo, Field, Movie, MovieKitError, Palette, RichText, Shape, Sound,
                      StyleRun, TransitionMember)

from . import reader


def only_member(member, layout=None):
    """(parsed file, chunk index, record) of a movie holding just this member."""
    movie = Movie(layout=layout)
    movie.cast.add(member)
    parsed = reader.ChunkFile(movie.to_bytes())
    index, record = reader.cast_members(parsed)[1]
    return parsed, index, record


def owned(parsed, index, code):
    return parsed.payload(parsed.owned(index, code))


class MemberRecordTests(unittest.TestCase):
    def test_older_and_newer_records_with_names_and_file_names(self):
        for layout in ("older", "newer"):
            with self.subTest(layout=layout):
                video = DigitalVideo("INTRO.AVI", rect=(0, 0, 320, 200), directory="Video", name="intro")
                parsed, index, record = only_member(video, layout)
                self.assertEqual((record.type, record.name, record.file_name), (10, "intro", "INTRO.AVI"))
                self.assertEqual([reader.be16(record.specific, o, True) for o in (0, 2, 4, 6)], [0, 0, 200, 320])
                header = 20 if layout == "older" else 32
                self.assertEqual(reader.be32(record.info, 0), header)

    def test_exact_newer_record_of_a_named_palette(self):
        _, _, record = only_member(Palette([(255, 0, 16)], name="Pal"))
        info = struct.pack(">IIIII", 32, 0, 0, 0, 0) + bytes(12) + struct.pack(">HIII", 2, 0, 0, 5) + b"\x03Pal\0"
        self.assertEqual(record.info, info)
        self.assertEqual(record.specific, b"")

    def test_exact_older_record_without_a_name(self):
        movie = Movie(layout="older")
        movie.cast.add(Shape("oval", rect=(1, 2, 11, 22), fore=3, back=4, fill=0, line_size=2))
        parsed = reader.ChunkFile(movie.to_bytes())
        index, _ = reader.cast_members(parsed)[1]
        specific = struct.pack(">HhhhhH", 3, 2, 1, 22, 11, 0) + bytes([3, 4, 0, 2, 0])
        info = struct.pack(">IIIII", 20, 0, 0, 0, 0) + struct.pack(">HIII", 2, 0, 0, 0)
        self.assertEqual(parsed.payload(index), struct.pack(">HIBB", 19, len(info), 8, 0) + specific + info)


class SoundTests(unittest.TestCase):
    def test_standard_header_format_one_and_two(self):
        for format_, header_offset in ((1, 20), (2, 14)):
            with self.subTest(format=format_):
                sound = Sound([-128, 0, 127], rate=11025, format=format_)
                parsed, index, record = only_member(sound)
                payload = owned(parsed, index, "snd ")
                self.assertEqual(reader.be32(payload, header_offset - 4), header_offset)
                self.assertEqual(reader.be16(payload, header_offset - 8), 0x8051)
                decoded = reader.sound_header(payload)
                self.assertEqual((decoded["rate"], decoded["channels"], decoded["frames"], decoded["bits"]),
                                 (11025, 1, 3, 8))
                self.assertEqual(decoded["samples"], bytes([0, 128, 255]))
                self.assertEqual(record.flags, 0)

    def test_extended_header_sixteen_bit_stereo_in_both_orders(self):
        samples = [1, -2, 300, -32768]
        for order, packed in (("big", struct.pack(">4h", *samples)), ("little", struct.pack("<4h", *samples))):
            with self.subTest(order=order):
                sound = Sound(samples, rate=44100, bits=16, channels=2, sample_order=order, loop=False)
                parsed, index, record = only_member(sound)
                payload = owned(parsed, index, "snd ")
                decoded = reader.sound_header(payload)
                self.assertEqual((decoded["rate"], decoded["channels"], decoded["frames"], decoded["bits"]),
                                 (44100, 2, 2, 16))
                self.assertEqual(decoded["samples"], packed)
                self.assertEqual(record.flags & 0x10, 0x10)
                self.assertEqual(reader.extended_value(payload[20 + 26:20 + 36]), 44100.0)

    def test_wav_files(self):
        with tempfile.TemporaryDirectory() as folder:
            for width, frames in ((1, bytes([0, 128, 255, 7])), (2, struct.pack("<3h", 1000, -1000, 5))):
                with self.subTest(width=width):
                    path = Path(folder) / f"s{width}.wav"
                    with wave.open(str(path), "wb") as wav:
                        wav.setnchannels(1)
                        wav.setsampwidth(width)
                        wav.setframerate(8000)
                        wav.writeframes(frames)
                    sound = Sound.from_wav(path)
                    self.assertEqual((sound.name, sound.bits, sound.rate), (f"s{width}", 8 * width, 8000))
                    expected = frames if width == 1 else struct.pack(">3h", 1000, -1000, 5)
                    self.assertEqual(sound.data, expected)

    def test_bad_sounds(self):
        cases = (
            (lambda: Sound([128]), "outside -128..127"),
            (lambda: Sound([1, 2, 3], bits=16, channels=2), "not whole frames"),
            (lambda: Sound([1], bits=16, header="standard"), "8-bit mono"),
            (lambda: Sound([1], rate=70000), "sample rate"),
            (lambda: Sound([1], bits=12), "12 bits"),
        )
        for make, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(MovieKitError, message):
                    make()


class TextTests(unittest.TestCase):
    def test_field_text_style_box_and_font_map(self):
        field = Field("Hallo\nwereld", font="Comic Sans MS", size=18, style="bold underline", color=(0, 0, 128),
                      align="center", background=(255, 255, 0), rect=(10, 20, 210, 60), border=1, margin=2,
                      box_shadow=3, text_shadow=4, box_type="fixed", editable=True)
        parsed, index, record = only_member(field)
        self.assertEqual(record.type, 3)
        specific = record.specific
        self.assertEqual(specific[:6], bytes([1, 2, 3, 2]) + struct.pack(">h", 1))
        self.assertEqual([specific[o] for o in (6, 8, 10)], [255, 255, 0])
        self.assertEqual([reader.be16(specific, o) for o in (14, 16, 18, 20)], [20, 10, 60, 210])
        self.assertEqual((specific[24], specific[25] & 1), (4, 1))
        text, run = reader.stxt(owned(parsed, index, "STXT"))
        self.assertEqual(text, b"Hallo\rwereld")
        start, _, _, font, style, _, size, red, green, blue = run
        self.assertEqual((start, style, size, red >> 8, green >> 8, blue >> 8), (0, 5, 18, 0, 0, 128))
        self.assertEqual(reader.font_names(parsed.payload(parsed.first("Fmap")))[font], "Comic Sans MS")

    def test_button_and_more_style_runs(self):
        button = Button(b"Go\x85", kind="radio", runs=[StyleRun(2, font="Arial", size=9)])
        parsed, index, record = only_member(button)
        self.assertEqual((record.type, reader.be16(record.specific, 28)), (7, 2))
        payload = owned(parsed, index, "STXT")
        text, run = reader.stxt(payload)
        self.assertEqual(text, b"Go\x85")
        self.assertEqual(reader.be16(payload, 12 + 3), 2)

    def test_rich_text_levels(self):
        picture = [[0, 7, 15, 15, 0, 0], [15, 15, 15, 15, 15, 15], [0, 0, 0, 0, 0, 0]]
        colors = [[(0, 0, 0)] * 6, [(255, 0, 0)] * 3 + [(0, 0, 0)] * 3, [(0, 0, 0)] * 6]
        rich = RichText("Score", picture=picture, depth=4, color=(0, 0, 0), background=(1, 2, 3), colors=colors)
        parsed, index, record = only_member(rich)
        self.assertEqual(record.specific[25:34], bytes([0, 0, 0, 1, 1, 2, 2, 3, 3]))
        self.assertEqual(owned(parsed, index, "RTE1"), b"Score")
        stream = owned(parsed, index, "RTE2")
        self.assertEqual(stream[:6], struct.pack(">HHH", 6, 3, 4))
        self.assertEqual(stream[6:], bytes([0x00, 1, 0x07, 0x0F, 2, 0x00, 0x00,
                                            0x1F, 255, 0, 0, 0x0F, 3, 0x1F, 0, 0, 0, 0x0F, 3,
                                            0x00, 0x00]))
        with self.assertRaisesRegex(MovieKitError, "0x1F starts a colour change"):
            RichText("x", picture=[[31]], depth=5)

    def test_text_errors(self):
        cases = (
            (lambda: Field("x", style="blinking"), "unknown text style"),
            (lambda: Field("x", align="justify"), "unknown alignment"),
            (lambda: Field("\u20ac\u4e00"), "no Windows-1252 code"),
            (lambda: Button("x", kind="toggle"), "unknown button kind"),
            (lambda: Field("x", rect=(10, 0, 0, 5)), "negative size"),
        )
        for make, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(MovieKitError, message):
                    make()


class OtherMemberTests(unittest.TestCase):
    def test_palette_and_transition_members(self):
        parsed, index, record = only_member(Palette([(255, 0, 16), (1, 2, 3)]))
        self.assertEqual(owned(parsed, index, "CLUT"), bytes.fromhex("ffff 0000 1010 0101 0202 0303"))
        _, _, record = only_member(TransitionMember(23, duration=750, chunk_size=8, change_area=False))
        self.assertEqual((record.type, record.specific), (14, bytes([0, 8, 23, 1]) + struct.pack(">H", 750)))

    def test_member_numbers(self):
        movie = Movie()
        movie.cast.add(Shape(), number=10)
        self.assertEqual(movie.cast.add(Shape()).number, 11)
        cases = ((lambda: movie.cast.add(Shape(), number=0), "out of range"),
                 (lambda: movie.cast.add(Shape(), number=40000), "out of range"),
                 (lambda: movie.cast.add(Shape(), number=10), "already has member 10"),
                 (lambda: movie.cast.add(movie.cast[10]), "already in cast library"),
                 (lambda: movie.cast[3], "has no member 3"))
        for make, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(MovieKitError, message):
                    make()
        parsed = reader.ChunkFile(movie.to_bytes())
        table = parsed.payload(parsed.owned(1024, "CAS*"))
        self.assertEqual(len(table), 11 * 4)
        self.assertEqual(table[:9 * 4], bytes(36))


if __name__ == "__main__":
    unittest.main()
