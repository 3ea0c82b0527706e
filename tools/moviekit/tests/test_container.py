import struct
import unittest

from moviekit import (DeclareLength, EntryPastEnd, Movie, MovieKitError, PatchFile, PatchPayload, TruncateChunk,
                      TruncateFile)
from moviekit.container import ChunkContainer

from . import reader


def small_movie(**options):
    movie = Movie(**options)
    picture = movie.cast.bitmap([[1, 2, 3], [4, 5, 6]], name="pic")
    movie.cast.field("Hello", name="greeting")
    movie.score.add_frame(label="start").sprite(1, picture, loc=(5, 6))
    return movie, picture


class ContainerLayoutTests(unittest.TestCase):
    def test_header_imap_and_map_point_at_every_chunk(self):
        for byte_order in ("RIFX", "XFIR"):
            with self.subTest(byte_order=byte_order):
                data = small_movie(byte_order=byte_order)[0].to_bytes()
                order = "<" if byte_order == "XFIR" else ">"
                self.assertEqual(data[:4], byte_order.encode())
                self.assertEqual(struct.unpack_from(order + "I", data, 4)[0], len(data) - 8)
                self.assertEqual(data[8:12], b"MV93" if byte_order == "RIFX" else b"39VM")
                self.assertEqual(data[12:16], b"imap" if byte_order == "RIFX" else b"pami")
                self.assertEqual(struct.unpack_from(order + "I", data, 24)[0], 44)
                parsed = reader.ChunkFile(data)
                self.assertEqual([c[0] for c in parsed.chunks[:4]], [b"RIFX", b"imap", b"mmap", b"KEY*"])
                self.assertEqual(parsed.chunks[0][2], 0)
                for index, (code, length, offset) in enumerate(parsed.chunks[1:], 1):
                    self.assertEqual(parsed.header_of(index), (code, length))
                    self.assertLessEqual(offset + 8 + length, len(data))
                    self.assertEqual(offset % 2, 0, "chunks start at even offsets")
                for index, owner, code in parsed.keys:
                    self.assertEqual(parsed.chunks[index][0], code)

    def test_both_byte_orders_give_identical_tables_and_payloads(self):
        movie = small_movie()[0]
        big = reader.ChunkFile(movie.to_bytes("RIFX"))
        little = reader.ChunkFile(movie.to_bytes("XFIR"))
        self.assertFalse(big.little)
        self.assertTrue(little.little)
        self.assertEqual(big.chunks, little.chunks)
        self.assertEqual(big.keys, little.keys)
        for index in range(4, len(big.chunks)):
            self.assertEqual(big.payload(index), little.payload(index))

    def test_movie_wide_chunks_are_owned_by_1024(self):
        parsed = reader.ChunkFile(small_movie()[0].to_bytes())
        for code in ("VWCF", "MCsL", "VWSC", "VWLB", "CAS*", "Fmap"):
            with self.subTest(code=code):
                self.assertGreaterEqual(parsed.owned(1024, code), 0)

    def test_file_version_selects_the_layout(self):
        for options, version in (({}, 0x4C1), ({"layout": "older"}, 0x45D), ({"file_version": 1216}, 1216),
                                 ({"file_version": 1217}, 1217)):
            with self.subTest(options=options):
                parsed = reader.ChunkFile(Movie(**options).to_bytes())
                self.assertEqual(parsed.file_version, version)

    def test_conflicting_version_and_layout_is_refused(self):
        with self.assertRaisesRegex(MovieKitError, "selects the newer layout"):
            Movie(file_version=1300, layout="older")
        with self.assertRaisesRegex(MovieKitError, "byte order"):
            Movie(byte_order="middle")

    def test_free_entries_follow_the_used_ones(self):
        movie = small_movie(free_entries=2)[0]
        data = movie.to_bytes()
        map_payload = reader.ChunkFile(data).payload(2)
        used = struct.unpack_from(">i", map_payload, 8)[0]
        entries = [map_payload[24 + 20 * k: 44 + 20 * k] for k in range(used)]
        self.assertEqual([e[:4] for e in entries[-2:]], [b"free", b"free"])
        self.assertEqual([struct.unpack_from(">I", e, 8)[0] for e in entries[-2:]], [0, 0])


class FaultTests(unittest.TestCase):
    def test_truncated_chunk_keeps_map_and_header_consistent(self):
        movie, picture = small_movie()
        intact = reader.ChunkFile(movie.to_bytes())
        movie.add_fault(TruncateChunk(("BITD", picture), 3))
        damaged = reader.ChunkFile(movie.to_bytes())
        index = damaged.owned(reader.cast_members(damaged)[1][0], "BITD")
        self.assertEqual(damaged.chunks[index][1], 3)
        self.assertEqual(damaged.header_of(index)[1], 3)
        self.assertEqual(damaged.payload(index), intact.payload(index)[:3])

    def test_entry_past_end_and_declared_length(self):
        movie, picture = small_movie()
        movie.add_fault(EntryPastEnd("VWSC", beyond=100))
        movie.add_fault(DeclareLength(("CASt", picture), 100000))
        data = movie.to_bytes()
        parsed = reader.ChunkFile(data)
        self.assertEqual(parsed.chunks[parsed.first("VWSC")][2], len(data) + 100)
        cast_index = reader.cast_members(parsed)[1][0]
        self.assertEqual(parsed.chunks[cast_index][1], 100000)
        self.assertEqual(parsed.header_of(cast_index)[1], 100000)

    def test_patch_and_truncate_file(self):
        movie = small_movie()[0]
        movie.add_fault(PatchPayload("CAS*", 0, b"\x80\0\0\0"))
        movie.add_fault(PatchFile(44 + 16, struct.pack(">I", 3)))   # the map's used-entry count
        movie.add_fault(TruncateFile(63))
        data = movie.to_bytes()
        self.assertEqual(len(data), 63)
        movie.faults[-1] = TruncateFile(10 ** 6)
        parsed = reader.ChunkFile(movie.to_bytes())
        self.assertEqual(len(parsed.chunks), 3)
        movie.faults[1] = PatchFile(0, b"")
        parsed = reader.ChunkFile(movie.to_bytes())
        self.assertEqual(parsed.payload(parsed.owned(1024, "CAS*"))[:4], b"\x80\0\0\0")

    def test_bad_selectors_are_named(self):
        movie, picture = small_movie()
        for selector, message in ((("snd ", picture), "owns no"), (("BITD", 5), "has 1"), (999, "not in the map"),
                                  ("mmap", "use PatchFile")):
            with self.subTest(selector=selector):
                movie.faults = [TruncateChunk(selector, 1)]
                with self.assertRaisesRegex(MovieKitError, message):
                    movie.to_bytes()

    def test_container_without_chunks_is_small_but_valid(self):
        container = ChunkContainer("RIFX")
        data = container.to_bytes()
        parsed = reader.ChunkFile(data)
        self.assertEqual(len(parsed.chunks), 4)
        self.assertEqual(parsed.keys, [])


if __name__ == "__main__":
    unittest.main()
