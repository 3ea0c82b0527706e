import struct
import tempfile
import unittest
from pathlib import Path

from moviekit import WINDOWS_PALETTE, CastLib, Movie, MovieKitError, TruncateChunk

from . import reader


def cast_list(parsed):
    """[(name, path, first member, last member, table id)] from the MCsL payload."""
    payload = parsed.payload(parsed.owned(1024, "MCsL"))
    start, count, per_library = reader.be32(payload, 0), reader.be16(payload, 6), reader.be16(payload, 8)
    items = reader.string_list(payload, start)
    out = []
    for library in range(count):
        name, path, _, record = items[1 + library * per_library: 5 + library * per_library]
        out.append((reader.pascal(name) if name else "", reader.pascal(path) if path else "")
                   + struct.unpack(">HHI", record))
    return out


class ConfigurationTests(unittest.TestCase):
    def test_configuration_fields_of_both_layouts(self):
        for layout, palette_offset in (("older", 70), ("newer", 78)):
            with self.subTest(layout=layout):
                movie = Movie(stage=(512, 342), stage_color=7, tempo=24, default_palette=WINDOWS_PALETTE,
                              layout=layout, first_member=3)
                movie.cast.bitmap([[1]])
                parsed = reader.ChunkFile(movie.to_bytes())
                config = parsed.payload(parsed.owned(1024, "VWCF"))
                self.assertEqual(len(config), 100)
                self.assertEqual([reader.be16(config, o, True) for o in (4, 6, 8, 10)], [0, 0, 342, 512])
                self.assertEqual([reader.be16(config, o) for o in (12, 26, 36, 54)],
                                 [3, 7, parsed.file_version, 24])
                self.assertEqual(reader.be16(config, palette_offset, True), -100)   # stored one higher

    def test_default_palette_member(self):
        movie = Movie()
        palette = movie.add_cast("Palettes").palette([(0, 0, 0)] * 256, number=4)
        movie.default_palette = palette
        config = reader.ChunkFile(movie.to_bytes())
        payload = config.payload(config.owned(1024, "VWCF"))
        self.assertEqual((reader.be16(payload, 76), reader.be16(payload, 78)), (2, 4))


class CompiledScriptTests(unittest.TestCase):
    REAL = Path(__file__).resolve().parents[3] / "tests" / "fixtures" / "real" / "compiled-lingo"

    def test_compiled_scripts_are_stored_as_they_are(self):
        factory = [(self.REAL / f"factory{n}.Lscr").read_bytes() for n in (0, 1)]
        names = (self.REAL / "factory.Lnam").read_bytes()
        movie = Movie(layout="older")
        movie.cast.script(compiled=(factory[0], names), name="main")
        movie.cast.script(compiled=(factory[1], names), name="stack")
        parsed = reader.ChunkFile(movie.to_bytes())
        codes = [entry[0] for entry in parsed.chunks]
        self.assertEqual([parsed.payload(i) for i, code in enumerate(codes) if code == b"Lscr"], factory)
        self.assertEqual([parsed.payload(i) for i, code in enumerate(codes) if code == b"Lnam"], [names])

    def test_compiled_scripts_need_one_name_table_of_their_own(self):
        go = (self.REAL / "go.Lscr").read_bytes()
        for other in ({"compiled": (go, b"other names")}, {"lingo": "on a\nend"}):
            movie = Movie(layout="older")
            movie.cast.script(compiled=(go, (self.REAL / "go.Lnam").read_bytes()))
            movie.cast.script(**other)
            with self.assertRaises(MovieKitError):
                movie.to_bytes()
        with self.assertRaises(MovieKitError):
            Movie().cast.script("on a\nend", compiled=(go, b""))


class CastLibraryTests(unittest.TestCase):
    def build(self, byte_order="RIFX", layout=None):
        movie = Movie(byte_order=byte_order, layout=layout)
        movie.cast.bitmap([[1, 2]], name="local")
        shared = movie.add_cast("Shared", external=True, first_member=5)
        icon = shared.bitmap([[3, 3, 3, 3]], name="icon")
        shared.field("Hi", font="Courier New")
        shared.script("on startMovie\n opPushSymbol #shared\nend", name="shared script")
        extra = movie.add_cast("Extra")
        extra.shape()
        frame = movie.score.add_frame()
        if layout != "older":
            frame.sprite(1, icon, loc=(1, 1))
        return movie

    def test_movie_with_an_external_cast(self):
        for byte_order in ("RIFX", "XFIR"):
            with self.subTest(byte_order=byte_order):
                files = self.build(byte_order).files("main.dir")
                self.assertEqual(sorted(files), ["Shared.cxt", "main.dir"])
                movie = reader.ChunkFile(files["main.dir"])
                self.assertEqual(cast_list(movie), [("Internal", "", 1, 1, 1024), ("Shared", "Shared.cxt", 5, 7, 1024),
                                                    ("Extra", "", 1, 1, 1026)])
                self.assertEqual(len(reader.cast_members(movie, 1024)), 1)
                self.assertEqual(len(reader.cast_members(movie, 1026)), 1)
                self.assertEqual(movie.first("Lscr"), -1)
                cast = reader.ChunkFile(files["Shared.cxt"])
                self.assertEqual(cast.little, byte_order == "XFIR")
                self.assertEqual(cast.file_version, movie.file_version)
                members = reader.cast_members(cast, 1024, first_member=5)
                self.assertEqual([m[1].name for m in members.values()], ["icon", "", "shared script"])
                scripts, names = reader.scripts(cast, 1024)
                self.assertEqual(scripts[0].member_number, 7)
                fonts = reader.font_names(cast.payload(cast.first("Fmap")))
                self.assertEqual(list(fonts.values()), ["Courier New"])
                frames, _, _ = reader.decode_score(movie.payload(movie.owned(1024, "VWSC")))
                self.assertEqual([reader.be16(frames[0], 48 + o) for o in (2, 4)], [2, 5])

    def test_write_puts_the_cast_beside_the_movie(self):
        with tempfile.TemporaryDirectory() as folder:
            written = self.build().write(Path(folder) / "sub" / "Main.dxr")
            self.assertEqual(sorted(p.name for p in written), ["Main.dxr", "Shared.cxt"])
            self.assertTrue((Path(folder) / "sub" / "Shared.cxt").is_file())

    def test_older_layout_with_libraries(self):
        files = self.build(layout="older").files("old.dir")
        movie = reader.ChunkFile(files["old.dir"])
        self.assertTrue(movie.older)
        self.assertEqual(len(cast_list(movie)), 3)
        cast = reader.ChunkFile(files["Shared.cxt"])
        self.assertTrue(cast.older)
        self.assertGreaterEqual(cast.owned(1024, "Lctx"), 0)
        self.assertEqual(reader.cast_members(cast, 1024, 5)[7][1].script_id, 1)

    def test_cast_list_choices(self):
        self.assertEqual(reader.ChunkFile(Movie(layout="older").to_bytes()).owned(1024, "MCsL"), -1)
        self.assertGreaterEqual(reader.ChunkFile(Movie().to_bytes()).owned(1024, "MCsL"), 0)
        self.assertEqual(reader.ChunkFile(Movie(cast_list=False).to_bytes()).owned(1024, "MCsL"), -1)
        movie = Movie(cast_list=False)
        movie.add_cast("Two")
        with self.assertRaisesRegex(MovieKitError, "needs its cast list"):
            movie.to_bytes()

    def test_faults_of_an_external_cast(self):
        movie = self.build()
        shared = movie.casts[1]
        shared.add_fault(TruncateChunk("CAS*", 4))
        files = movie.files("m.dir")
        cast = reader.ChunkFile(files["Shared.cxt"])
        self.assertEqual(len(cast.payload(cast.owned(1024, "CAS*"))), 4)

    def test_library_errors(self):
        movie = Movie()
        stray = CastLib("Stray")
        movie.score.add_frame().sprite(1, stray.bitmap([[1]]))
        cases = (
            (lambda: movie.to_bytes(), "which this movie does not use"),
            (lambda: CastLib("", external=True), "needs a name"),
            (lambda: CastLib("Art", external=True, file_name="Pictures.cxt"), "finds it as Art.cxt"),
            (lambda: [movie.add_cast(f"c{i}") for i in range(8)], "at most 8"),
            (lambda: Movie(stage=(0, 480)), "stage size"),
        )
        for make, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(MovieKitError, message):
                    make()

    def test_nothing_is_written_when_a_file_fails(self):
        movie = self.build()
        movie.casts[1].script("on h\n opJump nowhere\nend")
        with tempfile.TemporaryDirectory() as folder:
            with self.assertRaises(MovieKitError):
                movie.write(Path(folder) / "m.dir")
            self.assertEqual(list(Path(folder).iterdir()), [])


if __name__ == "__main__":
    unittest.main()
