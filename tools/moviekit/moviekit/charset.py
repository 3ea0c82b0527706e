"""Text literals of compiled scripts are stored in the Mac OS Roman character set.

The player converts every byte from 0x80 up to Windows-1252 with the table below; the kit writes
the inverse: Windows-1252 text is turned into the Mac bytes that the player turns back.
"""

from .binio import encode_text
from .errors import MovieKitError

# Windows-1252 byte for each Mac OS Roman byte 0x80..0xFF; 0x3F stands for characters that
# Windows-1252 lacks.
MAC_TO_WINDOWS = bytes.fromhex(
    "C4C5C7C9D1D6DCE1E0E2E4E3E5E7E9E8"
    "EAEBEDECEEEFF1F3F2F4F6F5FAF9FBFC"
    "86B0A2A3A795B6DFAEA999B4A83FC6D8"
    "3FB13F3FA5B53F3F3F3F3FAABA3FE6F8"
    "BFA1AC3F833F3FABBB85A0C0C3D58C9C"
    "969793949192F73FFF9F3F808B9B3F3F"
    "87B7828489C2CAC1CBC8CDCECFCCD3D4"
    "3FD2DADBD93F8898AF3F3F3FB83F3F3F"
)

WINDOWS_TO_MAC = {}
for _mac, _win in enumerate(MAC_TO_WINDOWS, 0x80):
    if _win != 0x3F:
        assert _win not in WINDOWS_TO_MAC, "the conversion table must be one-to-one"
        WINDOWS_TO_MAC[_win] = _mac


def windows_to_mac(data):
    """Converts Windows-1252 bytes to Mac OS Roman bytes; raises for characters without a Mac code."""
    out = bytearray()
    for position, byte in enumerate(data):
        if byte < 0x80:
            out.append(byte)
        elif byte in WINDOWS_TO_MAC:
            out.append(WINDOWS_TO_MAC[byte])
        else:
            char = bytes([byte]).decode("cp1252", errors="replace")
            raise MovieKitError(
                f"text literal {bytes(data)!r}: character {char!r} (Windows-1252 0x{byte:02X}) at "
                f"position {position} cannot be stored, the player's Mac character table lacks it")
    return bytes(out)


def mac_to_windows(data):
    """The player's conversion, for checks and the disassembler."""
    return bytes(MAC_TO_WINDOWS[b - 0x80] if b >= 0x80 else b for b in data)


def literal_text(text):
    """A Python string (or Windows-1252 bytes) as the Mac bytes of a text literal."""
    return windows_to_mac(encode_text(text, "text literal"))
