"""moviekit: writes movie (.dir/.dxr) and cast (.cxt) files, Lingo bytecode, packs and projectors.

Standard library only. See README.md in the folder above for the API, the assembler syntax and
examples. Everything a description needs is importable from the package itself:

    from moviekit import Movie, Bitmap, Field, Sound, Script, Transition, WINDOWS_PALETTE
"""

from .bitmap import Bitmap
from .container import ChunkContainer
from .errors import MovieKitError
from .faults import DeclareLength, EntryPastEnd, PatchFile, PatchPayload, TruncateChunk, TruncateFile
from .imagefiles import Image, read_image
from .lingo import (OPCODES, Double, Extended, Handler, Instr, Label, NameTable, Raw, RawBytes, Script,
                    TextBytes, assemble_handler, disassemble)
from .lingo_compiler import LingoScript, compile_lingo
from .lingo_lexer import LingoSyntaxError
from .members import DigitalVideo, FilmLoop, Member, Palette, RawMember, ScriptMember, Shape, TransitionMember
from .movie import NEWER_VERSION, OLDER_VERSION, CastLib, Movie
from .packs import Pack, build_projector, build_setup, deflate_raw
from .palettes import SYSTEM_PALETTE, WINDOWS_PALETTE, WINDOWS_PALETTE_ALT
from .score import Frame, PaletteChange, Score, Sprite, Transition
from .sound import Sound
from .text import Button, Field, RichText, StyleRun

__all__ = [
    "Bitmap", "Button", "CastLib", "ChunkContainer", "DeclareLength", "DigitalVideo", "Double", "EntryPastEnd",
    "Extended", "Field", "FilmLoop", "Frame", "Handler", "Image", "Instr", "Label", "LingoScript",
    "LingoSyntaxError", "Member", "Movie",
    "MovieKitError", "NameTable", "NEWER_VERSION", "OLDER_VERSION", "OPCODES", "Pack", "Palette",
    "PaletteChange", "PatchFile", "PatchPayload", "Raw", "RawBytes", "RawMember", "RichText", "Score", "Script",
    "ScriptMember", "Shape", "Sound", "Sprite", "StyleRun", "SYSTEM_PALETTE", "TextBytes", "Transition",
    "TransitionMember", "TruncateChunk", "TruncateFile", "WINDOWS_PALETTE", "WINDOWS_PALETTE_ALT",
    "assemble_handler", "build_projector", "build_setup", "compile_lingo", "deflate_raw", "disassemble", "read_image",
]
