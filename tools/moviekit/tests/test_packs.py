import struct
import unittest
import zlib

from moviekit import Movie, MovieKitError, Pack, build_projector, build_setup

from . import reader


def read_pack(image):
    """[(name, bytes)] of a QZPACK01 pack, read the player's way."""
    assert image[-16:-8] == b"QZPACK01"
    table, = struct.unpack_from("<Q", image, len(image) - 8)
    count, = struct.unpack_from("<i", image, table)
    position, end = table + 4, len(image) - 16
    files = []
    while len(files) < count and position + 19 <= end:
        length, = struct.unpack_from("<H", image, position)
        if position + 19 + length > end:
            break
        name = image[position + 2: position + 2 + length].decode("cp1252")
        offset, stored, original, method = struct.unpack_from("<QIIB", image, position + 2 + length)
        data = image[offset:offset + stored]
        if method:
            inflater = zlib.decompressobj(-15)
            data = inflater.decompress(data)
            assert inflater.eof and len(data) == original
        files.append((name, data))
        position += 19 + length
    return files


def extract_projector_movie(image):
    """The movie inside a projector image, with its offsets made relative again."""
    for i in range(len(image) - 8):
        if image[i:i + 4] in (b"59JP", b"PJ93"):
            container, = struct.unpack_from("<I", image, i + 4)
            if container + 32 <= len(image) and image[container:container + 4] == b"XFIR" \
                    and image[container + 8:container + 12] == b"LPPA":
                break
    else:
        return None
    map_offset, = struct.unpack_from("<I", image, container + 24)
    header, entry_size = struct.unpack_from("<HH", image, map_offset + 8)
    used, = struct.unpack_from("<i", image, map_offset + 16)
    for k in range(used):
        entry = map_offset + 8 + header + k * entry_size
        start, = struct.unpack_from("<I", image, entry + 8)
        if image[entry:entry + 4] == b"eliF" and image[start:start + 4] == b"XFIR" \
                and image[start + 8:start + 12] == b"39VM":
            length, = struct.unpack_from("<I", image, start + 4)
            movie = bytearray(image[start:start + length + 8])
            inner_map = struct.unpack_from("<I", movie, 24)[0] - start
            struct.pack_into("<I", movie, 24, inner_map)
            assert movie[inner_map:inner_map + 4] == b"pamm"
            inner_header, inner_size = struct.unpack_from("<HH", movie, inner_map + 8)
            for j in range(struct.unpack_from("<i", movie, inner_map + 16)[0]):
                field = inner_map + 8 + inner_header + j * inner_size + 8
                value, = struct.unpack_from("<I", movie, field)
                if value >= start:
                    struct.pack_into("<I", movie, field, value - start)
            return bytes(movie)
    return None


class PackTests(unittest.TestCase):
    def test_round_trip_stored_and_deflated(self):
        pack = Pack()
        pack.add("Tralum.dxr", b"movie" * 1000)
        pack.add("Video/intro.avi", b"\x00\x01" * 10, compress=False)
        pack.add("empty.txt", b"", compress=False)
        image = pack.append_to(b"MZ-program")
        self.assertTrue(image.startswith(b"MZ-program"))
        self.assertEqual(read_pack(image), [("Tralum.dxr", b"movie" * 1000), ("Video\\intro.avi", b"\x00\x01" * 10),
                                            ("empty.txt", b"")])
        table, = struct.unpack_from("<Q", image, len(image) - 8)
        name_length = len("Tralum.dxr")
        self.assertEqual(image[table + 4 + 2 + name_length + 16], 1)   # method of the first entry
        self.assertLess(struct.unpack_from("<I", image, table + 4 + 2 + name_length + 8)[0], 5000)

    def test_pack_errors(self):
        pack = Pack().add("Data\\A.txt", b"a")
        for make, message in ((lambda: pack.add("data/a.TXT", b"b"), "already holds"),
                              (lambda: pack.add("", b""), "needs a name")):
            with self.subTest(message=message):
                with self.assertRaisesRegex(MovieKitError, message):
                    make()


class ProjectorTests(unittest.TestCase):
    def movie(self):
        movie = Movie(byte_order="XFIR", free_entries=1)
        movie.cast.bitmap([[1, 2, 3]])
        movie.score.add_frame()
        return movie

    def test_extraction_gives_back_the_movie(self):
        movie_bytes = self.movie().to_bytes()
        for marker in (b"PJ93", b"59JP"):
            with self.subTest(marker=marker):
                image = build_projector([movie_bytes], extra_files=[b"not a movie"], marker=marker)
                self.assertTrue(image.startswith(b"MZ"))
                self.assertEqual(extract_projector_movie(image), movie_bytes)

    def test_embedded_offsets_are_absolute_and_free_entries_stay_zero(self):
        movie_bytes = self.movie().to_bytes()
        image = build_projector([self.movie()])
        start = image.index(movie_bytes[:12])
        original = reader.ChunkFile(movie_bytes)
        map_offset, = struct.unpack_from("<I", image, start + 24)
        self.assertEqual(map_offset, 44 + start)
        used, = struct.unpack_from("<i", image, map_offset + 16)
        offsets = [struct.unpack_from("<I", image, map_offset + 32 + 20 * k + 8)[0] for k in range(used)]
        self.assertEqual(offsets[:len(original.chunks) - 1], [c[2] + start for c in original.chunks[:-1]])
        self.assertEqual(offsets[-1], 0)

    def test_setup_image_inflates_to_the_projector(self):
        projector = build_projector([self.movie()])
        setup = build_setup(projector)
        found = None
        for k in range(len(setup) - 17):
            inflater = zlib.decompressobj(-15)
            try:
                if inflater.decompress(setup[k:], 2) == b"MZ":
                    found = k
                    break
            except zlib.error:
                continue
        self.assertIsNotNone(found)
        program = zlib.decompressobj(-15).decompress(setup[found:])
        self.assertGreater(len(program), 100000)
        self.assertEqual(extract_projector_movie(program), self.movie().to_bytes())

    def test_projector_errors(self):
        for make, message in ((lambda: build_projector([Movie().to_bytes("RIFX")]), "little-endian"),
                              (lambda: build_projector([]), "at least one movie"),
                              (lambda: build_projector([Movie()], marker=b"PJ00"), "marker")):
            with self.subTest(message=message):
                with self.assertRaisesRegex(MovieKitError, message):
                    make()


if __name__ == "__main__":
    unittest.main()
