"""Program-file packs ("QZPACK01") and projector images.

Pack, appended to any file (all numbers little-endian):

    program bytes | entry data ... | table: count (i32), entries | "QZPACK01" | table offset (u64)
    entry: name length (u16), name ("\\"-separated, relative to the pack's base folder),
           data offset (u64), stored size (u32), original size (u32), method (u8: 0 stored, 1 DEFLATE)

    pack = Pack()
    pack.add("Tralum.dxr", movie_bytes)             # raw DEFLATE by default
    pack.add("Video\\intro.avi", avi, compress=False)
    exe = pack.append_to(program_bytes)

Projector image: a program with the marker "PJ93" (or "59JP") followed by the little-endian
offset of an XFIR container of form "APPL"; its memory map lists the embedded files as 'File'
entries pointing straight at them. An embedded movie keeps its own container but its map offsets
are absolute positions in the program image; extraction subtracts the movie's position again.
"""

import struct
import zlib

from .container import MAP_ENTRY_SIZE, MAP_HEADER_SIZE
from .errors import MovieKitError

PACK_MAGIC = b"QZPACK01"
METHOD_STORED, METHOD_DEFLATE = 0, 1
STUB = b"MZ" + bytes(58) + struct.pack("<I", 64) + b"This program is a test image of a projector.\r\n$"


def deflate_raw(data, level=9):
    """Raw DEFLATE (RFC 1951, no zlib or gzip wrapper)."""
    compressor = zlib.compressobj(level, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


def pack_name(name):
    name = str(name).replace("/", "\\").strip("\\")
    data = name.encode("cp1252", errors="strict") if name else b""
    if not data:
        raise MovieKitError("a packed file needs a name")
    if len(data) > 0xFFFF:
        raise MovieKitError(f"packed file name {name[:40]!r}... is longer than 65535 bytes")
    return data


class Pack:
    """Files to append to a program file."""

    def __init__(self):
        self.entries = []   # (name bytes, data, method)

    def add(self, name, data, compress=True):
        """Adds a file under `name` (a path relative to the base folder, "/" or "\\" separated)."""
        encoded = pack_name(name)
        if any(existing.lower() == encoded.lower() for existing, _, _ in self.entries):
            raise MovieKitError(f"the pack already holds {name!r} (names compare without regard to case)")
        data = bytes(data)
        if len(data) > 0xFFFFFFFF:
            raise MovieKitError(f"{name!r} is too large for a pack entry")
        self.entries.append((encoded, data, METHOD_DEFLATE if compress else METHOD_STORED))
        return self

    def add_file(self, name, path, compress=True):
        with open(path, "rb") as source:
            return self.add(name, source.read(), compress)

    def append_to(self, program=b""):
        """The program bytes followed by the packed data, the table and the trailer."""
        out = bytearray(program)
        records = []
        for name, data, method in self.entries:
            stored = deflate_raw(data) if method == METHOD_DEFLATE else data
            records.append((name, len(out), len(stored), len(data), method))
            out += stored
        table = len(out)
        out += struct.pack("<i", len(records))
        for name, offset, stored_size, original_size, method in records:
            out += struct.pack("<H", len(name)) + name + struct.pack("<QIIB", offset, stored_size, original_size,
                                                                     method)
        out += PACK_MAGIC + struct.pack("<Q", table)
        return bytes(out)


def relocate_movie(movie, base):
    """An XFIR movie with its map pointer and map entry offsets moved by `base` bytes."""
    if movie[:4] != b"XFIR":
        raise MovieKitError("a projector embeds little-endian (XFIR) movies; write the movie with byte_order='XFIR'")
    if movie[8:12] != b"39VM":
        raise MovieKitError("the embedded file is not a movie (form type MV93)")
    data = bytearray(movie)
    map_offset, = struct.unpack_from("<I", data, 24)
    header_size, entry_size = struct.unpack_from("<HH", data, map_offset + 8)
    used, = struct.unpack_from("<i", data, map_offset + 16)
    struct.pack_into("<I", data, 24, map_offset + base)
    for k in range(used):
        entry = map_offset + 8 + header_size + k * entry_size
        offset, = struct.unpack_from("<I", data, entry + 8)
        code = bytes(data[entry:entry + 4])
        if code != b"eerf":   # free entries keep offset 0, as the authoring tool leaves them
            struct.pack_into("<I", data, entry + 8, offset + base)
    return bytes(data)


def build_projector(movies, extra_files=(), marker=b"PJ93", stub=STUB, align=16, pad_to=0):
    """A projector program image embedding `movies` (XFIR movie bytes or Movie objects).

    extra_files: other embedded files (bytes), listed as 'File' entries but not movies.
    marker: b"PJ93" or b"59JP". pad_to: zero bytes at the end up to this size."""
    from .movie import Movie
    if marker not in (b"PJ93", b"59JP"):
        raise MovieKitError(f"projector marker {marker!r}: use b'PJ93' or b'59JP'")
    movies = [m.to_bytes("XFIR") if isinstance(m, Movie) else bytes(m) for m in movies]
    if not movies:
        raise MovieKitError("a projector needs at least one movie")

    def aligned(position):
        return (position + align - 1) // align * align

    marker_offset = len(stub)
    container = aligned(marker_offset + 8)
    files = [(True, m) for m in movies] + [(False, bytes(f)) for f in extra_files]
    entry_count = 3 + len(files)
    map_offset = container + 12 + 8 + 24
    map_length = MAP_HEADER_SIZE + MAP_ENTRY_SIZE * entry_count
    position = aligned(map_offset + 8 + map_length)
    placed = []
    for is_movie, data in files:
        placed.append((position, relocate_movie(data, position) if is_movie else data))
        position = aligned(position + len(data))
    container_length = position - container

    image = bytearray(stub)
    image += marker + struct.pack("<I", container)
    image += bytes(container - len(image))
    image += b"XFIR" + struct.pack("<I", container_length - 8) + b"LPPA"
    image += b"pami" + struct.pack("<I", 24) + struct.pack("<III", 1, map_offset, 0) + bytes(12)
    assert len(image) == map_offset
    image += b"pamm" + struct.pack("<I", map_length)
    image += struct.pack("<HHiiiii", MAP_HEADER_SIZE, MAP_ENTRY_SIZE, entry_count, entry_count, -1, -1, -1)
    entries = [(b"XFIR", container_length - 8, container), (b"pami", 24, container + 12),
               (b"pamm", map_length, map_offset)] + [(b"eliF", len(d), p) for p, d in placed]
    for code, length, offset in entries:
        image += code + struct.pack("<IIHHi", length, offset, 0, 0, 0)
    for offset, data in placed:
        image += bytes(offset - len(image)) + data
    image += bytes(container + container_length - len(image))
    if pad_to > len(image):
        image += bytes(pad_to - len(image))
    return bytes(image)


def build_setup(projector, stub=STUB, min_size=100001):
    """An installer image holding a projector as a raw DEFLATE stream after a stub.

    The player only takes programs of more than 100000 bytes out of such an installer, so the
    projector is padded with zero bytes up to `min_size` first."""
    if not projector.startswith(b"MZ"):
        raise MovieKitError("the packed projector must be a program image starting with 'MZ'")
    if len(projector) < min_size:
        projector = projector + bytes(min_size - len(projector))
    return bytes(stub) + bytes(16) + deflate_raw(projector) + bytes(16)
