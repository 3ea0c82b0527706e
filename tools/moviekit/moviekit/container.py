"""The RIFX/XFIR chunk container: header, imap, memory map (mmap) and key table (KEY*).

Layout written, as the authoring tool does it:

    0   "RIFX" | total length | form type            (XFIR: every number and code little-endian)
    12  imap chunk: count 1, offset of the mmap, map version, 12 zero bytes
    44  mmap chunk: header 24 bytes, then 20-byte entries (code, length, offset, flags, 0, next)
        KEY* chunk: 12-byte header, then 12-byte keys (chunk index, owner id, code)
        every other chunk in map order, each padded to an even length

Map entry 0 is the container itself, 1 the imap, 2 the mmap and 3 the KEY*; the chunks a writer
adds get the indexes from 4 on. Chunk payloads are given as bytes and are written unchanged (the
payload formats are big-endian in both byte orders); only the container's own structures and the
chunk headers follow the byte order.
"""

import struct

from .binio import fourcc
from .errors import MovieKitError

BIG = "RIFX"
LITTLE = "XFIR"

MAP_HEADER_SIZE = 24
MAP_ENTRY_SIZE = 20
KEY_HEADER_SIZE = 12
KEY_ENTRY_SIZE = 12
IMAP_OFFSET = 12
MMAP_OFFSET = IMAP_OFFSET + 8 + 24
FIRST_USER_INDEX = 4


def byte_order_name(byte_order):
    """Accepts "RIFX"/"big" and "XFIR"/"little"; returns "RIFX" or "XFIR"."""
    names = {"rifx": BIG, "big": BIG, "xfir": LITTLE, "little": LITTLE}
    try:
        return names[str(byte_order).lower()]
    except KeyError:
        raise MovieKitError(f"byte order {byte_order!r}: use 'RIFX' (big-endian) or 'XFIR' (little-endian)") from None


class Chunk:
    __slots__ = ("code", "payload", "declared_length", "flags")

    def __init__(self, code, payload=b""):
        self.code = fourcc(code)
        self.payload = bytes(payload)
        self.declared_length = None
        self.flags = 0


class ChunkContainer:
    """Collects chunks and keys and writes the container in either byte order."""

    def __init__(self, byte_order=BIG, form_type="MV93", map_version=0):
        self.byte_order = byte_order_name(byte_order)
        self.form_type = fourcc(form_type)
        self.map_version = map_version
        self.chunks = [Chunk("RIFX"), Chunk("imap"), Chunk("mmap"), Chunk("KEY*")]
        self.chunks[0].flags = self.chunks[1].flags = 1
        self.keys = []
        self.free_entries = 0
        self.member_chunks = {}  # member object -> index of its CASt chunk, for fault selectors

    # -- building -------------------------------------------------------------------------------

    def add(self, code, payload=b"", owner=None):
        """Adds a chunk, returns its map index; with an owner id a key names it for that owner."""
        self.chunks.append(Chunk(code, payload))
        index = len(self.chunks) - 1
        if owner is not None:
            self.add_key(index, owner)
        return index

    def set_payload(self, index, payload):
        self.chunks[index].payload = bytes(payload)

    def add_key(self, index, owner, code=None):
        if not 0 <= owner <= 0xFFFFFFFF:
            raise MovieKitError(f"owner id {owner} does not fit in 32 bits")
        self.keys.append((index, owner, fourcc(code) if code else self.chunks[index].code))

    def indexes_of(self, code):
        code = fourcc(code)
        return [i for i, chunk in enumerate(self.chunks) if chunk.code == code]

    def owned(self, owner, code):
        code = fourcc(code)
        for index, key_owner, key_code in self.keys:
            if key_owner == owner and key_code == code:
                return index
        return None

    # -- writing --------------------------------------------------------------------------------

    def _number(self, fmt):
        return ("<" if self.byte_order == LITTLE else ">") + fmt

    def _code(self, code):
        return code[::-1] if self.byte_order == LITTLE else code

    def to_bytes(self, faults=()):
        """The whole file. Faults (see moviekit.faults) bend it on purpose for robustness tests."""
        entry_count = len(self.chunks) + self.free_entries
        # The imap and the key table do not depend on offsets; faults may still change the keys.
        self.chunks[1].payload = self._imap_payload()
        self.chunks[3].payload = self._key_payload()
        self.chunks[2].payload = bytes(MAP_HEADER_SIZE + MAP_ENTRY_SIZE * entry_count)
        for fault in faults:
            fault.before_layout(self)

        offsets = [0]
        position = IMAP_OFFSET
        for chunk in self.chunks[1:]:
            offsets.append(position)
            position += 8 + len(chunk.payload) + len(chunk.payload) % 2
        total = position
        assert offsets[2] == MMAP_OFFSET

        # The mmap needs the final offsets and lengths, which faults may still change.
        entries = [[chunk.code, self._declared(chunk, total), offsets[i], chunk.flags]
                   for i, chunk in enumerate(self.chunks)]
        for fault in faults:
            fault.adjust_entries(self, entries, total)
        self.chunks[2].payload = self._map_payload(entries, entry_count)

        out = bytearray()
        out += self._code(b"RIFX")
        out += struct.pack(self._number("I"), total - 8)
        out += self._code(self.form_type)
        for index, chunk in enumerate(self.chunks[1:], 1):
            assert len(out) == offsets[index]
            out += self._code(chunk.code)
            out += struct.pack(self._number("I"), self._declared(chunk, total))
            out += chunk.payload
            if len(chunk.payload) % 2:
                out += b"\0"
        data = bytes(out)
        for fault in faults:
            data = fault.after_write(self, data)
        return data

    @staticmethod
    def _declared(chunk, total):
        if chunk.code == b"RIFX":
            return total - 8
        return len(chunk.payload) if chunk.declared_length is None else chunk.declared_length

    def _imap_payload(self):
        return struct.pack(self._number("III"), 1, MMAP_OFFSET, self.map_version) + bytes(12)

    def _map_payload(self, entries, entry_count):
        n = self._number
        out = bytearray(struct.pack(n("HHiiiii"), MAP_HEADER_SIZE, MAP_ENTRY_SIZE, entry_count,
                                    entry_count, -1, -1, -1))
        for code, length, offset, flags in entries:
            out += self._code(code) + struct.pack(n("IIHHi"), length & 0xFFFFFFFF, offset & 0xFFFFFFFF,
                                                  flags, 0, 0)
        for _ in range(self.free_entries):
            out += self._code(b"free") + struct.pack(n("IIHHi"), 0, 0, 12, 0, 0)
        return bytes(out)

    def _key_payload(self):
        n = self._number
        out = bytearray(struct.pack(n("HHii"), KEY_ENTRY_SIZE, KEY_ENTRY_SIZE, len(self.keys), len(self.keys)))
        for index, owner, code in self.keys:
            out += struct.pack(n("II"), index, owner) + self._code(code)
        return bytes(out)
