"""The demo game's colours: one 256-colour palette that every picture is drawn in, and the two
variants the lamp room fades to (night falls; the lamp is lit).

Index 0 is white and 255 black, as the authoring tool's own palettes have them: white is the
colour that matte and transparent inks leave out, so pictures keep pure white only around the
figure; "paper" is the near-white for white inside a figure.
"""

CUBE_LEVELS = (0, 51, 102, 153, 204, 255)

GREYS = [(12 + 16 * i,) * 3 for i in range(16)]
SEA_AND_NIGHT = [(10, 20, 50), (15, 30, 70), (20, 40, 90), (25, 55, 110), (30, 70, 130), (40, 90, 150),
                 (60, 110, 170), (80, 130, 190), (20, 60, 80), (30, 90, 110), (50, 120, 140),
                 (90, 160, 180)]
WARM = [(255, 220, 90), (255, 200, 60), (250, 180, 40), (240, 150, 30), (255, 240, 170), (230, 200, 150),
        (200, 170, 120), (160, 130, 90), (220, 130, 60), (180, 100, 40), (150, 60, 40), (240, 160, 160)]


def game_colors():
    cube = [(r, g, b) for r in CUBE_LEVELS for g in CUBE_LEVELS for b in CUBE_LEVELS]
    cube = [c for c in cube if c not in ((0, 0, 0), (255, 255, 255))]
    colors = [(255, 255, 255)] + cube + GREYS + SEA_AND_NIGHT + WARM + [(0, 0, 0)]
    assert len(colors) == 256
    return colors


def night_colors():
    """Moonlight: everything darker and bluer."""
    return [(r * 2 // 5, g // 2, min(255, b * 3 // 4 + 25)) for r, g, b in game_colors()]


def lit_colors():
    """The lamp burns again: everything warmer and brighter."""
    return [(min(255, r * 11 // 10 + 30), min(255, g + 18), b * 9 // 10) for r, g, b in game_colors()]


def hex_color(rgb):
    return "#%02x%02x%02x" % rgb


def index_of(rgb):
    return game_colors().index(rgb)


# Named colours for drawing (each is exactly a palette entry).
INK = {
    "white": (255, 255, 255),      # left out by matte ink
    "paper": GREYS[15],            # near-white that stays
    "black": (0, 0, 0),
    "night": SEA_AND_NIGHT[0],
    "deepsky": SEA_AND_NIGHT[1],
    "sky": SEA_AND_NIGHT[3],
    "dusk": SEA_AND_NIGHT[5],
    "sea": SEA_AND_NIGHT[4],
    "sealight": SEA_AND_NIGHT[7],
    "foam": SEA_AND_NIGHT[11],
    "teal": SEA_AND_NIGHT[9],
    "stone": GREYS[7],
    "stonedark": GREYS[4],
    "stonelight": GREYS[10],
    "lamp": WARM[0],
    "lampbright": WARM[4],
    "lampdeep": WARM[2],
    "sand": WARM[5],
    "wood": WARM[7],
    "wooddark": WARM[9],
    "ginger": WARM[8],
    "brick": WARM[10],
    "pink": WARM[11],
    "red": (204, 0, 0),
    "green": (51, 102, 51),
    "grass": (102, 153, 51),
    "cream": WARM[6],
    "leather": (153, 102, 51),
    "leatherdark": (102, 51, 0),
}
