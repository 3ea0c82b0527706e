"""Field, button and rich-text members, and the font map (Fmap).

    Field("Hello\\nworld", font="Arial", size=14, style="bold", color=(0, 0, 128), width=200)
    Button("OK", kind="push")
    RichText("Score", picture=[[0, 15, 15, 0], ...], depth=4, color=(255, 0, 0))

Text is stored as Windows-1252 bytes; line breaks are stored as carriage returns, as the
authoring tool does (give bytes to store a text exactly). Only the first style run is used by
the player; more runs can be given with `runs`.
"""

import struct

from .binio import encode_text, s16, u16
from .errors import MovieKitError
from .members import BUTTON, FIELD, RICH_TEXT, Member, check_rect, rect_words

STYLE_BITS = {"bold": 1, "italic": 2, "underline": 4, "plain": 0}
ALIGNMENTS = {"left": 0, "center": 1, "centre": 1, "right": -1}
BOX_TYPES = {"adjust": 0, "scroll": 1, "fixed": 2, "limit": 3}
BUTTON_KINDS = {"push": 0, "checkbox": 1, "radio": 2}
DEFAULT_FONT = "Arial"


def style_bits(style):
    if isinstance(style, int):
        return style
    if isinstance(style, str):
        style = style.replace(",", " ").split()
    bits = 0
    for word in style:
        try:
            bits |= STYLE_BITS[word.lower()]
        except KeyError:
            raise MovieKitError(f"unknown text style {word!r} (known: bold, italic, underline)") from None
    return bits


def _color(value, what):
    if len(value) != 3 or not all(isinstance(v, int) and 0 <= v <= 255 for v in value):
        raise MovieKitError(f"{what} {value!r} must be (red, green, blue) of 0 to 255")
    return tuple(value)


def _text_bytes(text):
    if isinstance(text, (bytes, bytearray)):
        return bytes(text)
    return encode_text(text.replace("\r\n", "\r").replace("\n", "\r"), "text")


class FontMap:
    """Font names of a file's texts and the numbers the style runs use."""

    def __init__(self):
        self.names = []

    def number(self, name):
        data = encode_text(name, "font name")
        if not data:
            raise MovieKitError("a font name cannot be empty")
        for index, known in enumerate(self.names):
            if known.lower() == data.lower():
                return index + 1
        self.names.append(data)
        return len(self.names)

    def payload(self):
        count = len(self.names)
        map_length = 28 + 8 * count   # the names area starts at map length + 8
        names = bytearray()
        entries = bytearray()
        for number, name in enumerate(self.names, 1):
            entries += struct.pack(">IHH", len(names), 0, number)
            names += struct.pack(">I", len(name)) + name
            if len(names) % 2:
                names += b"\0"
        header = struct.pack(">IIIIIIIII", map_length, len(names), 0, 0, count, count, 0, 0, 0)
        return header + bytes(entries) + bytes(names)


class StyleRun:
    """A style run starting at a character position."""

    def __init__(self, start=0, font=DEFAULT_FONT, size=12, style=0, color=(0, 0, 0)):
        if not 1 <= size <= 0xFFFF:
            raise MovieKitError(f"font size {size} must be 1 to 65535")
        self.start, self.font, self.size = start, font, size
        self.style = style_bits(style)
        self.color = _color(color, "text colour")

    def encode(self, fonts):
        height = (self.size * 5 + 3) // 4
        ascent = (self.size * 4 + 3) // 5
        red, green, blue = (v * 257 for v in self.color)
        return struct.pack(">IHHHBBHHHH", self.start, height, ascent, fonts.number(self.font), self.style, 0,
                           self.size, red, green, blue)


class Field(Member):
    type_code = FIELD
    type_name = "field"

    def __init__(self, text="", name="", font=DEFAULT_FONT, size=12, style=0, color=(0, 0, 0), align="left",
                 background=(255, 255, 255), width=200, height=None, rect=None, border=0, margin=0,
                 box_shadow=0, text_shadow=0, box_type="adjust", editable=False, runs=None, script=None):
        super().__init__(name, script)
        self.text = _text_bytes(text)
        self.runs = [StyleRun(0, font, size, style, color)] + list(runs or [])
        self.align = align if isinstance(align, int) else ALIGNMENTS.get(str(align).lower())
        if self.align is None:
            raise MovieKitError(f"unknown alignment {align!r} (left, center, right)")
        self.background = _color(background, "background colour")
        if height is None:
            height = (size * 5 + 3) // 4 * (self.text.count(b"\r") + 1)
        self.rect = check_rect(rect if rect is not None else (0, 0, width, height), "field box")
        for value, what in ((border, "border"), (margin, "margin"), (box_shadow, "box shadow"),
                            (text_shadow, "text shadow")):
            if not 0 <= value <= 255:
                raise MovieKitError(f"field {what} {value} must be 0 to 255")
        self.border, self.margin, self.box_shadow, self.text_shadow = border, margin, box_shadow, text_shadow
        self.box_type = box_type if isinstance(box_type, int) else BOX_TYPES.get(str(box_type).lower())
        if self.box_type is None:
            raise MovieKitError(f"unknown box type {box_type!r} (known: {', '.join(BOX_TYPES)})")
        self.editable = editable

    def geometry(self):
        left, top, right, bottom = self.rect
        frame = 2 * (self.border + self.margin) + self.box_shadow
        return (right - left + frame, bottom - top + frame, 0, 0)

    def specific_data(self, ctx):
        red, green, blue = (v * 257 for v in self.background)
        left, top, right, bottom = self.rect
        return bytes((self.border, self.margin, self.box_shadow, self.box_type)) \
            + s16(self.align, "alignment") + struct.pack(">HHHH", red, green, blue, 0) \
            + rect_words(left, top, right, bottom, "field box") + u16(bottom - top, "field height") \
            + bytes((self.text_shadow, 1 if self.editable else 0)) + u16(bottom - top, "text height")

    def stxt_payload(self, fonts):
        runs = sorted(self.runs, key=lambda run: run.start)
        styles = struct.pack(">H", len(runs)) + b"".join(run.encode(fonts) for run in runs)
        return struct.pack(">III", 12, len(self.text), len(styles)) + self.text + styles

    def data_chunks(self, ctx):
        return [("STXT", self.stxt_payload(ctx.fonts))]


class Button(Field):
    type_code = BUTTON
    type_name = "button"

    def __init__(self, text="", kind="push", **options):
        options.setdefault("border", 1)
        super().__init__(text, **options)
        self.kind = kind if isinstance(kind, int) else BUTTON_KINDS.get(str(kind).lower())
        if self.kind is None:
            raise MovieKitError(f"unknown button kind {kind!r} (push, checkbox, radio)")

    def specific_data(self, ctx):
        return super().specific_data(ctx) + u16(self.kind)


class RichText(Member):
    """A rich-text member: plain text (RTE1) and its ready-made anti-aliased picture (RTE2).

    picture: rows of opacity levels 0..2**depth - 1; colors (optional): rows of (r, g, b) per pixel
    (colour changes are coded in the level stream; transparent pixels keep the current colour)."""

    type_code = RICH_TEXT
    type_name = "richText"

    def __init__(self, text="", picture=None, depth=4, color=(0, 0, 0), background=(255, 255, 255),
                 colors=None, rect=None, name="", script=None):
        super().__init__(name, script)
        self.text = _text_bytes(text)
        if not 1 <= depth <= 8:
            raise MovieKitError(f"rich text level depth {depth} must be 1 to 8")
        self.depth = depth
        self.color = _color(color, "text colour")
        self.background = _color(background, "background colour")
        self.picture = [list(row) for row in (picture or [])]
        self.colors = [list(row) for row in colors] if colors is not None else None
        width = len(self.picture[0]) if self.picture else 0
        full = (1 << depth) - 1
        for y, row in enumerate(self.picture):
            if len(row) != width:
                raise MovieKitError(f"rich text picture row {y} has {len(row)} pixels, row 0 has {width}")
            for level in row:
                if not isinstance(level, int) or not 0 <= level <= full:
                    raise MovieKitError(f"rich text level {level!r} in row {y} must be 0 to {full}")
                if level == 0x1F:
                    raise MovieKitError(f"rich text level 31 in row {y} cannot be stored: the byte 0x1F "
                                        "starts a colour change")
        if self.colors is not None and ([len(r) for r in self.colors] != [len(r) for r in self.picture]):
            raise MovieKitError("rich text colours must have the picture's shape")
        if width > 0xFFFF or len(self.picture) > 0xFFFF:
            raise MovieKitError("rich text picture is too large")
        self.width, self.height = width, len(self.picture)
        self.rect = check_rect(rect if rect is not None else (0, 0, width, self.height), "rich text")

    def geometry(self):
        left, top, right, bottom = self.rect
        return (right - left, bottom - top, 0, 0)

    def specific_data(self, ctx):
        red, green, blue = (v * 257 for v in self.background)
        return rect_words(*self.rect, "rich text rectangle") + rect_words(*self.rect, "rich text rectangle") \
            + bytes(9) + bytes(self.color) + struct.pack(">HHH", red, green, blue)

    def level_stream(self):
        full = (1 << self.depth) - 1
        out = bytearray()
        current = self.color
        for y, row in enumerate(self.picture):
            x = 0
            while x < len(row):
                level = row[x]
                color = tuple(self.colors[y][x]) if self.colors is not None else current
                if level != 0 and color != current:
                    out += bytes((0x1F,)) + bytes(_color(color, "rich text colour"))
                    current = color
                if level == 0 and all(v == 0 for v in row[x:]):
                    out += b"\0\0"  # the rest of the row is transparent
                    break
                if level in (0, full):
                    run = 1
                    while x + run < len(row) and row[x + run] == level and run < 255 and (
                            level == 0 or self.colors is None or tuple(self.colors[y][x + run]) == current):
                        run += 1
                    out += bytes((level, run))
                    x += run
                else:
                    out.append(level)
                    x += 1
        return bytes(out)

    def data_chunks(self, ctx):
        chunks = [("RTE1", self.text)]
        if self.picture:
            chunks.append(("RTE2", struct.pack(">HHH", self.width, self.height, self.depth) + self.level_stream()))
        return chunks
