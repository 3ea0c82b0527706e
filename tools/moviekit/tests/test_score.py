import struct
import unittest

from moviekit import (WINDOWS_PALETTE, Bitmap, FilmLoop, Movie, MovieKitError, PaletteChange, Score, Transition,
                      TransitionMember)

from . import reader


def score_of(movie):
    parsed = reader.ChunkFile(movie.to_bytes())
    payload = parsed.payload(parsed.owned(1024, "VWSC"))
    return payload, reader.decode_score(payload)


def word(buffer, offset, signed=False):
    return reader.be16(buffer, offset, signed)


class FrameChangeTests(unittest.TestCase):
    def test_header_and_unchanged_frame_has_length_two(self):
        movie = Movie()
        picture = movie.cast.bitmap([[1]])
        movie.score.add_frame().sprite(1, picture, loc=(3, 4))
        movie.score.add_frame()
        payload, (frames, record, channels) = score_of(movie)
        self.assertEqual(struct.unpack_from(">IIIHHH", payload), (len(payload), 20, 2, 13, 24, 50))
        first_length = word(payload, 20)
        self.assertEqual(word(payload, 20 + first_length), 2)
        self.assertEqual(len(frames), 2)
        self.assertEqual(frames[0], frames[1])

    def test_change_records_cover_only_changed_bytes(self):
        movie = Movie()
        picture = movie.cast.bitmap([[1] * 10] * 10)
        movie.score.add_frame().sprite(3, picture, loc=(100, 200))
        movie.score.add_frame().sprites[3].loc = (400, 200)
        movie.score.add_frame().sprites[3].loc = (401, 200)
        payload, _ = score_of(movie)
        second = 20 + word(payload, 20)
        third = second + word(payload, second)
        # Frame 2: one record of two bytes (locH) at 48 + 2 * 24 + 14; frame 3: only its low byte.
        self.assertEqual(payload[second:third], struct.pack(">HHHH", 8, 2, 48 + 2 * 24 + 14, 400))
        self.assertEqual(payload[third:], struct.pack(">HHHB", 7, 1, 48 + 2 * 24 + 15, 401 & 0xFF))

    def test_newer_sprite_and_main_channels(self):
        movie = Movie()
        picture = movie.cast.bitmap([[1] * 30] * 20)
        behaviour = movie.cast.script("on mouseUp\nend", kind="score")
        frame_script = movie.cast.script("on exitFrame\nend", kind="score")
        music = movie.cast.sound([0, 1])
        wipe = movie.cast.transition(7, duration=500, chunk_size=4, change_area=True)
        other = movie.add_cast("Other")
        palette = other.palette([(0, 0, 0)] * 256)
        frame = movie.score.add_frame(tempo=20, script=frame_script, sound2=music, transition=wipe,
                                      palette=PaletteChange(palette, rate=5, flags=2))
        frame.sprite(48, picture, loc=(-5, 300), ink="matte", fore=10, back=20, trails=True, stretch=True,
                     blend=50, script=behaviour, width=60)
        _, (frames, record, channels) = score_of(movie)
        buffer = frames[0]
        self.assertEqual([word(buffer, o) for o in range(0, 16, 2)], [1, 3, 0, 0, 1, 4, 1, 5])
        self.assertEqual(buffer[21], 20)
        self.assertEqual((word(buffer, 24), word(buffer, 26), buffer[28], buffer[29]), (2, 1, 5, 2))
        base = 48 + 24 * 47
        sprite = buffer[base:base + 24]
        self.assertEqual(sprite[0], 1)
        self.assertEqual(sprite[1], 8 | 0x40 | 0x80)
        self.assertEqual([word(sprite, o) for o in (2, 4, 6, 8)], [1, 1, 1, 2])
        self.assertEqual((sprite[10], sprite[11]), (10, 20))
        self.assertEqual([word(sprite, o, True) for o in (12, 14, 16, 18)], [300, -5, 20, 60])
        self.assertEqual(sprite[21], 50)

    def test_older_layout_records_and_transition_byte(self):
        movie = Movie(layout="older")
        picture = movie.cast.bitmap([[1] * 8] * 4)
        script = movie.cast.script("on exitFrame\nend", kind="score")
        for change_area, expected in ((False, 0x84), (True, 0x04)):
            with self.subTest(change_area=change_area):
                movie.score = Score()
                frame = movie.score.add_frame(tempo=30, script=script, sound1=picture,
                                              transition=Transition(12, 1000, 2, change_area),
                                              palette=WINDOWS_PALETTE)
                frame.sprite(2, picture, loc=(7, 9), ink=36, blend=3)
                payload, (frames, record, channels) = score_of(movie)
                self.assertEqual((record, channels), (20, 50))
                buffer = frames[0]
                self.assertEqual((buffer[2], buffer[3], buffer[4], buffer[5]), (expected, 2, 30, 12))
                self.assertEqual((word(buffer, 6), word(buffer, 16), word(buffer, 20, True)), (1, 2, -101))
                sprite = buffer[40 + 20:40 + 40]
                self.assertEqual((sprite[1], sprite[5], word(sprite, 6)), (1, 36, 1))
                self.assertEqual([word(sprite, o) for o in (8, 10, 12, 14)], [9, 7, 4, 8])
                self.assertEqual(sprite[19], 3)

    def test_channel_count_and_raw_change_records(self):
        movie = Movie(layout="older")
        picture = movie.cast.bitmap([[1]])
        movie.score = Score(channels=10)
        frame = movie.score.add_frame()
        frame.sprite(8, picture)
        frame.raw_change(10 * 20 + 30, bytes(range(1, 13)))   # reaches past N * 20 + 40
        payload, (frames, record, channels) = score_of(movie)
        self.assertEqual(channels, 10)
        self.assertEqual(frames[0][10 * 20 + 30:10 * 20 + 42], bytes(12))
        self.assertIn(bytes(range(1, 13)), payload)
        frame.sprite(9, picture)
        with self.assertRaisesRegex(MovieKitError, "beyond the score's 8 channels"):
            movie.to_bytes()

    def test_add_frame_continues_sprites_but_not_one_frame_settings(self):
        score = Score()
        picture = Bitmap([[1]])
        first = score.add_frame(tempo=5, transition=Transition(1), palette=-1, sound1=picture, script=picture)
        first.sprite(1, picture)
        second = score.add_frame()
        self.assertEqual((second.tempo, second.transition, second.palette), (0, None, None))
        self.assertIs(second.sound1, picture)
        self.assertIsNot(second.sprites[1], first.sprites[1])
        self.assertEqual(score.add_frame(copy_previous=False).sprites, {})


class ScoreErrorTests(unittest.TestCase):
    def test_bad_scores_are_refused(self):
        def movie_with(setup, layout=None):
            movie = Movie(layout=layout)
            picture = movie.cast.bitmap([[1]])
            setup(movie, picture)
            return movie

        cases = (
            (lambda m, p: m.score.add_frame().sprite(49, p), None, "sprite channel 49"),
            (lambda m, p: m.score.add_frame().sprite(1, Bitmap([[1]])), None, "never added"),
            (lambda m, p: m.score.add_frame(transition=Transition(3)), None, "no frame-header transitions"),
            (lambda m, p: m.score.add_frame(transition=TransitionMember(3)), "older", "frame-header transitions"),
            (lambda m, p: m.score.add_frame().sprite(1, m.add_cast("Two").bitmap([[1]])), "older",
             "can only refer to library 1"),
            (lambda m, p: m.score.add_frame(tempo=300), None, "tempo 300"),
            (lambda m, p: m.score.label("nowhere", 5), None, "frame 5"),
            (lambda m, p: m.score.add_frame().sprite(1, p, loc=(40000, 0)), None, "locH"),
        )
        for setup, layout, message in cases:
            with self.subTest(message=message):
                with self.assertRaisesRegex(MovieKitError, message):
                    movie_with(setup, layout).to_bytes()
        with self.assertRaisesRegex(MovieKitError, "multiples of 250"):
            Transition(1, duration=300)
        with self.assertRaisesRegex(MovieKitError, "unknown ink"):
            Score().add_frame().sprite(1, None, ink="sparkle")


class LabelTests(unittest.TestCase):
    def test_labels_keep_file_order_and_texts(self):
        movie = Movie()
        for _ in range(3):
            movie.score.add_frame()
        movie.label("Start", 1)
        movie.label("start", 3)
        movie.label("x" * 70, 2)
        parsed = reader.ChunkFile(movie.to_bytes())
        payload = parsed.payload(parsed.owned(1024, "VWLB"))
        self.assertEqual(payload[:2 + 16], struct.pack(">H8H", 3, 1, 0, 3, 5, 2, 10, 0, 80))
        self.assertEqual(reader.decode_labels(payload), [("Start", 1), ("start", 3), ("x" * 63, 2)])


class FilmLoopTests(unittest.TestCase):
    def test_film_loop_score_is_owned_by_its_member(self):
        movie = Movie()
        ball = movie.cast.bitmap([[1] * 10] * 6, reg=(0, 0))
        loop_score = Score()
        loop_score.add_frame().sprite(1, ball, loc=(5, 5))
        loop_score.add_frame().sprites[1].loc = (30, 20)
        loop = movie.cast.add(FilmLoop(loop_score))
        movie.score.add_frame().sprite(1, loop, loc=(100, 100))
        parsed = reader.ChunkFile(movie.to_bytes())
        index, record = reader.cast_members(parsed)[loop.number]
        self.assertEqual(record.type, 2)
        self.assertEqual([reader.be16(record.specific, o, True) for o in (0, 2, 4, 6)], [5, 5, 26, 40])
        frames, _, _ = reader.decode_score(parsed.payload(parsed.owned(index, "VWSC")))
        self.assertEqual(len(frames), 2)
        self.assertEqual(word(frames[1], 48 + 2), 0xFFFF)   # the loop's own library
        main_frames, _, _ = reader.decode_score(parsed.payload(parsed.owned(1024, "VWSC")))
        self.assertEqual([word(main_frames[0], 48 + o) for o in (16, 18)], [21, 35])


if __name__ == "__main__":
    unittest.main()
