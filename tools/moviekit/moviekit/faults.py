"""Deliberate damage for the player's robustness tests.

The kit refuses to write a file it knows to be malformed; these faults are the explicit way
around that. Pass them to Movie / CastLib (``faults=[...]`` or ``add_fault``); they are applied
to that one file when it is written.

A chunk is selected by
- its map index (int),
- its code ("BITD": the first chunk of that type; ("BITD", 2): the third one),
- a code and a member (("BITD", member): the member's BITD; ("CASt", member): its member record).
"""

from .binio import fourcc
from .errors import MovieKitError


def resolve_chunk(container, selector):
    if isinstance(selector, int):
        if not 0 <= selector < len(container.chunks):
            raise MovieKitError(f"fault: chunk index {selector} is not in the map (0 to {len(container.chunks) - 1})")
        return selector
    if isinstance(selector, (str, bytes)):
        selector = (selector, 0)
    code, which = selector
    code = fourcc(code)
    if isinstance(which, int):
        found = container.indexes_of(code)
        if which >= len(found):
            raise MovieKitError(f"fault: the file has {len(found)} {code.decode()!r} chunks, not {which + 1}")
        return found[which]
    member_index = container.member_chunks.get(which)
    if member_index is None:
        raise MovieKitError(f"fault: {which!r} is not a member of this file")
    if code == b"CASt":
        return member_index
    index = container.owned(member_index, code)
    if index is None:
        raise MovieKitError(f"fault: member {which!r} owns no {code.decode()!r} chunk")
    return index


def resolve_payload_chunk(container, selector):
    """A chunk whose payload a fault may change: not the container entry, the imap or the memory
    map, whose places and contents follow from the rest (damage them with PatchFile)."""
    index = resolve_chunk(container, selector)
    if index in (0, 1, 2):
        raise MovieKitError("fault: the container entry, imap and memory map are made from the rest "
                            "of the file; use PatchFile or TruncateFile to damage them")
    return index


class Fault:
    def before_layout(self, container):
        pass

    def adjust_entries(self, container, entries, total):
        pass

    def after_write(self, container, data):
        return data


class TruncateChunk(Fault):
    """Cuts a chunk's payload to `length` bytes; map and chunk header give the new length."""

    def __init__(self, chunk, length):
        self.chunk, self.length = chunk, length

    def before_layout(self, container):
        index = resolve_payload_chunk(container, self.chunk)
        container.chunks[index].payload = container.chunks[index].payload[: self.length]


class DeclareLength(Fault):
    """Keeps a chunk's bytes but declares another length in the map and the chunk header."""

    def __init__(self, chunk, length):
        self.chunk, self.length = chunk, length

    def before_layout(self, container):
        container.chunks[resolve_payload_chunk(container, self.chunk)].declared_length = self.length


class EntryPastEnd(Fault):
    """Points a chunk's map entry at `beyond` bytes after the end of the file."""

    def __init__(self, chunk, beyond=16):
        self.chunk, self.beyond = chunk, beyond

    def adjust_entries(self, container, entries, total):
        entries[resolve_chunk(container, self.chunk)][2] = total + self.beyond


class PatchPayload(Fault):
    """Overwrites bytes of a chunk's payload at `offset` (the payload grows when needed)."""

    def __init__(self, chunk, offset, data):
        self.chunk, self.offset, self.data = chunk, offset, bytes(data)

    def before_layout(self, container):
        chunk = container.chunks[resolve_payload_chunk(container, self.chunk)]
        payload = bytearray(chunk.payload)
        end = self.offset + len(self.data)
        if end > len(payload):
            payload += bytes(end - len(payload))
        payload[self.offset:end] = self.data
        chunk.payload = bytes(payload)


class PatchFile(Fault):
    """Overwrites bytes of the written file at a file offset."""

    def __init__(self, offset, data):
        self.offset, self.data = offset, bytes(data)

    def after_write(self, container, data):
        if self.offset + len(self.data) > len(data):
            raise MovieKitError(f"fault: patch at {self.offset} reaches past the end of the file ({len(data)} bytes)")
        return data[: self.offset] + self.data + data[self.offset + len(self.data):]


class TruncateFile(Fault):
    """Cuts the written file to `size` bytes."""

    def __init__(self, size):
        self.size = size

    def after_write(self, container, data):
        return data[: self.size]
