"""Draws the demo game's pictures with ImageMagick and makes its sounds with sox (voices with
espeak-ng when it is installed, sox tones otherwise).

    python3 make_assets.py OUTDIR      writes OUTDIR/pictures/*.png, OUTDIR/sounds/*.wav, OUTDIR/assets.stamp

Every picture is drawn in the colours of palette.py and mapped onto that palette without dithering,
so the game description can take its indexes as they are.
"""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, str(Path(__file__).resolve().parent))
from palette import INK, game_colors, hex_color  # noqa: E402

STAGE = (640, 480)


def c(name):
    return hex_color(INK[name])


def run(command):
    subprocess.run(command, check=True)


# -- pictures ----------------------------------------------------------------------------------

def write_palette_image(path):
    """A 16 x 16 picture of the game palette, the target of -remap."""
    pixels = "".join("%d %d %d\n" % rgb for rgb in game_colors())
    ppm = path.with_suffix(".ppm")
    ppm.write_text("P3\n16 16\n255\n" + pixels)
    run(["convert", str(ppm), str(path)])
    ppm.unlink()


class Picture:
    """An ImageMagick drawing: a list of (fill, stroke, stroke width, primitive)."""

    def __init__(self, name, size, background="white"):
        self.name, self.size, self.background = name, size, background
        self.steps = []

    def draw(self, fill, primitive, stroke=None, width=1):
        self.steps += ["-fill", c(fill) if fill else "none", "-stroke", c(stroke) if stroke else "none",
                       "-strokewidth", str(width), "-draw", primitive]
        return self

    def gradient(self, top, bottom, height):
        self.steps += ["(", "-size", "%dx%d" % (self.size[0], height), "gradient:%s-%s" % (c(top), c(bottom)),
                       ")", "-geometry", "+0+0", "-composite"]
        return self

    def save(self, folder, palette_image):
        command = ["convert", "-size", "%dx%d" % self.size, "xc:" + c(self.background), "+antialias"]
        command += self.steps
        command += ["+dither", "-remap", str(palette_image), "-type", "Palette", "PNG8:" + str(folder / (self.name + ".png"))]
        run(command)


def stars(picture, count, seed, top=0, bottom=200):
    state = seed
    for _ in range(count):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        x = state % picture.size[0]
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        y = top + state % (bottom - top)
        picture.draw("lampbright" if state % 3 else "paper", "point %d,%d" % (x, y))
        if state % 5 == 0:
            picture.draw("paper", "rectangle %d,%d %d,%d" % (x, y, x + 1, y + 1))


def sea(picture, top, waves=True):
    width, height = picture.size
    picture.draw("sea", "rectangle 0,%d %d,%d" % (top, width, height))
    if waves:
        for row, y in enumerate(range(top + 12, height, 22)):
            for x in range((row % 2) * 30, width, 60):
                picture.draw(None, "arc %d,%d %d,%d 200,340" % (x, y, x + 30, y + 10), stroke="sealight", width=2)


def lighthouse(picture, x, base, height, lit):
    """A striped tower with its lamp room on top; x is the centre, base the ground line."""
    top = base - height
    half_bottom, half_top = 42, 28
    picture.draw("paper", "polygon %d,%d %d,%d %d,%d %d,%d" % (x - half_bottom, base, x + half_bottom, base,
                                                           x + half_top, top, x - half_top, top))
    for band in range(1, 4):
        y0 = base - band * height // 4 + 18
        y1 = y0 - 22
        picture.draw("red", "polygon %d,%d %d,%d %d,%d %d,%d" % (
            x - half_bottom + (base - y0) * (half_bottom - half_top) // height, y0,
            x + half_bottom - (base - y0) * (half_bottom - half_top) // height, y0,
            x + half_bottom - (base - y1) * (half_bottom - half_top) // height, y1,
            x - half_bottom + (base - y1) * (half_bottom - half_top) // height, y1))
    picture.draw("stonedark", "rectangle %d,%d %d,%d" % (x - 38, top - 6, x + 38, top))
    picture.draw("lamp" if lit else "night", "rectangle %d,%d %d,%d" % (x - 22, top - 46, x + 22, top - 6),
                 stroke="black", width=3)
    picture.draw("black", "polygon %d,%d %d,%d %d,%d" % (x - 30, top - 46, x + 30, top - 46, x, top - 70))
    if lit:
        picture.draw("lampbright", "polygon %d,%d %d,%d %d,%d" % (x + 22, top - 26, x + 260, top - 80, x + 260, top + 20))
        picture.draw("lampbright", "polygon %d,%d %d,%d %d,%d" % (x - 22, top - 26, x - 260, top - 80, x - 260, top + 20))


def cat(picture, x, y, scale=1):
    """Mog: a ginger cat sitting, facing right; (x, y) is the bottom of its front paws."""
    s = scale

    def p(dx, dy):
        return "%d,%d" % (x + dx * s, y + dy * s)

    picture.draw("ginger", "ellipse %s %d,%d 0,360" % (p(-10, -22), 26 * s, 22 * s), stroke="wooddark", width=2)
    picture.draw("ginger", "ellipse %s %d,%d 0,360" % (p(14, -50), 17 * s, 15 * s), stroke="wooddark", width=2)
    picture.draw("ginger", "polygon %s %s %s" % (p(2, -58), p(4, -74), p(12, -62)), stroke="wooddark", width=2)
    picture.draw("ginger", "polygon %s %s %s" % (p(18, -63), p(28, -74), p(28, -56)), stroke="wooddark", width=2)
    picture.draw("grass", "circle %s %s" % (p(10, -52), p(12, -52)))
    picture.draw("grass", "circle %s %s" % (p(22, -52), p(24, -52)))
    picture.draw("pink", "polygon %s %s %s" % (p(15, -45), p(19, -45), p(17, -42)))
    picture.draw(None, "line %s %s" % (p(20, -44), p(36, -47)), stroke="wooddark")
    picture.draw(None, "line %s %s" % (p(20, -42), p(36, -40)), stroke="wooddark")
    for dx in (-6, 8):
        picture.draw("ginger", "ellipse %s %d,%d 0,360" % (p(dx, -3), 6 * s, 4 * s), stroke="wooddark", width=2)
    picture.draw(None, "bezier %s %s %s %s" % (p(-34, -10), p(-52, -14), p(-50, -44), p(-40, -52)),
                 stroke="ginger", width=6 * s)
    for dy in (-30, -20):
        picture.draw(None, "line %s %s" % (p(-20, dy), p(-4, dy - 4)), stroke="wooddark", width=2)


def gull(picture, wings_up):
    w, h = picture.size
    mid = w // 2
    tip = 2 if wings_up else h - 3
    picture.draw(None, "polyline 2,%d %d,%d %d,%d %d,%d %d,%d" % (tip, mid - 8, h // 2, mid, h // 2 + 3, mid + 8, h // 2,
                                                             w - 3, tip), stroke="paper", width=4)
    picture.draw(None, "polyline 2,%d %d,%d %d,%d" % (tip, mid - 8, h // 2, mid, h // 2 + 3), stroke="stonedark")
    picture.draw("lampdeep", "point %d,%d" % (mid, h // 2 + 4))


def lamp(picture, lit=True):
    w, h = picture.size
    picture.draw("stonedark", "rectangle %d,%d %d,%d" % (w // 2 - 14, h - 12, w // 2 + 14, h - 2))
    picture.draw("lamp" if lit else "stonelight", "ellipse %d,%d %d,%d 0,360" % (w // 2, h // 2 - 2, w // 2 - 6, h // 2 - 10),
                 stroke="lampdeep", width=3)
    picture.draw("lampbright", "ellipse %d,%d 6,9 0,360" % (w // 2 - 6, h // 2 - 8))
    picture.draw("stonedark", "rectangle %d,%d %d,%d" % (w // 2 - 4, 0, w // 2 + 4, 8))


def draw_pictures(folder, palette_image):
    pictures = []
    width, height = STAGE

    title = Picture("title", STAGE, background="night")
    title.gradient("night", "dusk", 330)
    stars(title, 70, 7, 0, 250)
    sea(title, 330)
    title.draw("stonedark", "polygon 380,480 430,360 560,330 640,350 640,480")
    lighthouse(title, 520, 345, 190, lit=False)
    cat(title, 140, 440, 2)
    pictures.append(title)

    calm = Picture("intro1", STAGE, background="night")
    calm.gradient("night", "sky", 320)
    stars(calm, 60, 11, 0, 220)
    calm.draw("lampbright", "circle 90,70 90,100")
    sea(calm, 320)
    calm.draw("stonedark", "polygon 240,480 300,350 420,320 520,345 560,480")
    lighthouse(calm, 400, 330, 200, lit=True)
    pictures.append(calm)

    storm = Picture("intro2", STAGE, background="night")
    storm.gradient("night", "stonedark", 320)
    for x, y, r in ((80, 60, 70), (220, 40, 80), (380, 70, 90), (540, 50, 80)):
        storm.draw("stonedark", "circle %d,%d %d,%d" % (x, y, x + r, y))
    storm.draw("lampbright", "polygon 300,0 270,90 300,90 250,200 330,70 300,70 330,0")
    sea(storm, 320)
    for x in range(0, width, 80):
        storm.draw("foam", "polygon %d,330 %d,300 %d,330" % (x, x + 30, x + 60))
    storm.draw("stonedark", "polygon 240,480 300,350 420,320 520,345 560,480")
    lighthouse(storm, 400, 330, 200, lit=False)
    storm.draw("lamp", "circle 590,110 590,126", stroke="lampdeep", width=3)
    storm.draw(None, "bezier 420,80 480,40 540,140 575,110", stroke="paper", width=2)
    pictures.append(storm)

    search = Picture("intro3", STAGE, background="night")
    search.gradient("deepsky", "dusk", 300)
    stars(search, 30, 3, 0, 160)
    search.draw("brick", "rectangle 120,120 520,420", stroke="wooddark", width=4)
    search.draw("night", "rectangle 200,170 440,330", stroke="wood", width=10)
    search.draw(None, "line 320,170 320,330", stroke="wood", width=6)
    search.draw("cream", "rectangle 180,330 460,350", stroke="wood", width=2)
    cat(search, 300, 332, 2)
    search.draw("sand", "rectangle 0,420 640,480")
    pictures.append(search)

    quay = Picture("quay", STAGE, background="dusk")
    quay.gradient("deepsky", "dusk", 290)
    stars(quay, 40, 5, 0, 150)
    quay.draw("lampbright", "circle 370,60 370,82")
    quay.draw("deepsky", "circle 380,54 370,70")
    sea(quay, 290)
    quay.draw("stone", "polygon 0,340 640,370 640,480 0,480")
    for x in range(0, width, 48):
        quay.draw(None, "line %d,%d %d,480" % (x, 340 + x * 30 // 640, x - 10), stroke="stonedark")
    quay.draw(None, "line 0,340 640,370", stroke="stonelight", width=3)
    quay.draw("brick", "rectangle 20,200 190,350", stroke="wooddark", width=3)
    quay.draw("wooddark", "polygon 5,205 105,130 205,205")
    quay.draw("lamp", "rectangle 40,240 80,280", stroke="wooddark", width=3)
    quay.draw("wood", "rectangle 120,270 160,350", stroke="wooddark", width=2)
    quay.draw("stonedark", "polygon 420,365 450,300 560,290 600,372")
    lighthouse(quay, 510, 310, 230, lit=False)
    quay.draw("wood", "polygon 250,330 380,330 365,350 265,350", stroke="wooddark", width=2)
    quay.draw(None, "line 315,330 315,250", stroke="wooddark", width=3)
    quay.draw("paper", "polygon 318,255 360,320 318,320")
    pictures.append(quay)

    cove = Picture("cove", STAGE, background="dusk")
    cove.gradient("deepsky", "sealight", 250)
    stars(cove, 20, 9, 0, 120)
    sea(cove, 250)
    cove.draw("stonedark", "polygon 0,280 60,290 262,310 262,480 0,480", stroke="black", width=2)
    cove.draw("stonedark", "polygon 378,310 560,290 640,280 640,480 378,480", stroke="black", width=2)
    cove.draw("stone", "polygon 2,284 60,294 258,313 258,340 2,340")
    cove.draw("stone", "polygon 382,313 560,294 638,284 638,340 382,340")
    cove.draw("sand", "rectangle 0,430 640,480")
    for x in (20, 90, 470, 600):
        cove.draw("grass", "polygon %d,430 %d,400 %d,430" % (x, x + 8, x + 16))
    pictures.append(cove)

    room = Picture("lamproom", STAGE, background="stonedark")
    room.draw("stone", "rectangle 0,0 640,480")
    room.draw("deepsky", "rectangle 60,40 580,300", stroke="black", width=8)
    stars(room, 25, 13, 50, 200)
    room.draw("sea", "rectangle 64,210 576,296")
    for x in (190, 320, 450):
        room.draw(None, "line %d,40 %d,300" % (x, x), stroke="black", width=8)
    room.draw("stonelight", "rectangle 0,300 640,330")
    room.draw("wood", "rectangle 0,330 640,480")
    for y in range(350, 480, 30):
        room.draw(None, "line 0,%d 640,%d" % (y, y), stroke="wooddark", width=2)
    room.draw("stonedark", "polygon 270,440 370,440 350,330 290,330", stroke="black", width=2)
    room.draw("stonelight", "rectangle 280,320 360,332", stroke="black", width=2)
    pictures.append(room)

    satchel = Picture("satchelpanel", (320, 240), background="leather")
    satchel.draw("leatherdark", "roundrectangle 6,6 313,233 16,16", stroke="sand", width=3)
    satchel.draw(None, "roundrectangle 14,14 305,225 12,12", stroke="cream", width=1)
    satchel.draw("cream", "rectangle 20,50 300,175", stroke="wooddark", width=2)
    pictures.append(satchel)

    panel = Picture("namepanel", (420, 170), background="white")
    panel.draw("cream", "roundrectangle 2,2 417,167 18,18", stroke="wooddark", width=4)
    panel.draw("paper", "roundrectangle 12,12 407,157 12,12")
    pictures.append(panel)

    mog = Picture("mog", (120, 100))
    cat(mog, 60, 96)
    pictures.append(mog)

    for name, up in (("gullUp", True), ("gullDown", False)):
        picture = Picture(name, (44, 22))
        gull(picture, up)
        pictures.append(picture)

    for name, legs in (("crabA", 0), ("crabB", 1)):
        crab = Picture(name, (44, 26))
        crab.draw("red", "ellipse 22,15 14,9 0,360", stroke="brick", width=2)
        for side in (-1, 1):
            for k in range(3):
                dx = side * (12 + k * 4)
                crab.draw(None, "line %d,18 %d,%d" % (22 + dx, 22 + dx + side * 4, 24 + (k + legs) % 2 * 2),
                          stroke="brick", width=2)
            crab.draw("red", "circle %d,6 %d,6" % (22 + side * 16, 22 + side * 16 + 4))
        crab.draw("black", "point 19,10")
        crab.draw("black", "point 25,10")
        pictures.append(crab)

    for name, lit in (("lamp", True), ("lampCold", False)):
        picture = Picture(name, (56, 64))
        lamp(picture, lit)
        pictures.append(picture)

    plank = Picture("plank", (136, 18))
    plank.draw("wood", "rectangle 1,2 134,15", stroke="wooddark", width=2)
    for x in (30, 70, 105):
        plank.draw(None, "line %d,5 %d,12" % (x, x + 6), stroke="wooddark")
    pictures.append(plank)

    door = Picture("door", (44, 66))
    door.draw("wood", "roundrectangle 2,2 41,65 16,16", stroke="wooddark", width=3)
    door.draw("lampdeep", "circle 33,38 33,41")
    pictures.append(door)

    bag = Picture("satchel", (60, 52))
    bag.draw("leather", "roundrectangle 4,14 55,49 8,8", stroke="leatherdark", width=3)
    bag.draw("leatherdark", "polygon 4,18 55,18 48,32 12,32")
    bag.draw(None, "arc 12,0 48,30 180,360", stroke="leatherdark", width=3)
    bag.draw("lampdeep", "rectangle 27,28 33,34")
    pictures.append(bag)

    for name, points in (("arrowBack", "2,20 28,2 28,12 66,12 66,28 28,28 28,38"),
                         ("arrowOn", "67,20 41,2 41,12 3,12 3,28 41,28 41,38")):
        arrow = Picture(name, (70, 40))
        arrow.draw("paper", "polygon " + points, stroke="wooddark", width=2)
        pictures.append(arrow)

    bone = Picture("fishbone", (70, 30))
    bone.draw(None, "line 8,15 60,15", stroke="stonedark", width=3)
    for x in range(16, 52, 8):
        bone.draw(None, "line %d,6 %d,24" % (x, x), stroke="stonedark", width=2)
    bone.draw("stonedark", "polygon 60,15 68,6 68,24")
    bone.draw("stone", "circle 8,15 2,15")
    pictures.append(bone)

    beam = Picture("beam", (640, 220))
    beam.draw("lampbright", "polygon 320,110 0,0 0,60")
    beam.draw("lampbright", "polygon 320,110 640,0 640,60")
    beam.draw("lamp", "polygon 320,110 0,150 0,200")
    beam.draw("lamp", "polygon 320,110 640,150 640,200")
    pictures.append(beam)

    for number in range(3):
        wave = Picture("wave%d" % (number + 1), (124, 28), background="white")
        for x in range(-40 + number * 14, 124, 40):
            wave.draw(None, "arc %d,4 %d,24 200,340" % (x, x + 30), stroke="foam", width=3)
        pictures.append(wave)

    for picture in pictures:
        picture.save(folder, palette_image)


# -- sounds ------------------------------------------------------------------------------------

VOICE_LINES = {
    "voice1": "Every night, the old lighthouse shines over Puffin Bay.",
    "voice2": "But tonight, the storm blew the great lamp away!",
    "voice3": "Mog, the keeper's cat, sets out to find it.",
    "hooray": "Hooray! The light shines again!",
}
# Without espeak-ng each line becomes a little tune of its own.
VOICE_TUNES = {
    "voice1": ["C4", "E4", "G4", "C5"],
    "voice2": ["A4", "F4", "D4", "A3"],
    "voice3": ["D4", "F4", "A4", "D5"],
    "hooray": ["C5", "E5", "G5", "C6"],
}
SOX_OUT = ["-r", "22050", "-b", "8", "-c", "1", "-e", "unsigned-integer"]


def sox_synth(path, *effects):
    run(["sox", "-n"] + SOX_OUT + [str(path)] + [str(e) for e in effects])


def notes(path, names, length, voice="pluck", scratch=None):
    parts = []
    for number, note in enumerate(names):
        part = scratch / ("%s-%d.wav" % (path.stem, number))
        sox_synth(part, "synth", length, voice, note, "vol", "0.6", "fade", "0", length, length * 0.7)
        parts.append(str(part))
    run(["sox"] + parts + SOX_OUT + [str(path)])


def voice(path, line, tune, scratch):
    espeak = shutil.which("espeak-ng")
    if espeak:
        spoken = scratch / (path.stem + "-spoken.wav")
        result = subprocess.run([espeak, "-v", "en", "-s", "140", "-w", str(spoken), line],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if result.returncode == 0 and spoken.exists():
            run(["sox", str(spoken)] + SOX_OUT + [str(path), "norm", "-3"])
            return
    notes(path, tune, 0.35, "sine", scratch)


def make_sounds(folder):
    with tempfile.TemporaryDirectory() as scratch_name:
        scratch = Path(scratch_name)
        sox_synth(folder / "waves.wav", "synth", "3", "brownnoise", "tremolo", "0.33", "70", "vol", "0.5",
                  "lowpass", "900", "fade", "t", "0.3", "3", "0.3")
        sox_synth(folder / "wind.wav", "synth", "3", "pinknoise", "tremolo", "0.5", "60", "bandpass", "500", "300",
                  "vol", "0.6", "fade", "t", "0.3", "3", "0.3")
        sox_synth(folder / "meow.wav", "synth", "0.6", "sawtooth", "520-880", "synth", "0.6", "sine", "amod", "6",
                  "vol", "0.7", "lowpass", "1800", "fade", "t", "0.05", "0.6", "0.3")
        sox_synth(folder / "gull.wav", "synth", "0.35", "square", "1900-1300", "vol", "0.4", "lowpass", "2500",
                  "fade", "t", "0.02", "0.35", "0.15", "repeat", "1")
        sox_synth(folder / "scrape.wav", "synth", "0.5", "pinknoise", "vol", "0.6", "lowpass", "1200",
                  "fade", "t", "0.05", "0.5", "0.2")
        sox_synth(folder / "hum.wav", "synth", "2.5", "sine", "110", "sine", "amod", "3", "vol", "0.7",
                  "fade", "t", "0.4", "2.5", "0.8")
        notes(folder / "chime.wav", ["C5", "E5", "G5", "C6"], 0.25, "pluck", scratch)
        for name, line in VOICE_LINES.items():
            voice(folder / (name + ".wav"), line, VOICE_TUNES[name], scratch)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[0])
        print("usage: make_assets.py OUTDIR")
        return 2
    out = Path(argv[1])
    pictures, sounds = out / "pictures", out / "sounds"
    pictures.mkdir(parents=True, exist_ok=True)
    sounds.mkdir(parents=True, exist_ok=True)
    palette_image = out / "palette.png"
    write_palette_image(palette_image)
    draw_pictures(pictures, palette_image)
    make_sounds(sounds)
    (out / "assets.stamp").write_text("pictures and sounds of the demo game\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
