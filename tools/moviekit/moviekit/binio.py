"""Small helpers for packing numbers and four-character codes."""

import struct

from .errors import MovieKitError


def fourcc(code):
    """Normalises a four-character code given as str or bytes ("snd" becomes b"snd ")."""
    if isinstance(code, str):
        code = code.encode("latin-1")
    if not 1 <= len(code) <= 4:
        raise MovieKitError(f"four-character code {code!r} must have 1 to 4 characters")
    return code.ljust(4, b" ")


def u16(value, what="value"):
    return _pack(">H", value, 0, 0xFFFF, what)


def s16(value, what="value"):
    return _pack(">h", value, -0x8000, 0x7FFF, what)


def word16(value, what="value"):
    """A 16-bit field that may be given signed or unsigned (stored as two's complement)."""
    check_range(value, -0x8000, 0xFFFF, what)
    return struct.pack(">H", value & 0xFFFF)


def check_range(value, low, high, what):
    if not isinstance(value, int):
        raise MovieKitError(f"{what} must be an integer, not {value!r}")
    if not low <= value <= high:
        raise MovieKitError(f"{what} {value} is out of range ({low} to {high})")
    return value


def _pack(fmt, value, low, high, what):
    check_range(value, low, high, what)
    return struct.pack(fmt, value)


def pascal_string(data, what="text"):
    """A length byte followed by the characters."""
    if len(data) > 255:
        raise MovieKitError(f"{what} is {len(data)} bytes long; at most 255 fit in a length byte")
    return bytes([len(data)]) + data


def encode_text(text, what="text"):
    """Names, labels and field texts are stored as Windows-1252 bytes without conversion."""
    if isinstance(text, (bytes, bytearray)):
        return bytes(text)
    try:
        return text.encode("cp1252")
    except UnicodeEncodeError as error:
        bad = text[error.start]
        raise MovieKitError(f"{what} {text!r}: character {bad!r} has no Windows-1252 code") from None
