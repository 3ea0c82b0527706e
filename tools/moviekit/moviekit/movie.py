"""Movies and cast libraries.

    movie = Movie(tempo=12, byte_order="XFIR")
    cast = movie.cast                                   # library 1, "Internal"
    bg = cast.add(Bitmap.from_file("bg.png"), name="bg")
    shared = movie.add_cast("Shared", external=True)    # written as Shared.cxt beside the movie
    ...
    movie.write("out/main.dir")                         # also writes out/Shared.cxt

A movie file holds the configuration (VWCF), the cast list (MCsL), the score (VWSC), the labels
(VWLB), the font map (Fmap) and every internal cast library: its cast table (CAS*), member records
(CASt) with their data chunks, and its scripts (LctX or Lctx, Lnam, Lscr). An external cast file
holds a configuration (for its file version) and one cast library with cast table id 1024.
"""

import struct
from pathlib import Path

from .bitmap import Bitmap
from .binio import encode_text, pascal_string, s16, u16
from .container import ChunkContainer, byte_order_name
from .errors import MovieKitError
from .lingo import NameTable, Script, build_context_chunk, build_script_chunk
from .lingo_compiler import compile_lingo
from .members import (MAX_MEMBER_NUMBER, BuildContext, DigitalVideo, FilmLoop, Member, Palette, RawMember,
                      ScriptMember, Shape, TransitionMember, cast_record)
from .palettes import SYSTEM_PALETTE
from .score import Score
from .sound import Sound
from .text import Button, Field, FontMap, RichText

OLDER_VERSION = 0x45D      # a file version of the older record layouts (1 to 1216)
NEWER_VERSION = 0x4C1      # the first version of the newer layouts
LAST_OLDER_VERSION = 1216
MOVIE_OWNER = 1024
CONFIG_SIZE = 100


def resolve_version(file_version=None, layout=None):
    """(file version, older flag) from an explicit version and/or a layout name."""
    if layout not in (None, "older", "newer"):
        raise MovieKitError(f"layout {layout!r}: use 'older' or 'newer'")
    if file_version is None:
        file_version = OLDER_VERSION if layout == "older" else NEWER_VERSION
    if not 0 <= file_version <= 0xFFFF:
        raise MovieKitError(f"file version {file_version} does not fit in 16 bits")
    older = 1 <= file_version <= LAST_OLDER_VERSION
    if layout is not None and older != (layout == "older"):
        raise MovieKitError(f"file version {file_version} selects the {'older' if older else 'newer'} "
                            f"layout, not the {layout} one")
    return file_version, older


class CastLib:
    """A cast library: numbered member slots, internal to a movie or written as an external file."""

    def __init__(self, name="Internal", external=False, file_name=None, first_member=1, faults=()):
        if external and not name:
            raise MovieKitError("an external cast library needs a name (its file is NAME.cxt)")
        if not 1 <= first_member <= MAX_MEMBER_NUMBER:
            raise MovieKitError(f"first member number {first_member} is out of range (1 to {MAX_MEMBER_NUMBER})")
        self.name = name
        self.external = external
        self.file_name = file_name or (f"{name}.cxt" if external else "")
        if external and Path(self.file_name).stem.lower() != name.lower():
            raise MovieKitError(f"external cast {name!r}: the player finds it as {name}.cxt (or .cst), "
                                f"so its file cannot be called {self.file_name!r}")
        self.first_member = first_member
        self.members = {}
        self.faults = list(faults)
        self.form_type = "MV93"

    # -- members --------------------------------------------------------------------------------

    def add(self, member, number=None, name=None):
        """Puts a member into a slot (the next free one by default) and returns it."""
        if not isinstance(member, Member):
            raise MovieKitError(f"{member!r} is not a cast member")
        if member.cast is not None:
            raise MovieKitError(f"{member.describe()} is already in cast library {member.cast.name!r}")
        if number is None:
            number = max(self.members, default=self.first_member - 1) + 1
        if not isinstance(number, int) or not self.first_member <= number <= MAX_MEMBER_NUMBER:
            raise MovieKitError(f"member number {number} is out of range for cast library {self.name!r} "
                                f"({self.first_member} to {MAX_MEMBER_NUMBER})")
        if number in self.members:
            raise MovieKitError(f"cast library {self.name!r} already has member {number} "
                                f"({self.members[number].describe()})")
        if name is not None:
            member.name = name
        member.cast, member.number = self, number
        self.members[number] = member
        return member

    def __getitem__(self, number):
        try:
            return self.members[number]
        except KeyError:
            raise MovieKitError(f"cast library {self.name!r} has no member {number}") from None

    def find(self, name):
        for number in sorted(self.members):
            if self.members[number].name.lower() == name.lower():
                return self.members[number]
        raise MovieKitError(f"cast library {self.name!r} has no member named {name!r}")

    def bitmap(self, rows, number=None, **options):
        return self.add(Bitmap(rows, **options), number)

    def bitmap_file(self, path, number=None, **options):
        return self.add(Bitmap.from_file(path, **options), number)

    def palette(self, colors, number=None, **options):
        return self.add(Palette(colors, **options), number)

    def sound(self, samples, number=None, **options):
        return self.add(Sound(samples, **options), number)

    def sound_file(self, path, number=None, **options):
        return self.add(Sound.from_wav(path, **options), number)

    def field(self, text, number=None, **options):
        return self.add(Field(text, **options), number)

    def button(self, text, number=None, **options):
        return self.add(Button(text, **options), number)

    def rich_text(self, text, number=None, **options):
        return self.add(RichText(text, **options), number)

    def shape(self, kind="rect", number=None, **options):
        return self.add(Shape(kind, **options), number)

    def film_loop(self, score=None, number=None, **options):
        return self.add(FilmLoop(score, **options), number)

    def digital_video(self, file_name, number=None, **options):
        return self.add(DigitalVideo(file_name, **options), number)

    def script(self, script=None, kind="movie", number=None, name="", lingo=None, compiled=None):
        """A script member from a Script, assembler text, Lingo source given as lingo=, or compiled=
        (Lscr payload, Lnam payload) as the authoring tool wrote them: that script chunk is stored as
        it is, and its name table becomes the library's (all compiled scripts of a library share it).
        A compiled script with old-style factories gives their chunks after the name table:
        (Lscr, Lnam, factory Lscr, ...); they follow the members' chunks in the context."""
        if sum(x is not None for x in (script, lingo, compiled)) != 1:
            raise MovieKitError("give a script member either a script (Script or assembler text), lingo= "
                                "or compiled=")
        if lingo is not None:
            script = compile_lingo(lingo, name)
        if compiled is not None:
            member = ScriptMember(Script(), kind, name)
            member.compiled = (bytes(compiled[0]), bytes(compiled[1]))
            member.factory_chunks = [bytes(chunk) for chunk in compiled[2:]]
            return self.add(member, number)
        return self.add(ScriptMember(script, kind, name), number)

    def transition(self, code, number=None, **options):
        return self.add(TransitionMember(code, **options), number)

    def raw(self, type_code, number=None, **options):
        return self.add(RawMember(type_code, **options), number)

    def add_fault(self, fault):
        """Robustness: damage this library's external file when it is written (see moviekit.faults)."""
        self.faults.append(fault)

    # -- writing --------------------------------------------------------------------------------

    @property
    def last_member(self):
        return max(self.members, default=self.first_member - 1)

    def slot_entries(self, member_indexes):
        """Cast table payload: one chunk index per slot, 0 for empty slots."""
        return b"".join(struct.pack(">I", member_indexes.get(number, 0))
                        for number in range(self.first_member, self.last_member + 1))

    def to_bytes(self, byte_order="RIFX", file_version=None, layout=None, libraries=None):
        """The external cast file on its own. `libraries` (a movie's) numbers references to other casts."""
        version, older = resolve_version(file_version, layout)
        container = ChunkContainer(byte_order, self.form_type, version)
        container.add("VWCF", config_payload(version, older, first_member=self.first_member,
                                             last_member=self.last_member), owner=MOVIE_OWNER)
        ctx = BuildContext(older, version, libraries or [self], FontMap())
        write_library(container, ctx, self, MOVIE_OWNER)
        add_font_map(container, ctx.fonts)
        return container.to_bytes(self.faults)


class Movie:
    """A movie: configuration, cast libraries, score and labels."""

    def __init__(self, stage=(640, 480), stage_color=0, tempo=15, default_palette=SYSTEM_PALETTE,
                 byte_order="RIFX", file_version=None, layout=None, cast_list=None, first_member=1,
                 free_entries=0, faults=()):
        """byte_order: "RIFX" (big-endian) or "XFIR" (little-endian).
        file_version / layout: 1..1216 or layout="older" for the older record layouts, else newer.
        default_palette: a Palette member or a built-in palette id (SYSTEM_PALETTE, WINDOWS_PALETTE, ...).
        cast_list: write the MCsL chunk (default: newer layout, or more than one cast library).
        free_entries: robustness: unused 'free' entries at the end of the memory map."""
        self.byte_order = byte_order_name(byte_order)
        self.file_version, self.older = resolve_version(file_version, layout)
        if len(stage) != 2 or not all(isinstance(v, int) and 1 <= v <= 0x7FFF for v in stage):
            raise MovieKitError(f"stage size {stage!r} must be (width, height) of 1 to 32767")
        if not 0 <= stage_color <= 255:
            raise MovieKitError(f"stage colour {stage_color} must be a palette index 0 to 255")
        if not -0x8000 <= tempo <= 0x7FFF:
            raise MovieKitError(f"tempo {tempo} does not fit in 16 bits")
        self.stage, self.stage_color, self.tempo = tuple(stage), stage_color, tempo
        self.default_palette = default_palette
        self.casts = [CastLib("Internal", first_member=first_member)]
        self.score = Score()
        self.cast_list = cast_list
        self.free_entries = free_entries
        self.faults = list(faults)

    @property
    def cast(self):
        """Cast library 1."""
        return self.casts[0]

    def add_cast(self, name, external=False, file_name=None, first_member=1):
        """Adds cast library number len(casts) + 1 and returns it."""
        if len(self.casts) >= 8:
            raise MovieKitError("a movie holds at most 8 cast libraries")
        library = name if isinstance(name, CastLib) else CastLib(name, external, file_name, first_member)
        if any(existing is library for existing in self.casts):
            raise MovieKitError(f"cast library {library.name!r} is already in the movie")
        self.casts.append(library)
        return library

    def label(self, name, frame):
        self.score.label(name, frame)

    def add_fault(self, fault):
        """Robustness: damage the movie file when it is written (see moviekit.faults)."""
        self.faults.append(fault)

    # -- writing --------------------------------------------------------------------------------

    def _context(self, fonts):
        return BuildContext(self.older, self.file_version, self.casts, fonts)

    def to_bytes(self, byte_order=None):
        """The movie file (without its external casts)."""
        container = ChunkContainer(byte_order or self.byte_order, "MV93", self.file_version)
        container.free_entries = self.free_entries
        ctx = self._context(FontMap())
        library, palette = self._default_palette(ctx)
        container.add("VWCF", config_payload(
            self.file_version, self.older, self.stage, self.cast.first_member, self.cast.last_member,
            self.stage_color, self.tempo, palette, library), owner=MOVIE_OWNER)
        table_ids = [MOVIE_OWNER + number for number in range(len(self.casts))]
        if self._writes_cast_list():
            container.add("MCsL", self._cast_list_payload(table_ids), owner=MOVIE_OWNER)
        elif len(self.casts) > 1:
            raise MovieKitError("a movie with more than one cast library needs its cast list (MCsL)")
        container.add("VWSC", self.score.encode(ctx), owner=MOVIE_OWNER)
        if self.score.labels:
            container.add("VWLB", self.score.encode_labels(), owner=MOVIE_OWNER)
        for library_, table_id in zip(self.casts, table_ids):
            if not library_.external:
                write_library(container, ctx, library_, table_id)
        add_font_map(container, ctx.fonts)
        return container.to_bytes(self.faults)

    def files(self, movie_name="movie.dir", byte_order=None):
        """{file name: bytes} of the movie and its external casts."""
        out = {movie_name: self.to_bytes(byte_order)}
        for library in self.casts:
            if library.external:
                if library.file_name in out:
                    raise MovieKitError(f"two files would be called {library.file_name!r}")
                out[library.file_name] = library.to_bytes(byte_order or self.byte_order, self.file_version,
                                                          libraries=self.casts)
        return out

    def write(self, path, byte_order=None):
        """Writes the movie to `path` and its external casts beside it; returns the written paths."""
        path = Path(path)
        files = self.files(path.name, byte_order)   # built completely before anything is written
        path.parent.mkdir(parents=True, exist_ok=True)
        written = []
        for name, data in files.items():
            target = path.parent / name
            target.write_bytes(data)
            written.append(target)
        return written

    def _writes_cast_list(self):
        if self.cast_list is not None:
            return self.cast_list
        return not self.older or len(self.casts) > 1 or self.cast.name != "Internal"

    def _default_palette(self, ctx):
        palette = self.default_palette
        if isinstance(palette, int):
            if palette > 0:
                raise MovieKitError("default palette: give the palette member itself, not its number")
            return -1, palette + 1   # built-in ids are stored one higher, with library -1
        library, number = ctx.palette_ref(palette, "default palette")
        return library, number

    def _cast_list_payload(self, table_ids):
        items = [b""]
        for library, table_id in zip(self.casts, table_ids):
            name = encode_text(library.name, "cast library name")
            path = encode_text(library.file_name, "cast file name") if library.external else b""
            items.append(pascal_string(name, "cast library name") + b"\0" if name else b"")
            items.append(pascal_string(path, "cast file name") + b"\0" if path else b"")
            items.append(b"\0\0")
            items.append(struct.pack(">HHI", library.first_member, max(library.last_member, 0),
                                     MOVIE_OWNER if library.external else table_id))
        offsets = []
        position = 0
        for item in items:
            offsets.append(position)
            position += len(item)
        item_list = struct.pack(">H", len(items)) + b"".join(struct.pack(">I", o) for o in offsets) \
            + struct.pack(">I", position) + b"".join(items)
        return struct.pack(">IHHHH", 12, 0, len(self.casts), 4, 0) + item_list


def config_payload(version, older, stage=(640, 480), first_member=1, last_member=0, stage_color=0, tempo=15,
                   palette=0, palette_library=0):
    """The VWCF payload; `palette` is the stored default palette value."""
    data = bytearray(CONFIG_SIZE)
    width, height = stage
    struct.pack_into(">HH", data, 0, CONFIG_SIZE, version)
    data[4:12] = s16(0) + s16(0) + s16(height, "stage height") + s16(width, "stage width")
    data[12:16] = u16(first_member) + u16(max(last_member, 0))
    data[26:28] = u16(stage_color)
    data[36:38] = u16(version)
    data[54:56] = s16(tempo, "tempo")
    if older:
        if palette_library not in (-1, 0, 1):
            raise MovieKitError("the older layout takes the default palette from cast library 1")
        data[70:72] = s16(palette, "default palette")
    else:
        data[76:78] = s16(palette_library)
        data[78:80] = s16(palette, "default palette")
    return bytes(data)


def write_library(container, ctx, library, table_id):
    """Adds a library's cast table, member records, data chunks and script chunks."""
    members = [library.members[number] for number in sorted(library.members)]
    scripted = [member for member in members if member.script is not None]
    script_ids = {id(member): index + 1 for index, member in enumerate(scripted)}
    member_indexes = {}
    for member in members:
        index = container.add("CASt")
        container.member_chunks[member] = index
        member_indexes[member.number] = index
        for code, payload in member.data_chunks(ctx):
            container.add(code, payload, owner=index)
        container.set_payload(index, cast_record(member, ctx, script_ids.get(id(member), 0)))
    container.add("CAS*", library.slot_entries(member_indexes), owner=table_id)
    if scripted:
        names = NameTable()
        compiled_names = {member.compiled[1] for member in scripted if getattr(member, "compiled", None)}
        if len(compiled_names) > 1:
            raise MovieKitError(f"cast {library.name!r}: compiled scripts of one library share one name table")
        if compiled_names and any(not getattr(member, "compiled", None) for member in scripted):
            raise MovieKitError(f"cast {library.name!r}: compiled scripts cannot share a library with others")
        script_indexes = []
        for number, member in enumerate(scripted, 1):
            if getattr(member, "compiled", None):
                script_indexes.append(container.add("Lscr", member.compiled[0]))
                continue
            try:
                payload = build_script_chunk(member.script, names, ctx.older, member.number, number)
            except MovieKitError as error:
                raise MovieKitError(f"{member.describe()} in cast {library.name!r}: {error}") from None
            script_indexes.append(container.add("Lscr", payload))
        # Factory chunks belong to no member: they come after every member's chunk.
        for member in scripted:
            for chunk in getattr(member, "factory_chunks", ()):
                script_indexes.append(container.add("Lscr", chunk))
            if getattr(member, "compiled", None):
                continue
            for factory in member.script.for_layout(ctx.older).factories:
                try:
                    payload = build_script_chunk(factory, names, ctx.older)
                except MovieKitError as error:
                    raise MovieKitError(f"{member.describe()} in cast {library.name!r}: {error}") from None
                script_indexes.append(container.add("Lscr", payload))
        names_payload = next(iter(compiled_names)) if compiled_names else names.payload()
        names_index = container.add("Lnam", names_payload)
        container.add("Lctx" if ctx.older else "LctX", build_context_chunk(script_indexes, names_index),
                      owner=table_id)


def add_font_map(container, fonts):
    if fonts.names:
        container.add("Fmap", fonts.payload(), owner=MOVIE_OWNER)
