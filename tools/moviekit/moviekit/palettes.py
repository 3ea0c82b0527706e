"""The player's built-in palettes and the palette ids that name them.

Bitmaps made from true-colour pictures are mapped to the nearest colour of a palette; the
built-in ones are defined here exactly as the player builds them.
"""

SYSTEM_PALETTE = -1
WINDOWS_PALETTE = -101
WINDOWS_PALETTE_ALT = -102

_RAMP = (0xEE, 0xDD, 0xBB, 0xAA, 0x88, 0x77, 0x55, 0x44, 0x22, 0x11)


def _system_palette():
    colors = []
    for i in range(215):
        colors.append((255 - 51 * (i // 36), 255 - 51 * (i // 6 % 6), 255 - 51 * (i % 6)))
    colors += [(level, 0, 0) for level in _RAMP]
    colors += [(0, level, 0) for level in _RAMP]
    colors += [(0, 0, level) for level in _RAMP]
    colors += [(level, level, level) for level in _RAMP]
    colors.append((0, 0, 0))
    return tuple(colors)


_WINDOWS_HEX = """
FFFFFF 00FFFF FF00FF 0000FF FFFF00 00FF00 FF0000 808080 A0A0A4 FFFBF0 333333 996600 336633 003399 CC00FF 880000
FFCC66 FF99CC DDDDDD FF9900 FF66FF FF66CC FF6699 FF6666 FF6633 FF6600 FF33FF FF33CC FF3399 FF3366 FF3333 FF3300
FF00CC FF0099 FF0066 FF0033 CCFFFF CCFFCC CCFF99 CCFF66 CCFF33 CCFF00 CCCCFF CCCCCC CCCC99 CCCC66 CCCC33 CCCC00
CC99FF CC99CC CC9999 CC9966 CC9933 CC9900 CC66FF CC66CC CC6699 CC6666 CC6633 CC6600 CC33FF CC33CC CC3399 CC3366
CC3333 CC3300 D408FF CC00CC CC0099 CC0066 CC0033 CC0000 99FFFF 99FFCC 99FF99 99FF66 99FF33 99FF00 99CCFF 99CCCC
99CC99 99CC66 99CC33 99CC00 9999FF 9999CC 999999 999966 999933 999900 9966FF 9966CC 996699 996666 996633 A16600
9933FF 9933CC 993399 993366 993333 993300 9900FF 9900CC 990099 990066 990033 990000 66FFFF 66FFCC 66FF99 66FF66
66FF33 66FF00 66CCFF 66CCCC 66CC99 66CC66 66CC33 66CC00 6699FF 6699CC 669999 669966 669933 669900 6666FF 6666CC
666699 666666 666633 666600 6633FF 6633CC 663399 663366 663333 663300 6600FF 6600CC 660099 660066 660033 660000
33FFFF 33FFCC 33FF99 33FF66 33FF33 33FF00 33CCFF 33CCCC 33CC99 33CC66 33CC33 33CC00 3399FF 3399CC 339999 339966
339933 339900 3366FF 3366CC 336699 336666 336E33 336600 3333FF 3333CC 333399 333366 33333B 333300 3300FF 3300CC
330099 330066 330033 330000 00FFCC 00FF99 00FF66 00FF33 00CCFF 00CCCC 00CC99 00CC66 00CC33 00CC00 0099FF 0099CC
009999 009966 009933 009900 0066FF 0066CC 006699 006666 006633 006600 0033FF 0033CC 0033A1 003366 003333 003300
0000CC 000099 000066 000033 EE0000 DD0000 AA0000 900000 770000 550000 440000 220000 110000 00EE00 00DD00 00AA00
008800 007700 005500 004400 002200 001100 0000EE 0000DD 0000AA 000088 000077 000055 000044 000022 000011 222230
FF9999 FFCCFF 99D4FF 99D499 FFFF99 F0F0F0 A4C8F0 C0DCC0 C0C0C0 00BFBF BF00BF 0000BF BFBF00 00BF00 BF0000 000000
"""


def _hex_colors(text):
    return tuple((int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16)) for h in text.split())


def _windows_palette_alt(windows):
    colors = list(windows)
    for index, hexcolor in ((246, "A6C8F0"), (249, "008080"), (250, "800080"), (251, "000080"),
                            (252, "808000"), (253, "008000"), (254, "800000")):
        colors[index] = _hex_colors(hexcolor)[0]
    return tuple(colors)


SYSTEM_COLORS = _system_palette()
WINDOWS_COLORS = _hex_colors(_WINDOWS_HEX)
WINDOWS_ALT_COLORS = _windows_palette_alt(WINDOWS_COLORS)
assert len(SYSTEM_COLORS) == len(WINDOWS_COLORS) == 256


def builtin_colors(palette_id):
    """The colours the player uses for a built-in palette id (-101, -102, any other id below 1)."""
    if palette_id == WINDOWS_PALETTE:
        return WINDOWS_COLORS
    if palette_id == WINDOWS_PALETTE_ALT:
        return WINDOWS_ALT_COLORS
    return SYSTEM_COLORS


class NearestColor:
    """Maps RGB colours to the index of the nearest palette colour (squared distance, first wins).

    The colour cube is cut into cells of 8 x 8 x 8; for each cell only the palette entries that
    can be nearest to some colour in it are compared (an entry whose closest point of the cell is
    farther than some entry's farthest point never wins there)."""

    CELL = 8

    def __init__(self, colors):
        self.colors = [tuple(color) for color in colors]
        self.cache = {}
        self.cells = {}
        # Per axis and cell position: each entry's squared distance to the nearest and to the
        # farthest value of the cell along that axis.
        self.gaps, self.reaches = [], []
        for axis in range(3):
            gaps, reaches = [], []
            for cell in range(256 // self.CELL):
                start, end = cell * self.CELL, cell * self.CELL + self.CELL - 1
                values = [color[axis] for color in self.colors]
                gaps.append([(start - v if v < start else v - end if v > end else 0) ** 2 for v in values])
                reaches.append([max(v - start, end - v) ** 2 for v in values])
            self.gaps.append(gaps)
            self.reaches.append(reaches)

    def _candidates(self, cell):
        r, g, b = cell
        nearest = [x + y + z for x, y, z in zip(self.gaps[0][r], self.gaps[1][g], self.gaps[2][b])]
        limit = min(x + y + z for x, y, z in zip(self.reaches[0][r], self.reaches[1][g], self.reaches[2][b]))
        return [(i, self.colors[i]) for i, low in enumerate(nearest) if low <= limit]

    def __call__(self, rgb):
        index = self.cache.get(rgb)
        if index is None:
            r, g, b = rgb
            cell = (r // self.CELL, g // self.CELL, b // self.CELL)
            candidates = self.cells.get(cell)
            if candidates is None:
                candidates = self.cells[cell] = self._candidates(cell)
            best = None
            for i, (pr, pg, pb) in candidates:
                distance = (pr - r) * (pr - r) + (pg - g) * (pg - g) + (pb - b) * (pb - b)
                if best is None or distance < best:
                    best, index = distance, i
            self.cache[rgb] = index
        return index
