"""The score (VWSC) and frame labels (VWLB).

A `Score` is a list of `Frame`s. Each frame holds the main channels (frame script, tempo,
transition, two sound channels, palette) and up to 48 sprite channels. The score chunk stores
every frame as the changes from the frame before; the kit computes them, so a description only
says what each frame shows.

    score = movie.score
    f = score.add_frame(tempo=10, script=loop_script, label="start")
    f.sprite(1, background, loc=(320, 240))
    f.sprite(2, hero, loc=(100, 300), ink="matte")
    f2 = score.add_frame()          # continues the sprites, frame script and sounds of f
    f2.sprites[2].loc = (110, 300)

Channel buffer layouts (sprite record size 20 in the older layout, 24 in the newer) follow the
player's score reader.
"""

import copy
import struct

from .binio import encode_text, s16, u16
from .errors import MovieKitError

INKS = {
    "copy": 0, "transparent": 1, "reverse": 2, "ghost": 3, "notcopy": 4, "nottransparent": 5,
    "notreverse": 6, "notghost": 7, "matte": 8, "mask": 9, "blend": 32, "addpin": 33, "add": 34,
    "subtractpin": 35, "backgroundtransparent": 36, "lightest": 37, "subtract": 38, "darkest": 39,
}

SPRITE_CHANNELS = 48
OLDER_MAIN_SIZE, OLDER_RECORD_SIZE = 40, 20
NEWER_MAIN_SIZE, NEWER_RECORD_SIZE = 48, 24
SCORE_HEADER_SIZE = 20


def ink_number(ink):
    if isinstance(ink, str):
        try:
            return INKS[ink.lower().replace(" ", "").replace("_", "")]
        except KeyError:
            raise MovieKitError(f"unknown ink {ink!r} (known: {', '.join(INKS)})") from None
    if not isinstance(ink, int) or not 0 <= ink <= 63:
        raise MovieKitError(f"ink {ink!r} must be 0 to 63")
    return ink


class Transition:
    """A frame-header transition of the older layout (newer movies use a TransitionMember)."""

    def __init__(self, code, duration=1000, chunk_size=0, change_area=False):
        if not 0 <= code <= 255:
            raise MovieKitError(f"transition code {code} must be 0 to 255")
        if duration % 250 or not 0 <= duration <= 127 * 250:
            raise MovieKitError(f"transition duration {duration} ms: the older layout stores multiples "
                                f"of 250 ms up to {127 * 250}")
        if not 0 <= chunk_size <= 255:
            raise MovieKitError(f"transition chunk size {chunk_size} must be 0 to 255")
        self.code, self.duration, self.chunk_size, self.change_area = code, duration, chunk_size, change_area


class PaletteChange:
    """The palette channel: a palette member or a built-in palette id, with speed and flags."""

    def __init__(self, palette, rate=0, flags=0):
        self.palette, self.rate, self.flags = palette, rate, flags


class Sprite:
    """One sprite channel of a frame. `loc` is the stage position of the registration point."""

    def __init__(self, member, loc=(0, 0), ink=0, fore=255, back=0, width=None, height=None,
                 trails=False, stretch=False, blend=0, script=None, sprite_type=None):
        self.member = member
        self.loc = tuple(loc)
        self.ink = ink_number(ink)
        self.fore, self.back = fore, back
        self.width, self.height = width, height
        self.trails, self.stretch = trails, stretch
        self.blend = blend
        self.script = script
        self.sprite_type = sprite_type

    def size(self):
        """(width, height) written to the score: given, else the member's natural size."""
        natural = getattr(self.member, "geometry", lambda: (0, 0, 0, 0))()
        return (natural[0] if self.width is None else self.width,
                natural[1] if self.height is None else self.height)


class Frame:
    def __init__(self):
        self.script = None        # frame script member
        self.tempo = 0
        self.transition = None    # Transition (older) or a transition member (newer)
        self.sound1 = None
        self.sound2 = None
        self.palette = None       # PaletteChange, a palette member or a built-in palette id
        self.sprites = {}         # channel -> Sprite
        self.raw_changes = []     # (buffer offset, bytes): extra change records, unchecked

    def sprite(self, channel, member, loc=(0, 0), **settings):
        """Puts a member into a sprite channel (1 to 48); returns the Sprite."""
        if not isinstance(channel, int) or not 1 <= channel <= SPRITE_CHANNELS:
            raise MovieKitError(f"sprite channel {channel} is out of range (1 to {SPRITE_CHANNELS})")
        sprite = Sprite(member, loc, **settings)
        self.sprites[channel] = sprite
        return sprite

    def clear(self, channel):
        self.sprites.pop(channel, None)

    def raw_change(self, offset, data):
        """Robustness: an extra change record written as given, even when it points outside.

        Later frames are still computed from the frames as described, without this record."""
        self.raw_changes.append((offset, bytes(data)))


class Score:
    def __init__(self, channels=SPRITE_CHANNELS + 2):
        """`channels` is the channel count of the score header (sprite channels + 2)."""
        if not 3 <= channels <= 1000:
            raise MovieKitError(f"score channel count {channels} must be 3 to 1000")
        self.channels = channels
        self.frames = []
        self.labels = []          # (name, frame number), in file order

    def add_frame(self, copy_previous=True, label=None, **main):
        """Appends a frame and returns it.

        The new frame continues the previous one: same sprites, frame script and sounds; tempo,
        transition and palette are one-frame settings and start empty. `copy_previous=False` starts
        an empty frame. Keyword arguments set main channels (script, tempo, transition, sound1,
        sound2, palette)."""
        frame = Frame()
        if copy_previous and self.frames:
            previous = self.frames[-1]
            frame.script, frame.sound1, frame.sound2 = previous.script, previous.sound1, previous.sound2
            frame.sprites = {channel: copy.copy(sprite) for channel, sprite in previous.sprites.items()}
        for key, value in main.items():
            if key not in ("script", "tempo", "transition", "sound1", "sound2", "palette"):
                raise MovieKitError(f"frame has no main channel {key!r}")
            setattr(frame, key, value)
        self.frames.append(frame)
        if label is not None:
            self.label(label, len(self.frames))
        return frame

    def frame(self, number):
        """Frame `number` (1-based)."""
        if not 1 <= number <= len(self.frames):
            raise MovieKitError(f"frame {number} does not exist (the score has {len(self.frames)} frames)")
        return self.frames[number - 1]

    def label(self, name, frame):
        self.labels.append((name, frame))

    # -- encoding ---------------------------------------------------------------------------------

    def encode(self, ctx, own_library=None):
        """The VWSC payload. `own_library` (a film loop's cast) writes its members' library as 0xFFFF."""
        older = ctx.older
        record = OLDER_RECORD_SIZE if older else NEWER_RECORD_SIZE
        main = OLDER_MAIN_SIZE if older else NEWER_MAIN_SIZE
        sprite_channels = min(self.channels - 2, SPRITE_CHANNELS)
        size = main + record * sprite_channels
        previous = bytes(size)
        frames = bytearray()
        for number, frame in enumerate(self.frames, 1):
            where = f"frame {number}"
            buffer = bytearray(size)
            encoder = _OlderFrame if older else _NewerFrame
            encoder(ctx, buffer, where, own_library).fill(frame, sprite_channels)
            changes = bytearray()
            regions = [(0, main)] + [(main + record * i, main + record * (i + 1)) for i in range(sprite_channels)]
            for start, end in regions:
                differing = [i for i in range(start, end) if buffer[i] != previous[i]]
                if differing:
                    first, last = differing[0], differing[-1] + 1
                    changes += struct.pack(">HH", last - first, first) + buffer[first:last]
            for offset, data in frame.raw_changes:
                changes += struct.pack(">HH", len(data), offset & 0xFFFF) + data
            if 2 + len(changes) > 0xFFFF:
                raise MovieKitError(f"{where}: too many changes for one frame record")
            frames += struct.pack(">H", 2 + len(changes)) + changes
            previous = bytes(buffer)
        total = SCORE_HEADER_SIZE + len(frames)
        header = struct.pack(">IIIHHHH", total, SCORE_HEADER_SIZE, len(self.frames), 13 if not older else 4,
                             record, self.channels, 0)
        return header + bytes(frames)

    def encode_labels(self):
        """The VWLB payload: count, (frame, text offset) entries plus one closing entry, texts."""
        if len(self.labels) > 0xFFFE:
            raise MovieKitError("too many labels")
        entries = bytearray()
        texts = bytearray()
        for name, frame in self.labels:
            if not isinstance(frame, int) or not 1 <= frame <= max(len(self.frames), 1):
                raise MovieKitError(f"label {name!r} points at frame {frame}, but the score has "
                                    f"{len(self.frames)} frames")
            entries += struct.pack(">HH", frame, len(texts))
            texts += encode_text(name, "label")
            if len(texts) > 0xFFFF:
                raise MovieKitError("label texts are longer than 65535 bytes together")
        entries += struct.pack(">HH", 0, len(texts))
        return struct.pack(">H", len(self.labels)) + bytes(entries) + bytes(texts)


class _FrameEncoder:
    def __init__(self, ctx, buffer, where, own_library):
        self.ctx, self.buffer, self.where, self.own_library = ctx, buffer, where, own_library

    def put(self, offset, data):
        self.buffer[offset:offset + len(data)] = data

    def ref(self, member, what):
        """(library field, member number) of a member, 0xFFFF for a film loop's own library."""
        if member is None:
            return 0, 0
        library, number = self.ctx.member_ref(member, f"{self.where}: {what}")
        if self.own_library is not None and getattr(member, "cast", None) is self.own_library:
            library = 0xFFFF
        return library, number

    def byte(self, offset, value, what):
        if not isinstance(value, int) or not 0 <= value <= 255:
            raise MovieKitError(f"{self.where}: {what} {value!r} must be 0 to 255")
        self.buffer[offset] = value

    def palette(self, frame):
        change = frame.palette
        if change is None:
            return 0, 0, 0, 0
        if not isinstance(change, PaletteChange):
            change = PaletteChange(change)
        if isinstance(change.palette, int):
            if change.palette == 0:
                raise MovieKitError(f"{self.where}: palette id 0 means no change; leave the palette empty")
            library, palette_id = 0, change.palette
        else:
            library, palette_id = self.ref(change.palette, "palette")
        return library, palette_id, change.rate, change.flags

    def sprite_values(self, channel, sprite):
        member_library, member = self.ref(sprite.member, f"sprite {channel}")
        script_library, script = self.ref(sprite.script, f"sprite {channel} script")
        width, height = sprite.size()
        ink = sprite.ink | (0x40 if sprite.trails else 0) | (0x80 if sprite.stretch else 0)
        sprite_type = sprite.sprite_type if sprite.sprite_type is not None else (1 if sprite.member else 0)
        return member_library, member, script_library, script, width, height, ink, sprite_type


class _OlderFrame(_FrameEncoder):
    def fill(self, frame, sprite_channels):
        if frame.transition is not None:
            transition = frame.transition
            if not isinstance(transition, Transition):
                raise MovieKitError(f"{self.where}: the older layout has frame-header transitions; "
                                    "use Transition(code, duration, ...) instead of a member")
            self.buffer[2] = transition.duration // 250 | (0 if transition.change_area else 0x80)
            self.buffer[3] = transition.chunk_size
            self.buffer[5] = transition.code
        self.byte(4, frame.tempo, "tempo")
        for offset, member, what in ((6, frame.sound1, "sound 1"), (8, frame.sound2, "sound 2"),
                                     (16, frame.script, "frame script")):
            self.put(offset, u16(self.library_one(member, what)))
        library, palette_id, rate, flags = self.palette(frame)
        if library not in (0, 1, 0xFFFF):
            raise MovieKitError(f"{self.where}: the palette is in cast library {library}; the older score "
                                "layout can only refer to library 1")
        self.put(20, s16(palette_id, f"{self.where}: palette id"))
        self.byte(24, flags, "palette flags")
        self.byte(25, rate, "palette rate")
        for channel, sprite in sorted(frame.sprites.items()):
            if channel > sprite_channels:
                raise MovieKitError(f"{self.where}: sprite channel {channel} is beyond the score's "
                                    f"{sprite_channels} channels")
            self.library_one(sprite.member, f"sprite {channel}")
            self.library_one(sprite.script, f"sprite {channel} script")
            _, member, _, script, width, height, ink, sprite_type = self.sprite_values(channel, sprite)
            base = OLDER_MAIN_SIZE + OLDER_RECORD_SIZE * (channel - 1)
            self.byte(base + 1, sprite_type, f"sprite {channel} type")
            self.byte(base + 2, sprite.fore, f"sprite {channel} foreground colour")
            self.byte(base + 3, sprite.back, f"sprite {channel} background colour")
            self.buffer[base + 5] = ink
            self.put(base + 6, u16(member))
            self.put(base + 8, s16(sprite.loc[1], f"{self.where}: sprite {channel} locV"))
            self.put(base + 10, s16(sprite.loc[0], f"{self.where}: sprite {channel} locH"))
            self.put(base + 12, s16(height, f"{self.where}: sprite {channel} height"))
            self.put(base + 14, s16(width, f"{self.where}: sprite {channel} width"))
            self.put(base + 16, u16(script))
            self.byte(base + 19, sprite.blend, f"sprite {channel} blend")

    def library_one(self, member, what):
        """The older layout has no library fields: everything must come from library 1."""
        library, number = self.ref(member, what)
        if member is not None and library not in (1, 0xFFFF):
            raise MovieKitError(f"{self.where}: {what} is in cast library {library}; the older score "
                                "layout can only refer to library 1")
        return number


class _NewerFrame(_FrameEncoder):
    def fill(self, frame, sprite_channels):
        if isinstance(frame.transition, Transition):
            raise MovieKitError(f"{self.where}: the newer layout has no frame-header transitions; "
                                "use a TransitionMember")
        fields = []
        for member, what in ((frame.script, "frame script"), (frame.sound1, "sound 1"),
                             (frame.sound2, "sound 2"), (frame.transition, "transition")):
            fields += self.ref(member, what)
        self.put(0, struct.pack(">8H", *fields))
        self.byte(21, frame.tempo, "tempo")
        library, palette_id, rate, flags = self.palette(frame)
        self.put(24, u16(library))
        self.put(26, s16(palette_id, f"{self.where}: palette id"))
        self.byte(28, rate, "palette rate")
        self.byte(29, flags, "palette flags")
        for channel, sprite in sorted(frame.sprites.items()):
            if channel > sprite_channels:
                raise MovieKitError(f"{self.where}: sprite channel {channel} is beyond the score's "
                                    f"{sprite_channels} channels")
            member_library, member, script_library, script, width, height, ink, sprite_type = \
                self.sprite_values(channel, sprite)
            base = NEWER_MAIN_SIZE + NEWER_RECORD_SIZE * (channel - 1)
            self.byte(base, sprite_type, f"sprite {channel} type")
            self.buffer[base + 1] = ink
            self.put(base + 2, struct.pack(">HHHH", member_library, member, script_library, script))
            self.byte(base + 10, sprite.fore, f"sprite {channel} foreground colour")
            self.byte(base + 11, sprite.back, f"sprite {channel} background colour")
            self.put(base + 12, s16(sprite.loc[1], f"{self.where}: sprite {channel} locV"))
            self.put(base + 14, s16(sprite.loc[0], f"{self.where}: sprite {channel} locH"))
            self.put(base + 16, s16(height, f"{self.where}: sprite {channel} height"))
            self.put(base + 18, s16(width, f"{self.where}: sprite {channel} width"))
            self.byte(base + 21, sprite.blend, f"sprite {channel} blend")
