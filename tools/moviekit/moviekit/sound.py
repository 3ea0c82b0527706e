"""Sound members: the "snd " chunk in the Macintosh sound resource format.

    Sound(samples, rate=22050)                        8-bit mono, samples -128..127
    Sound(samples, rate=22050, bits=16, channels=2)   16-bit stereo, interleaved, -32768..32767
    Sound.from_wav("click.wav", loop=False)

The resource holds one buffer command (0x8051) pointing at a sound header: the standard header
(8-bit mono) or the extended one (16-bit or stereo). 16-bit samples are stored big-endian unless
sample_order="little" (the player detects either order).
"""

import struct
import wave
from pathlib import Path

from .errors import MovieKitError
from .lingo import extended_bytes
from .members import SOUND, Member

BUFFER_COMMAND = 0x8051
LOOP_OFF_FLAG = 0x10


class Sound(Member):
    type_code = SOUND
    type_name = "sound"

    def __init__(self, samples, rate=22050, bits=8, channels=1, loop=True, name="", format=1,
                 header=None, sample_order="big", command=BUFFER_COMMAND, script=None):
        """samples: signed values, interleaved for stereo (8-bit -128..127, 16-bit -32768..32767).

        loop: the member loops when played from the score (info flag 0x10 clear).
        format: resource format 1 or 2. header: "standard" or "extended" (default by bits/channels).
        command: the sound command that points at the header (0x8051 buffer, 0x8050 sound, ...)."""
        super().__init__(name, script)
        if bits not in (8, 16):
            raise MovieKitError(f"sound {name!r}: {bits} bits per sample; use 8 or 16")
        if channels not in (1, 2):
            raise MovieKitError(f"sound {name!r}: {channels} channels; use 1 or 2")
        if format not in (1, 2):
            raise MovieKitError(f"sound {name!r}: resource format {format}; use 1 or 2")
        if not 1 <= rate <= 0xFFFF:
            raise MovieKitError(f"sound {name!r}: sample rate {rate} must be 1 to 65535")
        if sample_order not in ("big", "little"):
            raise MovieKitError(f"sound {name!r}: sample_order {sample_order!r}; use 'big' or 'little'")
        header = header or ("standard" if bits == 8 and channels == 1 else "extended")
        if header not in ("standard", "extended"):
            raise MovieKitError(f"sound {name!r}: header {header!r}; use 'standard' or 'extended'")
        if header == "standard" and (bits != 8 or channels != 1):
            raise MovieKitError(f"sound {name!r}: the standard header holds 8-bit mono sound only")
        if isinstance(samples, (bytes, bytearray)):
            self.data = bytes(samples)  # stored sample bytes as they are
        else:
            self.data = self._pack(list(samples), bits, sample_order, name)
        frame_size = channels * bits // 8
        if len(self.data) % frame_size:
            raise MovieKitError(f"sound {name!r}: {len(self.data)} sample bytes are not whole frames "
                                f"of {channels} channel(s)")
        self.frames = len(self.data) // frame_size
        self.rate, self.bits, self.channels = rate, bits, channels
        self.loop, self.format, self.header, self.command = loop, format, header, command

    @staticmethod
    def _pack(samples, bits, order, name):
        low, high = (-128, 127) if bits == 8 else (-32768, 32767)
        for value in samples:
            if not isinstance(value, int) or not low <= value <= high:
                raise MovieKitError(f"sound {name!r}: sample {value!r} is outside {low}..{high}")
        if bits == 8:
            return bytes(value + 128 for value in samples)
        return struct.pack(("<" if order == "little" else ">") + f"{len(samples)}h", *samples)

    @classmethod
    def from_wav(cls, path, loop=True, name=None, **options):
        """A sound from an uncompressed 8-bit or 16-bit WAV file, mono or stereo."""
        try:
            with wave.open(str(path), "rb") as wav:
                channels, width, rate = wav.getnchannels(), wav.getsampwidth(), wav.getframerate()
                data = wav.readframes(wav.getnframes())
        except (wave.Error, EOFError) as error:
            raise MovieKitError(f"{path}: not a readable PCM WAV file ({error})") from None
        if width not in (1, 2):
            raise MovieKitError(f"{path}: {8 * width}-bit WAV files are not supported; use 8 or 16 bits")
        order = options.pop("sample_order", "big")
        if width == 2 and order == "big":
            data = b"".join(data[i + 1:i + 2] + data[i:i + 1] for i in range(0, len(data) - 1, 2))
        # 8-bit WAV samples are unsigned, as the sound resource stores them.
        return cls(data, rate=rate, bits=8 * width, channels=channels, loop=loop, sample_order=order,
                   name=name if name is not None else Path(path).stem, **options)

    def info_flags(self):
        return 0 if self.loop else LOOP_OFF_FLAG

    def snd_payload(self):
        if self.format == 1:
            # One data format: sampled synthesizer with the mono or stereo init option.
            start = struct.pack(">HHHI", 1, 1, 5, 0xC0 if self.channels == 2 else 0x80)
        else:
            start = struct.pack(">HH", 2, 0)
        offset = len(start) + 2 + 8
        commands = struct.pack(">HHHI", 1, self.command, 0, offset)
        rate = self.rate << 16
        if self.header == "standard":
            sound_header = struct.pack(">IIIIIBB", 0, self.frames, rate, 0, 0, 0, 60)
        else:
            sound_header = struct.pack(">IIIIIBBI", 0, self.channels, rate, 0, 0, 0xFF, 60, self.frames) \
                + extended_bytes(float(self.rate)) + struct.pack(">IIIHHIII", 0, 0, 0, self.bits, 0, 0, 0, 0)
            assert len(sound_header) == 64
        return start + commands + sound_header + self.data

    def data_chunks(self, ctx):
        return [("snd ", self.snd_payload())]
