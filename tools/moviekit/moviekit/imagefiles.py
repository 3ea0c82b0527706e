"""Reading PNG and BMP pictures with the standard library only.

A picture is an `Image`: its size, and either palette indexes with their palette ("indexed") or
RGB triples ("rgb"). Alpha is dropped (a fully transparent pixel keeps its colour).
"""

import struct
import zlib
from pathlib import Path

from .errors import MovieKitError


class Image:
    def __init__(self, width, height, kind, rows, palette=None):
        self.width, self.height, self.kind = width, height, kind
        self.rows = rows            # indexed: bytes per row; rgb: list of (r, g, b) per row
        self.palette = palette      # indexed: list of (r, g, b)

    def rgb_rows(self):
        if self.kind == "rgb":
            return self.rows
        palette = self.palette
        try:
            return [[palette[i] for i in row] for row in self.rows]
        except IndexError:
            raise MovieKitError("picture uses a colour index beyond its palette") from None


def read_image(path):
    path = Path(path)
    data = path.read_bytes()
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        return read_png(data, str(path))
    if data.startswith(b"BM"):
        return read_bmp(data, str(path))
    raise MovieKitError(f"{path}: not a PNG or BMP file")


# -- PNG ---------------------------------------------------------------------------------------

def read_png(data, name="PNG"):
    position = 8
    header = None
    palette = None
    idat = bytearray()
    while position + 8 <= len(data):
        length, code = struct.unpack_from(">I4s", data, position)
        body = data[position + 8: position + 8 + length]
        if len(body) != length:
            raise MovieKitError(f"{name}: PNG chunk {code!r} is cut short")
        if code == b"IHDR":
            header = struct.unpack(">IIBBBBB", body[:13])
        elif code == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body) - 2, 3)]
        elif code == b"IDAT":
            idat += body
        elif code == b"IEND":
            break
        position += 12 + length
    if header is None:
        raise MovieKitError(f"{name}: PNG without IHDR")
    width, height, depth, color_type, _, _, interlace = header
    if interlace:
        raise MovieKitError(f"{name}: interlaced PNG files are not supported; save it without interlacing")
    samples = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(color_type)
    if samples is None or depth not in (1, 2, 4, 8, 16) or (color_type in (2, 4, 6) and depth < 8) \
            or (color_type == 3 and depth == 16):
        raise MovieKitError(f"{name}: PNG colour type {color_type} with depth {depth} is not supported")
    try:
        raw = zlib.decompress(bytes(idat))
    except zlib.error as error:
        raise MovieKitError(f"{name}: damaged PNG data ({error})") from None
    bits_per_pixel = samples * depth
    stride = (width * bits_per_pixel + 7) // 8
    unit = max(1, bits_per_pixel // 8)
    lines = _unfilter(raw, stride, unit, height, name)

    def sample_values(line):
        if depth == 8:
            return line
        if depth == 16:
            return line[0::2]
        per_byte = 8 // depth
        mask = (1 << depth) - 1
        return bytes((line[i // per_byte] >> (8 - depth * (i % per_byte + 1))) & mask
                     for i in range(width * samples))

    if color_type == 3:
        if palette is None:
            raise MovieKitError(f"{name}: indexed PNG without a palette")
        rows = [bytes(sample_values(line)[:width]) for line in lines]
        return Image(width, height, "indexed", rows, palette)
    rows = []
    scale = 255 // ((1 << min(depth, 8)) - 1)
    for line in lines:
        values = sample_values(line)
        if color_type in (0, 4):
            grey = values[0::samples]
            rows.append([(v * scale,) * 3 for v in grey[:width]])
        else:
            rows.append([tuple(values[i:i + 3]) for i in range(0, width * samples, samples)])
    return Image(width, height, "rgb", rows)


def _unfilter(raw, stride, unit, height, name):
    lines = []
    previous = bytearray(stride)
    position = 0
    for _ in range(height):
        if position + 1 + stride > len(raw):
            raise MovieKitError(f"{name}: PNG image data is cut short")
        kind = raw[position]
        line = bytearray(raw[position + 1: position + 1 + stride])
        position += 1 + stride
        for i in range(stride):
            left = line[i - unit] if i >= unit else 0
            up = previous[i]
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                up_left = previous[i - unit] if i >= unit else 0
                estimate = left + up - up_left
                pa, pb, pc = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + predictor) & 0xFF
            elif kind != 0:
                raise MovieKitError(f"{name}: unknown PNG filter {kind}")
        lines.append(bytes(line))
        previous = line
    return lines


# -- BMP ---------------------------------------------------------------------------------------

def read_bmp(data, name="BMP"):
    if len(data) < 54:
        raise MovieKitError(f"{name}: BMP file is too short")
    pixel_offset, = struct.unpack_from("<I", data, 10)
    header_size, = struct.unpack_from("<I", data, 14)
    if header_size < 40:
        raise MovieKitError(f"{name}: only BMP files with a BITMAPINFOHEADER (or later) are supported")
    width, height, _, bpp, compression, _, _, _, colors_used = struct.unpack_from("<iiHHIIiiI", data, 18)
    if compression not in (0, 3) or (compression == 3 and bpp != 32):
        raise MovieKitError(f"{name}: compressed BMP files are not supported (compression {compression})")
    if bpp not in (1, 4, 8, 24, 32):
        raise MovieKitError(f"{name}: BMP with {bpp} bits per pixel is not supported")
    top_down = height < 0
    height = abs(height)
    stride = (width * bpp + 31) // 32 * 4
    if pixel_offset + stride * height > len(data):
        raise MovieKitError(f"{name}: BMP pixel data is cut short")
    lines = [data[pixel_offset + r * stride: pixel_offset + (r + 1) * stride] for r in range(height)]
    if not top_down:
        lines.reverse()
    if bpp <= 8:
        count = colors_used or (1 << bpp)
        table = 14 + header_size
        palette = [(data[table + 4 * i + 2], data[table + 4 * i + 1], data[table + 4 * i])
                   for i in range(count)]
        per_byte = 8 // bpp
        mask = (1 << bpp) - 1
        rows = [bytes((line[x // per_byte] >> (8 - bpp * (x % per_byte + 1))) & mask for x in range(width))
                for line in lines]
        return Image(width, height, "indexed", rows, palette)
    step = bpp // 8
    rows = [[(line[x * step + 2], line[x * step + 1], line[x * step]) for x in range(width)] for line in lines]
    return Image(width, height, "rgb", rows)
