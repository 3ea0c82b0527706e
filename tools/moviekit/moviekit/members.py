"""Cast members: the member record (CASt) with its info, and the simpler member types.

Every member class knows its type number, its type-specific data, the data chunks it owns
(BITD, CLUT, "snd ", STXT, RTE1, RTE2, VWSC) and its natural geometry for sprites. Bitmaps,
sounds and texts live in their own modules.
"""

import struct

from .binio import encode_text, pascal_string, s16, u16
from .errors import MovieKitError
from .lingo import SCRIPT_KINDS, Script
from .palettes import builtin_colors

BITMAP, FILM_LOOP, FIELD, PALETTE, PICTURE, SOUND, BUTTON, SHAPE, MOVIE, DIGITAL_VIDEO, SCRIPT, \
    RICH_TEXT = range(1, 13)
TRANSITION = 14
MAX_MEMBER_NUMBER = 32767


class BuildContext:
    """What a member needs to know while its file is written."""

    def __init__(self, older, file_version, libraries, fonts=None):
        self.older = older
        self.file_version = file_version
        self.libraries = libraries      # cast libraries in movie order (numbering for references)
        self.fonts = fonts

    def library_number(self, cast):
        for number, library in enumerate(self.libraries, 1):
            if library is cast:
                return number
        return None

    def member_ref(self, member, what):
        """(cast library number, member number) of a member this file may refer to."""
        if not isinstance(member, Member):
            raise MovieKitError(f"{what}: {member!r} is not a cast member")
        if member.cast is None:
            raise MovieKitError(f"{what}: {member.describe()} was never added to a cast library")
        number = self.library_number(member.cast)
        if number is None:
            raise MovieKitError(f"{what}: {member.describe()} is in cast library {member.cast.name!r}, "
                                "which this movie does not use")
        return number, member.number

    def palette_ref(self, palette, what):
        """(cast library field, palette id) for a palette member or a built-in palette id."""
        if isinstance(palette, int):
            if palette > 0:
                raise MovieKitError(f"{what}: give the palette member itself, not its number {palette}")
            return 0, palette
        if not isinstance(palette, Palette):
            raise MovieKitError(f"{what}: {palette!r} is not a palette member or a built-in palette id")
        library, number = self.member_ref(palette, what)
        if self.older and library != 1:
            raise MovieKitError(f"{what}: the older layout refers to palettes of cast library 1 only")
        return library, number


class Member:
    """Base of all members: a name, an optional member script, the info flags."""

    type_code = 0
    type_name = "member"

    def __init__(self, name="", script=None):
        self.name = name or ""
        self.script = script
        self.cast = None
        self.number = None
        self.file_name = ""
        self.directory = ""

    @property
    def script(self):
        return self._script

    @script.setter
    def script(self, value):
        if isinstance(value, str):
            value = Script.parse(value)
        if value is not None and not isinstance(value, Script):
            raise MovieKitError(f"member script must be a Script or its text, not {value!r}")
        self._script = value

    def describe(self):
        number = f" {self.number}" if self.number is not None else ""
        name = f" {self.name!r}" if self.name else ""
        return f"{self.type_name} member{number}{name}"

    def __repr__(self):
        return f"<{self.describe()}>"

    def geometry(self):
        """(width, height, registration x, registration y) a sprite of this member has by default."""
        return (0, 0, 0, 0)

    def specific_data(self, ctx):
        return b""

    def data_chunks(self, ctx):
        return []

    def info_flags(self):
        return 0

    def script_type(self):
        return 0


def _info_item(text, what):
    data = encode_text(text, what)
    return pascal_string(data, what) + b"\0" if data else b""


def info_payload(member, ctx, script_id):
    """The member info: header (offset of the string list, flags, script id) and string list."""
    header_size = 20 if ctx.older else 32
    items = [b"", _info_item(member.name, "member name")]
    if member.file_name or member.directory:
        items += [_info_item(member.directory, "directory"), _info_item(member.file_name, "file name")]
    offsets = []
    position = 0
    for item in items:
        offsets.append(position)
        position += len(item)
    string_list = struct.pack(">H", len(items)) + b"".join(struct.pack(">I", o) for o in offsets) \
        + struct.pack(">I", position) + b"".join(items)
    header = struct.pack(">IIIII", header_size, 0, 0, member.info_flags(), script_id)
    return header + bytes(header_size - len(header)) + string_list


def cast_record(member, ctx, script_id):
    """The CASt payload in the layout of the file."""
    specific = member.specific_data(ctx)
    info = info_payload(member, ctx, script_id)
    if ctx.older:
        if len(specific) + 2 > 0xFFFF:
            raise MovieKitError(f"{member.describe()}: type-specific data is too long for the older layout")
        if member.type_code > 255:
            raise MovieKitError(f"{member.describe()}: type {member.type_code} does not fit the older layout")
        return struct.pack(">HIBB", len(specific) + 2, len(info), member.type_code, 0) + specific + info
    return struct.pack(">III", member.type_code, len(info), len(specific)) + info + specific


def rect_words(left, top, right, bottom, what):
    """top, left, bottom, right as signed 16-bit words (the order of the member records)."""
    return b"".join(s16(v, what) for v in (top, left, bottom, right))


def check_rect(rect, what):
    if len(rect) != 4:
        raise MovieKitError(f"{what}: a rectangle is (left, top, right, bottom), not {rect!r}")
    left, top, right, bottom = rect
    if right < left or bottom < top:
        raise MovieKitError(f"{what}: rectangle {rect!r} has a negative size")
    return tuple(rect)


class Palette(Member):
    """A palette member: up to 256 (red, green, blue) colours, stored in a CLUT chunk."""

    type_code = PALETTE
    type_name = "palette"

    def __init__(self, colors, name="", script=None):
        super().__init__(name, script)
        colors = [tuple(c) for c in colors]
        if not 1 <= len(colors) <= 256:
            raise MovieKitError(f"a palette has 1 to 256 colours, not {len(colors)}")
        for color in colors:
            if len(color) != 3 or not all(isinstance(v, int) and 0 <= v <= 255 for v in color):
                raise MovieKitError(f"palette colour {color!r} must be (red, green, blue) of 0 to 255")
        self.colors = colors

    @classmethod
    def builtin(cls, palette_id, name=""):
        """A palette member holding the colours of a built-in palette."""
        return cls(builtin_colors(palette_id), name)

    @classmethod
    def from_file(cls, path, name=None):
        """The palette of an indexed PNG or BMP picture."""
        from .imagefiles import read_image
        image = read_image(path)
        if image.kind != "indexed":
            raise MovieKitError(f"{path}: has no palette (it is a true-colour picture)")
        return cls(image.palette[:256], name if name is not None else _stem(path))

    def data_chunks(self, ctx):
        return [("CLUT", b"".join(struct.pack(">HHH", r * 257, g * 257, b * 257) for r, g, b in self.colors))]


class Shape(Member):
    """A shape member. kind: rect, roundrect, oval or line; fill 0 draws only the border."""

    type_code = SHAPE
    type_name = "shape"
    KINDS = {"rect": 1, "roundrect": 2, "oval": 3, "line": 4}

    def __init__(self, kind="rect", width=32, height=32, rect=None, fore=255, back=0, fill=1,
                 line_size=1, pattern=0, name="", script=None):
        super().__init__(name, script)
        self.kind = kind if isinstance(kind, int) else self.KINDS.get(str(kind).lower())
        if self.kind is None:
            raise MovieKitError(f"unknown shape kind {kind!r} (known: {', '.join(self.KINDS)})")
        self.rect = check_rect(rect if rect is not None else (0, 0, width, height), "shape")
        for value, what in ((fore, "foreground colour"), (back, "background colour"), (fill, "fill type"),
                            (line_size, "line size")):
            if not 0 <= value <= 255:
                raise MovieKitError(f"shape {what} {value} must be 0 to 255")
        self.fore, self.back, self.fill, self.line_size, self.pattern = fore, back, fill, line_size, pattern

    def geometry(self):
        left, top, right, bottom = self.rect
        return (right - left, bottom - top, 0, 0)

    def specific_data(self, ctx):
        return u16(self.kind, "shape kind") + rect_words(*self.rect, "shape rectangle") \
            + u16(self.pattern, "shape pattern") + bytes((self.fore, self.back, self.fill, self.line_size, 0))


class FilmLoop(Member):
    """A film loop: a score of its own (VWSC owned by the member) and a rectangle.

    Without an explicit rect, the rectangle is the union of the sprites' rectangles in all frames."""

    type_code = FILM_LOOP
    type_name = "filmLoop"

    def __init__(self, score=None, rect=None, name="", script=None):
        from .score import Score
        super().__init__(name, script)
        self.score = score if score is not None else Score()
        self.rect = check_rect(rect, "film loop") if rect is not None else None

    def bounds(self):
        if self.rect is not None:
            return self.rect
        boxes = []
        for frame in self.score.frames:
            for sprite in frame.sprites.values():
                if sprite.member is None:
                    continue
                width, height = sprite.size()
                natural_width, natural_height, reg_x, reg_y = sprite.member.geometry()
                if sprite.stretch and natural_width and natural_height:
                    reg_x, reg_y = reg_x * width // natural_width, reg_y * height // natural_height
                left, top = sprite.loc[0] - reg_x, sprite.loc[1] - reg_y
                boxes.append((left, top, left + width, top + height))
        if not boxes:
            return (0, 0, 0, 0)
        return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                max(b[3] for b in boxes))

    def geometry(self):
        left, top, right, bottom = self.bounds()
        return (right - left, bottom - top, (right - left) // 2, (bottom - top) // 2)

    def specific_data(self, ctx):
        return rect_words(*self.bounds(), "film loop rectangle") + struct.pack(">I", 0)

    def data_chunks(self, ctx):
        return [("VWSC", self.score.encode(ctx, own_library=self.cast))]


class DigitalVideo(Member):
    """A digital video member naming an AVI file (looked for in the game's Video folder)."""

    type_code = DIGITAL_VIDEO
    type_name = "digitalVideo"

    def __init__(self, file_name, width=320, height=240, rect=None, directory="", name="", script=None):
        super().__init__(name, script)
        if not file_name:
            raise MovieKitError("a digital video member needs a file name")
        self.file_name = file_name
        self.directory = directory
        self.rect = check_rect(rect if rect is not None else (0, 0, width, height), "digital video")

    def geometry(self):
        left, top, right, bottom = self.rect
        return (right - left, bottom - top, (right - left) // 2, (bottom - top) // 2)

    def specific_data(self, ctx):
        return rect_words(*self.rect, "digital video rectangle") + struct.pack(">I", 0)


class ScriptMember(Member):
    """A script member; kind is "movie" (3), "score" (1) or "parent" (7), or the number itself."""

    type_code = SCRIPT
    type_name = "script"

    def __init__(self, script, kind="movie", name=""):
        super().__init__(name, script)
        if self.script is None:
            raise MovieKitError("a script member needs a script")
        self.kind = kind if isinstance(kind, int) else SCRIPT_KINDS.get(str(kind).lower())
        if self.kind is None:
            raise MovieKitError(f"unknown script kind {kind!r} (known: movie, score, parent)")

    def script_type(self):
        return self.kind

    def specific_data(self, ctx):
        return u16(self.kind, "script kind")


class TransitionMember(Member):
    """A transition member of the newer layout, named in a frame's transition channel.

    change_area: True animates only the changed area, False the whole stage."""

    type_code = TRANSITION
    type_name = "transition"

    def __init__(self, code, duration=1000, chunk_size=0, change_area=False, name=""):
        super().__init__(name)
        for value, what, high in ((code, "code", 255), (chunk_size, "chunk size", 255),
                                  (duration, "duration", 0xFFFF)):
            if not 0 <= value <= high:
                raise MovieKitError(f"transition {what} {value} must be 0 to {high}")
        self.code, self.duration, self.chunk_size, self.change_area = code, duration, chunk_size, change_area

    def specific_data(self, ctx):
        return bytes((0, self.chunk_size, self.code, 0 if self.change_area else 1)) + u16(self.duration)


class RawMember(Member):
    """Any member type with type-specific data and data chunks given as bytes."""

    type_name = "raw"

    def __init__(self, type_code, specific=b"", chunks=(), name="", script=None, flags=0):
        super().__init__(name, script)
        self.type_code = type_code
        self.specific = bytes(specific)
        self.chunks = [(code, bytes(payload)) for code, payload in chunks]
        self.flags = flags

    def specific_data(self, ctx):
        return self.specific

    def data_chunks(self, ctx):
        return list(self.chunks)

    def info_flags(self):
        return self.flags


def _stem(path):
    from pathlib import Path
    return Path(path).stem
