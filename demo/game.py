"""The demo game "Mog and the Lighthouse Lamp", written as a game folder the player can run:

    start.dxr       title; waits for a click with the SkipIntro mouse-down script
    INTRO.dxr       the story so far, with the label "IntroEnd" on its last frame
    quay.dxr        room 1: the cat's name, gulls, the lighthouse door, the way to the cove
    cove.dxr        room 2: drag the plank over the water to reach the lamp
    lighthouse.dxr  room 3: the lamp room; the lamp lights the bay and the game ends
    satchel.dxr     the satchel, opened in a modal window from the rooms

    PYTHONPATH=tools/moviekit python3 -m moviekit build demo/game.py OUTDIR

reads the pictures and sounds that make_assets.py wrote into OUTDIR/assets and writes OUTDIR/game/.
"""

import sys
from pathlib import Path

from moviekit import Bitmap, FilmLoop, Movie, PaletteChange, Score, compile_lingo

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, str(HERE))
from palette import INK, game_colors, index_of, lit_colors, night_colors  # noqa: E402

LINGO = HERE / "lingo"
GLOBALS = "global gCatName, gHasLamp, gPlankPlaced\n"
BLACK = 255

# 16 x 16 cursors: "#" set (black), "." clear inside the mask (white), " " outside.
PAW = """
      ##  ##
     #..##..#
  ## #..##..# ##
 #..# #....# #..#
 #...#..##..#...#
  #..#......#..#
   #..........#
  #............#
  #............#
  #............#
   #..........#
    #........#
     ########
"""
GRAB = """

    ## ## ## ##
   #..#..#..#..#
   #...........#
 ###...........#
 #..#..........#
 #.............#
  #............#
  #...........#
   #.........#
    #########
"""


def cursor_rows(drawing, set_chars):
    lines = drawing.strip("\n").split("\n")
    lines = (lines + [""] * 16)[:16]
    return [[1 if (line.ljust(16)[x] in set_chars) else 0 for x in range(16)] for line in lines]


def lingo(name):
    return (LINGO / (name + ".ls")).read_text()


class Room:
    """One movie of the game with the members every movie has: the palette, the cursors and the
    shared handlers."""

    def __init__(self, assets, stage=(640, 480), tempo=15):
        self.assets = assets
        self.movie = Movie(stage=stage, stage_color=BLACK, tempo=tempo)
        self.cast = self.movie.cast
        self.palette = self.cast.palette(game_colors(), name="game")
        self.movie.default_palette = self.palette
        for name, drawing in (("paw", PAW), ("grab", GRAB)):
            self.cast.bitmap(cursor_rows(drawing, "#"), depth=1, name=name, reg=(5, 2))
            self.cast.bitmap(cursor_rows(drawing, "#."), depth=1, name=name + "Mask", reg=(5, 2))
        self.score = self.movie.score

    def main_script(self, name):
        source = GLOBALS + lingo("common") + "\n" + lingo(name)
        return self.cast.script(lingo=source, kind="movie", name=name)

    def script(self, name, kind="score", member_name=None):
        return self.cast.script(lingo=GLOBALS + lingo(name), kind=kind, name=member_name or name)

    def picture(self, name, reg=None):
        return self.cast.bitmap_file(self.assets / "pictures" / (name + ".png"), remap=True,
                                     palette=self.palette, name=name, reg=reg)

    def backdrop(self, name):
        return self.picture(name, reg=(0, 0))

    def sound(self, name, loop=False):
        return self.cast.sound_file(self.assets / "sounds" / (name + ".wav"), loop=loop, name=name)

    def text(self, text, name, **options):
        return self.cast.field(text, name=name, **options)

    def with_script(self, member, script_name):
        member.script = compile_lingo(GLOBALS + lingo(script_name), script_name)
        return member


def message_field(room, text=""):
    """The line at the bottom of every room, centred on a paper strip."""
    return room.text(text, "message", size=16, style="bold", align="center", color=INK["wooddark"],
                     background=INK["cream"], width=600, height=44, border=1, margin=4, box_type="fixed")


def start_movie(assets):
    room = Room(assets, tempo=10)
    room.main_script("start_main")
    wait = room.script("start_wait")
    background = room.backdrop("title")
    title = room.text("Mog and the\nLighthouse Lamp", "title", font="Times New Roman", size=40,
                      style="bold", align="center", color=INK["lamp"], background=INK["night"], width=460)
    hint = room.text("Click to begin", "clickToBegin", size=18, style="italic", align="center",
                     color=INK["paper"], background=INK["dusk"], width=220)
    credit = room.text("A little tovrank demo game", "credit", size=12, align="right", color=INK["foam"],
                       background=INK["sea"], width=240)
    waves = room.sound("waves", loop=True)
    frame = room.score.add_frame(script=wait, sound1=waves, label="title")
    frame.sprite(1, background, loc=(0, 0))
    frame.sprite(2, title, loc=(90, 40))
    frame.sprite(3, credit, loc=(390, 450))
    frame.sprite(4, hint, loc=(210, 250))
    return room.movie


INTRO_PAGES = [
    ("intro1", "voice1", "Every night, the old lighthouse shines over Puffin Bay."),
    ("intro2", "voice2", "But tonight, the storm blew the great lamp away!"),
    ("intro3", "voice3", "Mog, the keeper's cat, sets out to find it."),
]


def intro_movie(assets):
    room = Room(assets, tempo=1)
    room.main_script("intro_main")
    ending = room.script("intro_end")
    waves = room.sound("waves", loop=True)
    dissolve = room.cast.transition(24, duration=1000, chunk_size=4, name="dissolve")
    for number, (picture_name, voice_name, line) in enumerate(INTRO_PAGES):
        picture = room.backdrop(picture_name)
        voice = room.sound(voice_name)
        words = room.text(line, "page%d" % (number + 1), size=20, align="center", color=INK["paper"],
                          background=INK["night"], width=560, height=36, box_type="fixed", margin=6)
        first = room.score.add_frame(copy_previous=False, sound1=waves, sound2=voice,
                                     transition=dissolve if number else None)
        first.sprite(1, picture, loc=(0, 0))
        first.sprite(2, words, loc=(40, 420))
        room.score.add_frame()
        room.score.add_frame()
    end = room.score.add_frame(script=ending, label="IntroEnd")
    end.sound2 = None
    return room.movie


def quay_movie(assets):
    room = Room(assets)
    room.main_script("quay_main")
    room.script("drifter", kind="parent", member_name="Drifter")
    background = room.backdrop("quay")
    gull_up, gull_down = room.picture("gullUp"), room.picture("gullDown")
    door = room.picture("door")
    satchel = room.picture("satchel")
    mog = room.picture("mog")
    panel = room.picture("namepanel")
    question = room.text("Hello, little cat!\nWhat is your name?", "question", size=20, style="bold",
                         align="center", color=INK["wooddark"], background=INK["paper"], width=360)
    entry = room.text("", "nameEntry", size=20, color=INK["black"], background=(255, 255, 204), width=220,
                      height=30, border=1, margin=3, box_type="fixed", editable=True)
    ok = room.with_script(room.cast.button("OK", name="ok", size=16, style="bold", width=60, height=28), "quay_ok")
    message = message_field(room)
    waves = room.sound("waves", loop=True)
    room.sound("gull")
    room.sound("meow")
    scripts = {name: room.script(name) for name in ("quay_arrive", "quay_arrival", "quay_loop", "quay_gull",
                                                     "quay_door", "quay_sign", "satchel_icon", "mog",
                                                     "quay_name_entry")}
    wipe = room.cast.transition(23, duration=800, chunk_size=8, name="dissolveIn")

    arrive = room.score.add_frame(script=scripts["quay_arrive"], sound1=waves, label="arrive")
    arrive.sprite(1, background, loc=(0, 0))
    arrive.sprite(8, mog, loc=(250, 390), ink="matte")
    arrive.sprite(11, panel, loc=(320, 170), ink="matte")
    arrive.sprite(12, question, loc=(140, 100))
    arrive.sprite(13, entry, loc=(210, 165), script=scripts["quay_name_entry"])
    arrive.sprite(14, ok, loc=(290, 210))

    quay = room.score.add_frame(script=scripts["quay_arrival"], transition=wipe, label="quay")
    for channel in (11, 12, 13, 14):
        quay.clear(channel)
    quay.sprite(3, gull_up, loc=(120, 80), ink="matte", script=scripts["quay_gull"])
    quay.sprite(4, gull_down, loc=(400, 130), ink="matte", script=scripts["quay_gull"])
    quay.sprite(5, door, loc=(510, 278), script=scripts["quay_door"])
    quay.sprite(6, room.picture("arrowOn"), loc=(600, 400), ink="matte", script=scripts["quay_sign"])
    quay.sprite(7, satchel, loc=(600, 40), ink="matte", script=scripts["satchel_icon"])
    quay.sprite(8, mog, loc=(250, 390), ink="matte", script=scripts["mog"])
    quay.sprite(10, message, loc=(20, 430))
    room.score.add_frame(script=scripts["quay_loop"])
    return room.movie


def cove_movie(assets):
    room = Room(assets)
    room.main_script("cove_main")
    room.script("drifter", kind="parent", member_name="Drifter")
    background = room.backdrop("cove")
    ledge = room.cast.shape("rect", width=172, height=2, fore=index_of(INK["wooddark"]), name="ledge")
    water = room.cast.shape("rect", width=60, height=40, fore=index_of(INK["sea"]), name="gap")
    plank = room.picture("plank")
    crab = room.picture("crabA")
    room.picture("crabB")
    lamp = room.picture("lamp")
    mog = room.picture("mog")
    satchel = room.picture("satchel")
    back = room.picture("arrowBack")
    waves = [room.picture("wave%d" % n) for n in (1, 2, 3)]
    loop_score = Score()
    for wave in waves:
        loop_score.add_frame(copy_previous=False).sprite(1, wave, loc=(62, 14), ink="matte")
    splash = room.cast.film_loop(loop_score, name="splash")
    message = message_field(room)
    sea = room.sound("waves", loop=True)
    for name in ("scrape", "chime", "meow"):
        room.sound(name)
    scripts = {name: room.script(name) for name in ("cove_frame", "cove_plank", "cove_lamp", "cove_back",
                                                     "satchel_icon", "mog")}

    frame = room.score.add_frame(script=scripts["cove_frame"], sound1=sea, label="rocks")
    frame.sprite(1, background, loc=(0, 0))
    frame.sprite(4, ledge, loc=(150, 309), fore=index_of(INK["wooddark"]))
    frame.sprite(5, water, loc=(290, 300), fore=index_of(INK["sea"]))
    frame.sprite(6, plank, loc=(150, 302), script=scripts["cove_plank"])
    frame.sprite(7, splash, loc=(320, 380))
    frame.sprite(8, crab, loc=(120, 400), ink="matte")
    frame.sprite(9, lamp, loc=(540, 258), ink="matte", script=scripts["cove_lamp"])
    frame.sprite(10, back, loc=(45, 40), ink="matte", script=scripts["cove_back"])
    frame.sprite(12, mog, loc=(90, 262), ink="matte", script=scripts["mog"])
    frame.sprite(13, satchel, loc=(600, 40), ink="matte", script=scripts["satchel_icon"])
    frame.sprite(14, message, loc=(20, 430))
    return room.movie


def lighthouse_movie(assets):
    room = Room(assets)
    room.main_script("lighthouse_main")
    night = room.cast.palette(night_colors(), name="night")
    room.cast.palette(lit_colors(), name="lit")
    background = room.backdrop("lamproom")
    socket = room.cast.shape("rect", width=64, height=10, fore=index_of(INK["night"]), name="socket")
    lamp = room.picture("lamp")
    beam = room.picture("beam")
    mog = room.picture("mog")
    message = message_field(room)
    the_end = room.text("The End", "theEnd", font="Times New Roman", size=44, style="bold italic",
                        align="center", color=INK["lampdeep"], background=INK["deepsky"], width=300)
    again = room.with_script(room.cast.button("Play again", name="again", size=14, width=110, height=28),
                             "lighthouse_again")
    quit_button = room.with_script(room.cast.button("Quit", name="quit", size=14, style="bold", width=80,
                                                    height=28), "lighthouse_quit")
    wind = room.sound("wind", loop=True)
    room.sound("hum")
    hooray = room.sound("hooray")
    scripts = {name: room.script(name) for name in ("lighthouse_dark", "lighthouse_socket", "lighthouse_lit",
                                                     "mog")}

    dark = room.score.add_frame(script=scripts["lighthouse_dark"], sound1=wind, label="dark",
                                palette=PaletteChange(night, rate=24))
    dark.sprite(1, background, loc=(0, 0))
    dark.sprite(5, socket, loc=(288, 314), fore=index_of(INK["night"]), script=scripts["lighthouse_socket"])
    dark.sprite(9, mog, loc=(160, 400), ink="matte", script=scripts["mog"])
    dark.sprite(10, message, loc=(20, 430))

    lit = room.score.add_frame(script=scripts["lighthouse_lit"], sound2=hooray, label="lit")
    lit.clear(5)
    lit.sprite(6, beam, loc=(320, 180), ink="matte")
    lit.sprite(7, lamp, loc=(320, 292), ink="matte")
    lit.sprite(11, the_end, loc=(170, 60))
    lit.sprite(12, again, loc=(400, 360))
    lit.sprite(13, quit_button, loc=(530, 360))
    return room.movie


def satchel_movie(assets):
    room = Room(assets, stage=(320, 240))
    room.main_script("satchel_main")
    panel = room.backdrop("satchelpanel")
    title = room.text("Mog's satchel", "satchelTitle", size=18, style="bold", align="center",
                      color=INK["lampbright"], background=INK["leatherdark"], width=280)
    bone = room.picture("fishbone")
    lamp = room.picture("lamp")
    note = room.text("", "note", size=13, align="center", color=INK["wooddark"], background=INK["cream"],
                     width=270, height=40, box_type="fixed")
    close = room.with_script(room.cast.button("Close", name="close", size=14, width=80, height=26),
                             "satchel_close")
    scripts = {name: room.script(name) for name in ("satchel_frame", "satchel_bone", "satchel_lamp")}
    frame = room.score.add_frame(script=scripts["satchel_frame"])
    frame.sprite(1, panel, loc=(0, 0))
    frame.sprite(2, title, loc=(20, 18))
    frame.sprite(3, bone, loc=(95, 90), ink="matte", script=scripts["satchel_bone"])
    frame.sprite(4, lamp, loc=(220, 95), ink="matte", script=scripts["satchel_lamp"])
    frame.sprite(5, note, loc=(25, 130))
    frame.sprite(6, close, loc=(120, 192))
    return room.movie


def build(out):
    assets = Path(out.dir) / "assets"
    out.save(start_movie(assets), "game/start.dxr")
    out.save(intro_movie(assets), "game/INTRO.dxr")
    out.save(quay_movie(assets), "game/quay.dxr")
    out.save(cove_movie(assets), "game/cove.dxr")
    out.save(lighthouse_movie(assets), "game/lighthouse.dxr")
    out.save(satchel_movie(assets), "game/satchel.dxr")
