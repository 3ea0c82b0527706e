import random
import struct
import tempfile
import unittest
import zlib
from pathlib import Path

from moviekit import WINDOWS_PALETTE, WINDOWS_PALETTE_ALT, Bitmap, Movie, MovieKitError, Palette
from moviekit.bitmap import rle_encode_row
from moviekit.palettes import WINDOWS_COLORS, NearestColor

from . import reader

# The real movie and its BMP sources, committed with the project's test fixtures.
REAL_IMAGES = Path(__file__).resolve().parents[3] / "tests" / "fixtures" / "real"


def written(movie):
    """(parsed file, {number: (index, record)}) of a movie's first cast."""
    parsed = reader.ChunkFile(movie.to_bytes())
    return parsed, reader.cast_members(parsed)


def decoded_pixels(parsed, index, record):
    """Pixels as the player decodes them: one byte per pixel, 1-bit set bits as 0xFF."""
    specific = record.specific
    row_bytes = reader.be16(specific, 0) & 0x0FFF
    top, left, bottom, right = (reader.be16(specific, o, signed=True) for o in (2, 4, 6, 8))
    width, height = right - left, bottom - top
    depth = specific[23] if specific[0] & 0x80 and len(specific) >= 26 else 1
    data = reader.rle_decode(parsed.payload(parsed.owned(index, "BITD")), row_bytes * height)
    rows = []
    for r in range(height):
        row = data[r * row_bytes:(r + 1) * row_bytes]
        if depth == 8:
            rows.append(list(row[:width]))
        else:
            rows.append([0xFF if row[x // 8] >> (7 - x % 8) & 1 else 0 for x in range(width)])
    return rows


def png_bytes(width, height, rows, color_type=2, palette=None):
    def chunk(code, body):
        return struct.pack(">I", len(body)) + code + body + struct.pack(">I", zlib.crc32(code + body))
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0, 0))
    if palette:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


class BitdTests(unittest.TestCase):
    def test_one_bit_example(self):
        # A 4x2 1-bit bitmap has rowBytes 2; stored uncompressed (4 bytes), the
        # stream F0 00 0F 00 shows rows FF FF FF FF and 00 00 00 00 (the 0F lies beyond the width).
        bitmap = Bitmap([[1, 1, 1, 1], [0, 0, 0, 0]], depth=1, compression="none")
        self.assertEqual(bitmap.row_bytes, 2)
        self.assertEqual(bitmap.bitd_payload(), bytes([0xF0, 0x00, 0x00, 0x00]))
        example = Bitmap([[0] * 4] * 2, depth=1, bitd=bytes([0xF0, 0x00, 0x0F, 0x00]))
        for member in (bitmap, example):
            movie = Movie()
            movie.cast.add(member)
            parsed, members = written(movie)
            self.assertEqual(decoded_pixels(parsed, *members[1]), [[0xFF] * 4, [0] * 4])

    def test_run_and_literal_codes(self):
        self.assertEqual(rle_encode_row(bytes([7, 7, 7, 0x2A])), bytes([0xFE, 7, 0x00, 0x2A]))
        self.assertEqual(rle_encode_row(bytes([5]) * 129), bytes([0x81, 5, 0x00, 5]))
        self.assertEqual(rle_encode_row(bytes([1, 2, 3])), bytes([0x02, 1, 2, 3]))
        self.assertEqual(rle_encode_row(bytes(range(130)))[:1], bytes([0x7F]))

    def test_random_rows_round_trip(self):
        generator = random.Random(7)
        for _ in range(300):
            row = bytes(generator.choice((0, 0, 0, 1, 2, 255)) for _ in range(generator.randrange(1, 700)))
            stream = rle_encode_row(row)
            self.assertEqual(reader.rle_decode(stream, len(row), stored_when_equal=False), row)
            self.assertNotIn(0x80, reader_controls(stream))

    def test_streams_given_as_bitd(self):
        # FE 07 01 2A: three copies of 07, then a two-byte literal cut short by the end of the input.
        # (With rowBytes x height = 4 the same four bytes would count as stored data.)
        # 80 05: the control byte 0x80 writes 129 copies.
        for stream, size, expected in ((bytes([0xFE, 0x07, 0x01, 0x2A]), 6, bytes([7, 7, 7, 0x2A, 0, 0])),
                                       (bytes([0x80, 0x05]), 130, bytes([5]) * 129 + b"\0")):
            bitmap = Bitmap([[0] * size], bitd=stream)
            self.assertEqual(bitmap.bitd_payload(), stream)
            self.assertEqual(reader.rle_decode(stream, bitmap.row_bytes), expected)

    def test_round_trip_of_8_bit_rows_in_both_layouts(self):
        rows = [[0] * 10 + [1, 2, 3] + [9] * 3, list(range(16)), [255] * 16]
        for layout in ("older", "newer"):
            with self.subTest(layout=layout):
                movie = Movie(layout=layout)
                movie.cast.bitmap(rows, reg=(3, 1), origin=(10, 20), palette=WINDOWS_PALETTE)
                parsed, members = written(movie)
                index, record = members[1]
                self.assertEqual(decoded_pixels(parsed, index, record), rows)
                specific = record.specific
                self.assertEqual(len(specific), 26 if layout == "older" else 28)
                self.assertEqual(reader.be16(specific, 0), 0x8000 | 16)
                self.assertEqual([reader.be16(specific, o, True) for o in (2, 4, 6, 8, 18, 20)],
                                 [20, 10, 23, 26, 21, 13])
                self.assertEqual(specific[23], 8)
                palette_id = reader.be16(specific, 24 if layout == "older" else 26, signed=True)
                self.assertEqual(palette_id, -100, "built-in ids are stored one higher")

    def test_stream_never_has_the_stored_length(self):
        # FE 09 02 01 02 03 would be exactly as long as the six stored bytes and read as stored.
        rows = [[9, 9, 9, 1, 2, 3]]
        self.assertEqual(len(rle_encode_row(bytes(rows[0]))), 6)
        rle = Bitmap(rows, compression="rle").bitd_payload()
        self.assertNotEqual(len(rle), 6)
        self.assertEqual(reader.rle_decode(rle, 6), bytes(rows[0]))
        self.assertEqual(Bitmap(rows, compression="auto").bitd_payload(), bytes(rows[0]))
        longer = [[9] * 8 + [1, 2, 3, 4]]
        self.assertEqual(Bitmap(longer).bitd_payload(), bytes([0xF9, 9, 3, 1, 2, 3, 4]))

    def test_corrupt_streams_still_differ_from_stored_length(self):
        rows = [[x % 3 for x in range(40)] for _ in range(6)]
        clean = Bitmap(rows, compression="rle")
        for fault in ("truncate", "overrun", "literal-past-end"):
            with self.subTest(fault=fault):
                bitmap = Bitmap(rows, corrupt_rle=fault)
                payload = bitmap.bitd_payload()
                self.assertNotEqual(len(payload), 40 * 6)
                self.assertNotEqual(payload, clean.bitd_payload())
                if fault == "overrun":
                    self.assertEqual(reader.rle_decode(payload, 240), clean.pixel_data())

    def test_one_bit_rows_are_even_and_msb_first(self):
        bitmap = Bitmap([[1] + [0] * 8 + [1]], depth=1)
        self.assertEqual(bitmap.row_bytes, 2)
        self.assertEqual(bitmap.pixel_data(), bytes([0x80, 0x40]))
        movie = Movie()
        movie.cast.add(bitmap)
        _, members = written(movie)
        self.assertEqual(len(members[1][1].specific), 22)

    def test_empty_bitmap(self):
        movie = Movie()
        movie.cast.bitmap([])
        parsed, members = written(movie)
        index, record = members[1]
        self.assertEqual(parsed.payload(parsed.owned(index, "BITD")), b"")
        self.assertEqual(reader.be16(record.specific, 6), 0)


def reader_controls(stream):
    controls = []
    i = 0
    while i < len(stream):
        controls.append(stream[i])
        i += 2 if stream[i] >= 0x80 else stream[i] + 2
    return controls


class NearestColorTests(unittest.TestCase):
    def test_matches_a_full_search(self):
        generator = random.Random(3)
        for colors in (WINDOWS_COLORS, [(generator.randrange(256),) * 3 for _ in range(30)],
                       [(0, 0, 0), (0, 0, 0), (255, 255, 255)]):
            nearest = NearestColor(colors)
            for _ in range(3000):
                color = tuple(generator.randrange(256) for _ in range(3))
                distances = [sum((a - b) ** 2 for a, b in zip(entry, color)) for entry in colors]
                self.assertEqual(nearest(color), distances.index(min(distances)))


class BitmapErrorTests(unittest.TestCase):
    def test_bad_pictures_are_refused(self):
        cases = (
            (lambda: Bitmap([[0] * 4095]), "too large"),
            (lambda: Bitmap([[0]] * 40000, depth=1), "too large"),
            (lambda: Bitmap([[0, 1], [0]]), "row 1 has 1 pixels"),
            (lambda: Bitmap([[256]]), "does not fit 8 bits"),
            (lambda: Bitmap([[2]], depth=2, extended_header=False), "needs the extended header"),
            (lambda: Bitmap([[0]], depth=3), "depth 3"),
            (lambda: Bitmap([[0]], corrupt_rle="scramble"), "corrupt_rle"),
        )
        for make, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(MovieKitError, message):
                    make()

    def test_palette_reference_must_be_in_the_movie(self):
        stray = Palette([(0, 0, 0)])
        movie = Movie()
        movie.cast.bitmap([[1]], palette=stray)
        with self.assertRaisesRegex(MovieKitError, "never added"):
            movie.to_bytes()


class PictureFileTests(unittest.TestCase):
    def test_png_true_colour_is_mapped_to_the_palette(self):
        rows = [[255, 255, 255, 0, 0, 0], [255, 0, 0, 1, 2, 3]]
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "pic.png"
            path.write_bytes(png_bytes(2, 2, rows))
            bitmap = Bitmap.from_file(path, palette=WINDOWS_PALETTE)
            one_bit = Bitmap.from_file(path, depth=1)
        self.assertEqual(bitmap.name, "pic")
        self.assertEqual(bitmap.rows, [[0, 255], [6, 255]])
        self.assertEqual(one_bit.rows, [[0, 1], [1, 1]])

    def test_indexed_png_keeps_or_remaps_indexes(self):
        palette = [(0, 0, 0), (255, 255, 255)]
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "idx.png"
            path.write_bytes(png_bytes(2, 1, [[1, 0]], color_type=3, palette=palette))
            self.assertEqual(Bitmap.from_file(path).rows, [[1, 0]])
            self.assertEqual(Bitmap.from_file(path, remap=True).rows, [[0, 255]])
            self.assertEqual(Palette.from_file(path).colors, palette)

    def test_remapped_bmp_matches_the_authoring_tools_own_bitmap(self):
        # Member 4 of the real movie is the 256-colour smile remapped to the Windows palette; the
        # colours of the picture all exist in it, so mapping by colour gives the same indexes.
        parsed = reader.ChunkFile((REAL_IMAGES / "images.dir").read_bytes())
        index, record = reader.cast_members(parsed)[4]
        expected = decoded_pixels(parsed, index, record)
        bitmap = Bitmap.from_file(REAL_IMAGES / "65x85_smile_256colors.bmp", remap=True,
                                  palette=WINDOWS_PALETTE_ALT)
        movie = Movie()
        movie.cast.add(bitmap)
        ours, members = written(movie)
        pixels = decoded_pixels(ours, *members[1])
        self.assertEqual((len(pixels), len(pixels[0])), (85, 65))
        differing = sum(a != b for row_a, row_b in zip(pixels, expected) for a, b in zip(row_a, row_b))
        self.assertEqual(differing, 0)
        self.assertEqual(record.specific[:10], members[1][1].specific[:10])


if __name__ == "__main__":
    unittest.main()
