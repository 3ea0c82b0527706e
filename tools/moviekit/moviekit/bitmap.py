"""Bitmap members: BITD pixel data (run-length compressed or stored) and the bitmap header.

    Bitmap([[0, 0, 255], [255, 0, 0]])                  8-bit palette indexes, one list per row
    Bitmap([[1, 0, 1], [0, 1, 0]], depth=1)             1-bit: 1 = set (black), 0 = clear
    Bitmap.from_file("hero.png", palette=WINDOWS_PALETTE)   converted to that palette
    Bitmap.from_file("mask.bmp", depth=1)               dark pixels set

Rows are stored with an even number of bytes. Compressed data is a run-length stream: a control
byte c >= 0x81 repeats the next byte 257 - c times, c < 0x80 copies the next c + 1 bytes. The
player takes data whose length equals rowBytes x height as stored, so the kit never writes a
compressed stream of exactly that length.
"""

import re
from pathlib import Path

from .binio import s16, u16, word16
from .errors import MovieKitError
from .imagefiles import Image, read_image
from .members import BITMAP, Member
from .palettes import SYSTEM_PALETTE, NearestColor, builtin_colors

MAX_ROW_BYTES = 0x0FFF
MAX_SIDE = 0x7FFF
RLE_FAULTS = ("truncate", "overrun", "literal-past-end")


def row_bytes_for(width, depth):
    """Bytes per stored row: whole bytes, rounded up to an even count."""
    count = (width * depth + 7) // 8
    return count + count % 2


def pack_row(pixels, depth, row_bytes):
    if depth == 8:
        data = bytes(pixels)
    else:
        data = bytearray((len(pixels) * depth + 7) // 8)
        per_byte = 8 // depth
        for x, value in enumerate(pixels):
            data[x // per_byte] |= value << (8 - depth * (x % per_byte + 1))
        data = bytes(data)
    return data + bytes(row_bytes - len(data))


_RUNS = re.compile(rb"(.)\1+", re.DOTALL)


def rle_encode_row(row):
    """PackBits-style run-length code of one row (runs of 2 to 128, literals of 1 to 128).

    Runs of three or more equal bytes become runs; so do pairs, unless they would interrupt a
    literal."""
    row = bytes(row)
    out = bytearray()
    literal = bytearray()

    def flush():
        for start in range(0, len(literal), 128):
            piece = literal[start:start + 128]
            out.append(len(piece) - 1)
            out.extend(piece)
        literal.clear()

    position = 0
    for match in _RUNS.finditer(row):
        start, end = match.span()
        literal += row[position:start]
        position = end
        remaining = end - start
        value = row[start]
        while remaining:
            run = min(remaining, 128)
            if run >= 3 or (run == 2 and len(literal) % 128 == 0):
                flush()
                out += bytes((257 - run, value))
                remaining -= run
            else:
                literal.append(value)
                remaining -= 1
    literal += row[position:]
    flush()
    return bytes(out)


def rle_decode(data, size):
    """The player's decoder, used to check what the kit writes."""
    out = bytearray()
    i = 0
    while i < len(data) and len(out) < size:
        control = data[i]
        i += 1
        if control >= 0x80:
            value = data[i] if i < len(data) else 0
            i += 1
            out += bytes([value]) * (257 - control)
        else:
            out += data[i:i + control + 1]
            i += control + 1
    out = out[:size]
    return bytes(out) + bytes(size - len(out))


def _lengthen(stream):
    """The same output from a stream one or two bytes longer (split a literal or a run)."""
    i = 0
    while i < len(stream):
        control = stream[i]
        if control < 0x80:
            count = control + 1
            if count >= 2:
                first = bytes((0,)) + stream[i + 1:i + 2]
                rest = bytes((count - 2,)) + stream[i + 2:i + 1 + count]
                return stream[:i] + first + rest + stream[i + 1 + count:]
            i += 1 + count
        else:
            count = 257 - control
            if count >= 2:
                value = stream[i + 1]
                split = bytes((0, value, 257 - (count - 1), value)) if count - 1 >= 2 \
                    else bytes((1, value, value))
                return stream[:i] + split + stream[i + 2:]
            i += 2
    raise AssertionError("a stream of one-byte literals is never as long as the stored data")


def _control_boundaries(stream):
    """Offsets at which a control byte starts."""
    offsets = []
    i = 0
    while i < len(stream):
        offsets.append(i)
        i += 2 if stream[i] >= 0x80 else stream[i] + 2
    return offsets


class Bitmap(Member):
    type_code = BITMAP
    type_name = "bitmap"

    def __init__(self, rows, depth=8, name="", palette=SYSTEM_PALETTE, reg=None, origin=(0, 0),
                 compression="auto", extended_header=None, bitd=None, corrupt_rle=None, script=None):
        """rows: one sequence of pixel values per row (8-bit: 0..255; 1-bit: 0 or 1; 2/4-bit likewise).

        palette: the palette the pixels index (a Palette member or a built-in id), stored in the header.
        reg: registration point relative to the top-left corner (default: the centre).
        origin: (left, top) of the stored bitmap rectangle.
        compression: "auto" (run-length unless storing is shorter), "rle" or "none".
        bitd: robustness: the BITD payload exactly as given.
        corrupt_rle: robustness: "truncate", "overrun" or "literal-past-end" damage the stream."""
        super().__init__(name, script)
        if depth not in (1, 2, 4, 8):
            raise MovieKitError(f"bitmap depth {depth}: use 1, 2, 4 or 8")
        rows = [list(row) for row in rows]
        self.depth = depth
        self.width = len(rows[0]) if rows else 0
        self.height = len(rows) if self.width else 0
        limit = (1 << depth) - 1
        for y, row in enumerate(rows):
            if len(row) != self.width:
                raise MovieKitError(f"bitmap {name!r}: row {y} has {len(row)} pixels, row 0 has {self.width}")
            if depth == 1:
                row[:] = [1 if value else 0 for value in row]
            for value in row:
                if not isinstance(value, int) or not 0 <= value <= limit:
                    raise MovieKitError(f"bitmap {name!r}: pixel value {value!r} in row {y} does not fit "
                                        f"{depth} bits")
        self.rows = rows
        self.row_bytes = row_bytes_for(self.width, depth)
        if self.row_bytes > MAX_ROW_BYTES or self.width > MAX_SIDE or self.height > MAX_SIDE:
            raise MovieKitError(f"bitmap {name!r}: {self.width}x{self.height} at {depth} bits is too large "
                                f"for the bitmap header (row bytes at most {MAX_ROW_BYTES}, sides at most {MAX_SIDE})")
        self.palette = palette
        self.reg = tuple(reg) if reg is not None else (self.width // 2, self.height // 2)
        self.origin = tuple(origin)
        if compression not in ("auto", "rle", "none"):
            raise MovieKitError(f"bitmap compression {compression!r}: use 'auto', 'rle' or 'none'")
        if corrupt_rle is not None and corrupt_rle not in RLE_FAULTS:
            raise MovieKitError(f"corrupt_rle {corrupt_rle!r}: use one of {', '.join(RLE_FAULTS)}")
        self.compression = compression
        self.extended_header = extended_header if extended_header is not None else depth != 1
        if not self.extended_header and depth != 1:
            raise MovieKitError(f"bitmap {name!r}: a {depth}-bit bitmap needs the extended header")
        self.bitd = bytes(bitd) if bitd is not None else None
        self.corrupt_rle = corrupt_rle

    @classmethod
    def from_file(cls, path, depth=8, palette=SYSTEM_PALETTE, remap=None, threshold=128, name=None, **options):
        """A bitmap from a PNG or BMP file.

        depth 8: an indexed picture keeps its indexes unless remap=True; true-colour pictures (and
        remapped ones) take the nearest colour of `palette`. depth 1: pixels darker than `threshold`
        (0..255 luminance) are set."""
        image = read_image(path)
        return cls.from_image(image, depth, palette, remap, threshold,
                              name=name if name is not None else Path(path).stem, **options)

    @classmethod
    def from_image(cls, image, depth=8, palette=SYSTEM_PALETTE, remap=None, threshold=128, **options):
        if not isinstance(image, Image):
            raise MovieKitError(f"{image!r} is not a picture")
        if depth == 1:
            rows = [[1 if (299 * r + 587 * g + 114 * b) // 1000 < threshold else 0 for r, g, b in row]
                    for row in image.rgb_rows()]
        elif depth == 8:
            if image.kind == "indexed" and not remap:
                rows = [list(row) for row in image.rows]
            else:
                nearest = NearestColor(palette_colors(palette))
                rows = [[nearest(tuple(pixel)) for pixel in row] for row in image.rgb_rows()]
        else:
            raise MovieKitError("pictures from files become 1-bit or 8-bit bitmaps")
        return cls(rows, depth, palette=palette, **options)

    def geometry(self):
        return (self.width, self.height, self.reg[0], self.reg[1])

    def pixel_data(self):
        """Rows packed at rowBytes each (what the stored form holds)."""
        return b"".join(pack_row(row, self.depth, self.row_bytes) for row in self.rows)

    def bitd_payload(self):
        if self.bitd is not None:
            return self.bitd
        raw = self.pixel_data()
        if not raw:
            return b""
        packed = b"".join(rle_encode_row(pack_row(row, self.depth, self.row_bytes)) for row in self.rows)
        if self.corrupt_rle:
            packed = self._corrupt(packed)
        elif self.compression == "none" or (self.compression == "auto" and len(packed) >= len(raw)):
            return raw
        while len(packed) == len(raw):
            packed = _lengthen(packed)  # equal length would be read as stored data
        return packed

    def _corrupt(self, packed):
        if self.corrupt_rle == "truncate":
            return packed[: max(1, len(packed) // 2)]
        if self.corrupt_rle == "overrun":
            return packed + bytes((0x81, 0x55)) * 4
        # A literal that announces 128 bytes where one follows, in the middle of the picture.
        boundaries = _control_boundaries(packed)
        return packed[:boundaries[len(boundaries) // 2]] + bytes((0x7F, 0xAA))

    def specific_data(self, ctx):
        left, top = self.origin
        what = f"{self.describe()} rectangle"
        header = bytearray()
        header += u16(self.row_bytes | (0x8000 if self.extended_header else 0))
        header += s16(top, what) + s16(left, what) + s16(top + self.height, what) + s16(left + self.width, what)
        header += bytes(8)
        header += s16(top + self.reg[1], f"{self.describe()} registration y")
        header += s16(left + self.reg[0], f"{self.describe()} registration x")
        if not self.extended_header:
            return bytes(header)
        library, palette_id = ctx.palette_ref(self.palette, f"{self.describe()} palette")
        if not library:
            palette_id += 1  # built-in ids are stored one higher, as the authoring tool writes them
        header += bytes((0, self.depth))
        if ctx.older:
            return bytes(header) + s16(palette_id, "palette id")
        # Built-in palettes carry the library -1, as the authoring tool writes them.
        return bytes(header) + word16(library if library else -1) + s16(palette_id, "palette id")

    def data_chunks(self, ctx):
        return [("BITD", self.bitd_payload())]


def palette_colors(palette):
    if isinstance(palette, int):
        return builtin_colors(palette)
    colors = getattr(palette, "colors", None)
    if colors is None:
        raise MovieKitError(f"{palette!r} is not a palette member or a built-in palette id")
    return colors
