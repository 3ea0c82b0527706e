"""A minimal reader of movie and cast files, written from the file layouts, for checking the kit.

It does what the player's reader does and no more: it walks the memory map and the key table,
reads member records of both layouts, decodes scores, bitmaps and script chunks.
"""

import struct


def be16(data, offset, signed=False):
    return struct.unpack_from(">h" if signed else ">H", data, offset)[0]


def be32(data, offset, signed=False):
    return struct.unpack_from(">i" if signed else ">I", data, offset)[0]


class ChunkFile:
    def __init__(self, data):
        assert len(data) >= 64, "file shorter than 64 bytes"
        self.data = data
        magic = data[:4]
        assert magic in (b"RIFX", b"XFIR"), magic
        self.little = magic == b"XFIR"
        order = "<" if self.little else ">"
        self.form_type = struct.unpack_from(order + "I", data, 8)[0]
        mmap = struct.unpack_from(order + "I", data, 24)[0]
        header, entry_size = struct.unpack_from(order + "HH", data, mmap + 8)
        used = struct.unpack_from(order + "I", data, mmap + 16)[0]
        self.chunks = []   # (code, length, offset)
        for k in range(used):
            code, length, offset = struct.unpack_from(order + "III", data, mmap + 8 + header + k * entry_size)
            self.chunks.append((struct.pack(">I", code), length, offset))
        self.keys = []     # (chunk index, owner, code)
        key_chunk = self.first("KEY*")
        if key_chunk >= 0:
            start = self.chunks[key_chunk][2]
            count = struct.unpack_from(order + "I", data, start + 16)[0]
            for k in range(count):
                index, owner, code = struct.unpack_from(order + "III", data, start + 20 + 12 * k)
                self.keys.append((index, owner, struct.pack(">I", code)))
        self.file_version = 0
        config = self.first("VWCF")
        if config >= 0 and self.chunks[config][1] > 37:
            self.file_version = be16(self.payload(config), 36)

    @property
    def older(self):
        return 1 <= self.file_version <= 1216

    def first(self, code):
        code = code.encode() if isinstance(code, str) else code
        for index, chunk in enumerate(self.chunks):
            if chunk[0] == code:
                return index
        return -1

    def owned(self, owner, code):
        code = code.encode() if isinstance(code, str) else code
        for index, key_owner, key_code in self.keys:
            if key_owner == owner and key_code == code:
                return index
        return -1

    def payload(self, index):
        _, length, offset = self.chunks[index]
        return self.data[offset + 8: offset + 8 + length]

    def header_of(self, index):
        """(code, length) as written in the chunk's own header, in the container's byte order."""
        _, _, offset = self.chunks[index]
        order = "<" if self.little else ">"
        code, length = struct.unpack_from(order + "II", self.data, offset)
        return struct.pack(">I", code), length


class MemberRecord:
    def __init__(self, payload, older):
        if older:
            d, info_length, self.type = struct.unpack_from(">HIB", payload, 0)
            self.specific = payload[8:6 + d] if d >= 2 else b""
            info = payload[6 + d: 6 + d + info_length]
        else:
            self.type, info_length, specific_length = struct.unpack_from(">III", payload, 0)
            info = payload[12:12 + info_length]
            self.specific = payload[12 + info_length: 12 + info_length + specific_length]
        self.info = info
        self.flags = be32(info, 12) if len(info) > 15 else 0
        self.script_id = be32(info, 16) if len(info) > 19 else 0
        self.name, self.file_name = "", None
        if len(info) > 19:
            items = string_list(info, be32(info, 0))
            if len(items) > 1 and items[1]:
                self.name = pascal(items[1])
            if len(items) > 3 and items[3]:
                self.file_name = pascal(items[3])


def string_list(data, start):
    count = be16(data, start)
    offsets = [be32(data, start + 2 + 4 * k) for k in range(count + 1)]
    area = start + 2 + 4 * count + 4
    return [data[area + offsets[k]: area + offsets[k + 1]] for k in range(count)]


def pascal(item):
    return item[1:1 + min(item[0], len(item) - 1)].decode("cp1252")


def cast_members(chunk_file, table_owner=1024, first_member=1):
    """{member number: (chunk index, MemberRecord)} of the cast table owned by table_owner."""
    table = chunk_file.owned(table_owner, "CAS*")
    payload = chunk_file.payload(table)
    members = {}
    for slot in range(len(payload) // 4):
        index = be32(payload, 4 * slot)
        if index == 0 or index & 0x80000000 or index >= len(chunk_file.chunks):
            continue
        members[first_member + slot] = (index, MemberRecord(chunk_file.payload(index), chunk_file.older))
    return members


def rle_decode(data, size, stored_when_equal=True):
    """BITD data of `size` bytes; data exactly that long is stored data unless told otherwise."""
    if len(data) == size and stored_when_equal:
        return bytes(data)
    out = bytearray()
    i = 0
    while i < len(data) and len(out) < size:
        control = data[i]
        i += 1
        if control >= 0x80:
            out += bytes([data[i] if i < len(data) else 0]) * (257 - control)
            i += 1
        else:
            out += data[i:i + control + 1]
            i += control + 1
    out = out[:size]
    return bytes(out) + bytes(size - len(out))


def decode_score(payload):
    """[channel buffer of each frame] plus (record size, channel count)."""
    end = min(be32(payload, 0), len(payload))
    position = be32(payload, 4)
    record, channels = be16(payload, 14), be16(payload, 16)
    if record == 20:
        buffer, limit = bytearray(channels * 20 + 104), channels * 20 + 40
    else:
        buffer, limit = bytearray(channels * record + 64), channels * record
    frames = []
    while position + 2 <= end:
        length = be16(payload, position)
        if length < 2:
            break
        q = position + 2
        while q + 4 <= position + length:
            n, o = be16(payload, q), be16(payload, q + 2)
            if o + n <= limit:
                buffer[o:o + n] = payload[q + 4:q + 4 + n]
            q += 4 + n
        frames.append(bytes(buffer))
        position += length
    return frames, record, channels


def decode_labels(payload):
    count = be16(payload, 0)
    entries = [(be16(payload, 2 + 4 * k), be16(payload, 4 + 4 * k)) for k in range(count + 1)]
    text = 6 + 4 * count
    return [(payload[text + entries[k][1]: text + entries[k + 1][1]].split(b"\0")[0][:63].decode("cp1252"),
             entries[k][0]) for k in range(count)]


def extended_value(data):
    exponent = be16(data, 0)
    mantissa = struct.unpack_from(">Q", data, 2)[0]
    if exponent & 0x7FFF == 0 and mantissa == 0:
        return 0.0
    value = mantissa * 2.0 ** ((exponent & 0x7FFF) - 16446)
    return -value if exponent & 0x8000 else value


class ScriptChunk:
    def __init__(self, payload, names, older):
        self.payload = payload
        self.member_number = be16(payload, 46)
        size = 6 if older else 8

        def name(index):
            return None if index == 0xFFFF else names[index]

        def name_list(count, offset):
            return [name(be16(payload, offset + 2 * k)) for k in range(count)]

        self.factory = name(be16(payload, 48)) if older else None
        self.events = [be16(payload, be32(payload, 52) + 2 * k) for k in range(be16(payload, 50))] if older else []
        self.handled_mask = be32(payload, 56) if older else 0

        self.properties = name_list(be16(payload, 60), be32(payload, 62))
        self.globals = name_list(be16(payload, 66), be32(payload, 68))
        self.handlers = []
        for k in range(be16(payload, 72)):
            h = be32(payload, 74) + 42 * k
            self.handlers.append({
                "name": names[be16(payload, h)],
                "event": be16(payload, h + 2),
                "code": payload[be32(payload, h + 8): be32(payload, h + 8) + be32(payload, h + 4)],
                "args": name_list(be16(payload, h + 12), be32(payload, h + 14)),
                "locals": name_list(be16(payload, h + 18), be32(payload, h + 20)),
                "globals": name_list(be16(payload, h + 24), be32(payload, h + 26)),
            })
        self.literals = []
        data = be32(payload, 88)
        for k in range(be16(payload, 78)):
            record = be32(payload, 80) + size * k
            kind, value = (be16(payload, record), be32(payload, record + 2)) if older else \
                (be32(payload, record), be32(payload, record + 4))
            if kind in (1, 2):
                length = be32(payload, data + value)
                self.literals.append(payload[data + value + 4: data + value + 4 + length])
            elif kind == 4:
                self.literals.append(struct.unpack(">i", struct.pack(">I", value))[0])
            elif kind == 9:
                length = be32(payload, data + value)
                blob = payload[data + value + 4: data + value + 4 + length]
                self.literals.append(extended_value(blob) if length == 10 else struct.unpack(">d", blob)[0])
            else:
                self.literals.append(None)


def scripts(chunk_file, table_owner=1024):
    """[ScriptChunk] of the script context owned by the cast table, with the context's names."""
    for code in (b"LctX", b"Lctx"):
        context = chunk_file.owned(table_owner, code)
        if context >= 0:
            break
    else:
        return [], []
    payload = chunk_file.payload(context)
    count, table, names_index = be32(payload, 8), be16(payload, 16), be32(payload, 32)
    names_payload = chunk_file.payload(names_index)
    names = []
    position = be16(names_payload, 16)
    for _ in range(be16(names_payload, 18)):
        length = names_payload[position]
        names.append(names_payload[position + 1: position + 1 + length].decode("cp1252"))
        position += 1 + length
    out = []
    for j in range(count):
        index = be32(payload, table + 12 * j + 4)
        assert chunk_file.chunks[index][0] == b"Lscr"
        out.append(ScriptChunk(chunk_file.payload(index), names, chunk_file.older))
    return out, names


def sound_header(payload):
    """{rate, channels, frames, bits, samples (bytes)} of an "snd " payload, as the player reads it."""
    format_ = be16(payload, 0)
    commands = 4 + 6 * be16(payload, 2) if format_ == 1 else 4
    header = 0
    for k in range(be16(payload, commands)):
        command = be16(payload, commands + 2 + 8 * k)
        if command & 0x7FFE == 0x50:
            header = be32(payload, commands + 2 + 8 * k + 4)
    assert header and header + 22 <= len(payload), "no sound header"
    encoding = payload[header + 20]
    rate = be16(payload, header + 8)
    if encoding == 0:
        frames, channels, bits, start = be32(payload, header + 4), 1, 8, header + 22
    else:
        assert encoding == 0xFF, encoding
        channels = be32(payload, header + 4)
        frames, bits, start = be32(payload, header + 22), be16(payload, header + 48), header + 64
    return {"rate": rate, "channels": channels, "frames": frames, "bits": bits,
            "samples": payload[start:start + frames * channels * bits // 8]}


def stxt(payload):
    """(text bytes, first style run as a tuple or None)."""
    offset, length = be32(payload, 0), be32(payload, 4)
    text = payload[offset:offset + length]
    end = offset + length
    if len(payload) >= end + 22 and be16(payload, end):
        return text, struct.unpack_from(">IHHHBBHHHH", payload, end + 2)
    return text, None


def font_names(payload):
    """{font number: name} of an Fmap payload."""
    map_length, used = be32(payload, 0), be32(payload, 16)
    fonts = {}
    position = 36
    while position <= map_length and len(fonts) < used:
        offset, number = be32(payload, position), be16(payload, position + 6)
        start = map_length + 8 + offset
        fonts[number] = payload[start + 4: start + 4 + be32(payload, start)].decode("cp1252")
        position += 8
    return fonts
