"""Lingo bytecode: the opcode table, an assembler with a text form, and the script chunks.

Handlers are lists of instructions named by the player's opcode names (``opPushInt``, ``opJump``,
...). Operands are written as values: names are given as names and go into the cast's name table
(Lnam), literals as values and go into the script's literal table, jumps name labels, arguments
and locals are named. The assembler picks the operand width of every instruction (1, 2 or 4 bytes:
the 0x4X, 0x8X and 0xCX forms) and resolves jumps in both directions.

Two ways to write a script:

    script = Script.parse('''
        global gScore
        on addPoints points
          opGetGlobal gScore
          opGetParam points
          opAdd
          opSetGlobal gScore
        end
    ''')

    handler = Handler("addPoints", args=["points"])
    handler.op("opGetGlobal", "gScore").op("opGetParam", "points").op("opAdd")
    handler.op("opSetGlobal", "gScore")
    script = Script([handler], globals=["gScore"])

The text syntax is described in README.md. Lingo source is compiled to these instruction lists
by lingo_compiler.py (compile_lingo).
"""

import math
import re
import struct
from fractions import Fraction

from .binio import encode_text, pascal_string
from .charset import literal_text
from .errors import MovieKitError

# name -> (opcode, operand kind). Kinds: None (no operand), "int" (sign-extended from the
# operand width), "int16" (low 16 bits, sign-extended), "int32", "count", "literal", "name",
# "arg", "local", "jump", "jumpback", "handler", "vartype", "put", "group", "float".
OPCODES = {
    "opReturn": (0x01, None), "opReturnFactory": (0x02, None), "opPushZero": (0x03, None),
    "opMul": (0x04, None), "opAdd": (0x05, None), "opSub": (0x06, None), "opDiv": (0x07, None),
    "opMod": (0x08, None), "opNegate": (0x09, None), "opConcat": (0x0A, None),
    "opConcatSpace": (0x0B, None), "opLess": (0x0C, None), "opLessEqual": (0x0D, None),
    "opNotEqual": (0x0E, None), "opEqual": (0x0F, None), "opGreater": (0x10, None),
    "opGreaterEqual": (0x11, None), "opAnd": (0x12, None), "opOr": (0x13, None), "opNot": (0x14, None),
    "opContains": (0x15, None), "opStartsWith": (0x16, None), "opGetChunk": (0x17, None),
    "opHiliteChunk": (0x18, None), "opSpriteIntersects": (0x19, None), "opSpriteWithin": (0x1A, None),
    "opGetField": (0x1B, None), "opTellBegin": (0x1C, None), "opTellEnd": (0x1D, None),
    "opMakeList": (0x1E, None), "opMakePropList": (0x1F, None), "opSwap": (0x21, None),
    "opPushInt": (0x41, "int"), "opArgListNoResult": (0x42, "count"), "opArgList": (0x43, "count"),
    "opPushLiteral": (0x44, "literal"), "opPushSymbol": (0x45, "name"), "opPushVarRef": (0x46, "name"),
    "opGetGlobalAlt": (0x48, "name"), "opGetGlobal": (0x49, "name"), "opGetProperty": (0x4A, "name"),
    "opGetParam": (0x4B, "arg"), "opGetLocal": (0x4C, "local"), "opSetGlobalAlt": (0x4E, "name"),
    "opSetGlobal": (0x4F, "name"), "opSetProperty": (0x50, "name"), "opSetParam": (0x51, "arg"),
    "opSetLocal": (0x52, "local"), "opJump": (0x53, "jump"), "opJumpBack": (0x54, "jumpback"),
    "opJumpIfFalse": (0x55, "jump"), "opCallLocal": (0x56, "handler"), "opCallExternal": (0x57, "name"),
    "opCallVariable": (0x58, "vartype"), "opPut": (0x59, "put"), "opPutChunk": (0x5A, "put"),
    "opDeleteChunk": (0x5B, "vartype"), "opGetThe": (0x5C, "group"), "opSetThe": (0x5D, "group"),
    "opGetMovieProperty": (0x5F, "name"), "opSetMovieProperty": (0x60, "name"),
    "opGetObjectProperty": (0x61, "name"), "opSetObjectProperty": (0x62, "name"),
    "opCallTell": (0x63, "name"), "opPeek": (0x64, "count"), "opPop": (0x65, "count"),
    "opTheBuiltin": (0x66, "name"), "opCallObject": (0x67, "name"), "opPushInt16": (0x6E, "int16"),
    "opPushInt32": (0x6F, "int32"), "opPushFloat": (0x71, "float"),
}
OPCODE_NAMES = {code: name for name, (code, _) in OPCODES.items()}
_LOOKUP = {}
for _name in OPCODES:
    _LOOKUP[_name.lower()] = _name
    _LOOKUP[_name[2:].lower()] = _name

VARIABLE_TYPES = {"global": 1, "global2": 2, "property": 3, "param": 4, "arg": 4, "local": 5, "field": 6}
PUT_MODES = {"into": 1, "after": 2, "before": 3}

SCRIPT_KINDS = {"score": 1, "behavior": 1, "behaviour": 1, "movie": 3, "parent": 7}

LITERAL_STRING, LITERAL_INTEGER, LITERAL_FLOAT = 1, 4, 9
LSCR_HEADER_SIZE = 92
HANDLER_RECORD_SIZE = 42


def opcode_name(name):
    """The canonical opcode name for a name given with or without "op", in any letter case."""
    canonical = _LOOKUP.get(str(name).lower())
    if canonical is None:
        raise MovieKitError(f"unknown opcode {name!r}")
    return canonical


# -- operand values ----------------------------------------------------------------------------

class Raw:
    """An operand written exactly as given (no name, slot or label resolution)."""

    def __init__(self, value):
        if not isinstance(value, int):
            raise MovieKitError(f"raw operand must be an integer, not {value!r}")
        self.value = value

    def __repr__(self):
        return f"Raw({self.value})"


class Extended:
    """A float literal stored as an 80-bit extended number. Given as decimal text ("3.001") it is
    rounded once, from the exact decimal value, to the 64-bit mantissa (not through a double)."""

    def __init__(self, value):
        if isinstance(value, str):
            self.value = float(value)
            self.exact = Fraction(value)
        else:
            self.value = float(value)
            self.exact = None


class Double:
    """A float literal stored as an 8-byte double."""

    def __init__(self, value):
        self.value = float(value)


class TextBytes:
    """A text literal stored exactly as these bytes (no Mac conversion, no terminator)."""

    def __init__(self, data, literal_type=LITERAL_STRING):
        self.data = bytes(data)
        self.literal_type = literal_type


class _Unnamed:
    """The name of an argument that has none: an old-style factory method's object argument (name
    index 0xFFFF)."""

    def lower(self):
        return ""

    def __repr__(self):
        return "UNNAMED"


UNNAMED = _Unnamed()
UNNAMED_INDEX = 0xFFFF

# Event numbers of the older layout's event table: a handler of one of these names is bound to its
# event through the table (and its number in its handler record).
EVENT_NUMBERS = {
    "mousedown": 0, "mouseup": 1, "keydown": 2, "keyup": 3, "timeout": 4, "idle": 5, "startmovie": 6,
    "stopmovie": 7, "stepmovie": 8, "enterframe": 9, "exitframe": 10,
}
NO_EVENT = 0xFFFF
NO_FACTORY = 0xFFFF


class Label:
    """Marks a position in an instruction list."""

    def __init__(self, name):
        self.name = name


class Instr:
    """One instruction: an opcode name, an operand value and an optional forced width (1, 2, 4)."""

    def __init__(self, op, operand=None, width=None, line=None):
        self.op = opcode_name(op)
        self.code, self.kind = OPCODES[self.op]
        if self.kind is None and operand is not None:
            raise MovieKitError(f"{self.op} takes no operand (got {operand!r})")
        if self.kind is not None and operand is None:
            raise MovieKitError(f"{self.op} needs an operand")
        if width not in (None, 1, 2, 4):
            raise MovieKitError(f"operand width {width} of {self.op}: use 1, 2 or 4")
        if self.kind is None and width is not None:
            raise MovieKitError(f"{self.op} has no operand, so no operand width")
        self.operand, self.width, self.line = operand, width, line

    def __repr__(self):
        return f"Instr({self.op!r}, {self.operand!r})"


class RawBytes:
    """Bytes put into the code as they are (for tests of invalid bytecode)."""

    def __init__(self, data):
        self.data = bytes(data)


# -- handlers and scripts ----------------------------------------------------------------------

class Handler:
    """A handler: name, argument names, local names, global names and its instructions."""

    def __init__(self, name, args=(), locals=(), globals=(), code=()):
        if not name or not str(name).strip():
            raise MovieKitError("a handler needs a name")
        self.name = str(name)
        self.args = list(args)
        self.locals = list(locals)
        self.globals = list(globals)
        self.code = []
        for item in code:
            self.append(item)

    def append(self, item):
        """Adds an Instr, a Label, RawBytes, or a tuple (op, operand[, width])."""
        if isinstance(item, tuple):
            item = Instr(*item)
        if not isinstance(item, (Instr, Label, RawBytes)):
            raise MovieKitError(f"handler {self.name}: {item!r} is not an instruction")
        self.code.append(item)
        return self

    def op(self, op, operand=None, width=None):
        """Appends one instruction; returns the handler so calls can be chained."""
        return self.append(Instr(op, operand, width))

    def label(self, name):
        return self.append(Label(name))

    def raw(self, data):
        return self.append(RawBytes(data))


class Script:
    """A script: its handlers, property names and global names. `shared_literals=False` gives every
    literal use a slot of its own (as the authoring tool's older compiler does); `factory` names the
    old-style factory a script chunk holds, and `factories` lists the factory Scripts written beside
    this one (older layout)."""

    def __init__(self, handlers=(), properties=(), globals=(), shared_literals=True, factory=None,
                 factories=()):
        self.handlers = list(handlers)
        self.properties = list(properties)
        self.globals = list(globals)
        self.shared_literals = shared_literals
        self.factory = factory
        self.factories = list(factories)

    def handler(self, name, args=(), locals=(), globals=()):
        """Creates, adds and returns a new handler."""
        handler = Handler(name, args, locals, globals)
        self.handlers.append(handler)
        return handler

    @classmethod
    def parse(cls, text):
        """A script from the text form (see README.md)."""
        return _TextParser(text).parse()

    def for_layout(self, older):
        """The script as written in the older or newer record layout (compiled Lingo differs)."""
        return self


# -- name and literal tables -------------------------------------------------------------------

class NameTable:
    """The name table of a script context; names compare without regard to letter case."""

    def __init__(self):
        self.names = []
        self._index = {}

    def index(self, name):
        if name is UNNAMED:
            return UNNAMED_INDEX
        data = encode_text(str(name), "name")
        if not data:
            raise MovieKitError("a name cannot be empty")
        if len(data) > 255:
            raise MovieKitError(f"name {name!r} is longer than 255 characters")
        key = data.lower()
        if key not in self._index:
            if len(self.names) >= 0x7FFF:
                raise MovieKitError("the name table is full (32767 names)")
            self._index[key] = len(self.names)
            self.names.append(data)
        return self._index[key]

    def payload(self):
        body = b"".join(pascal_string(name) for name in self.names)
        total = 20 + len(body)
        return struct.pack(">IIIIHH", 0, 0, total, total, 20, len(self.names)) + body


def extended_bytes(value):
    """The 80-bit extended form: sign, 15-bit exponent, 64-bit mantissa with its leading bit. `value`
    is a float or an exact Fraction (rounded to the nearest mantissa, ties to even)."""
    if isinstance(value, float) and (math.isnan(value) or math.isinf(value)):
        raise MovieKitError(f"float literal {value} cannot be stored")
    if value == 0:
        return bytes(10)
    sign = 0x8000 if value < 0 else 0
    magnitude = abs(Fraction(value))
    exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
    if magnitude < Fraction(2) ** exponent:
        exponent -= 1
    mantissa = round(magnitude / Fraction(2) ** (exponent - 63))
    if mantissa >> 64:
        mantissa >>= 1
        exponent += 1
    biased = exponent + 16383
    if not 1 <= biased <= 0x7FFE:
        raise MovieKitError(f"float literal {float(value)} is out of range")
    return struct.pack(">HQ", sign | biased, mantissa)


class LiteralTable:
    """A script's literals; equal values share a slot unless `shared` is false."""

    def __init__(self, older, shared=True):
        self.older = older
        self.shared = shared
        self.entries = []   # (type, value, data or None)
        self._index = {}

    @property
    def record_size(self):
        return 6 if self.older else 8

    def index(self, value):
        entry = self._entry(value)
        key = (entry[0], entry[1], entry[2])
        if not self.shared:
            self.entries.append(entry)
            return len(self.entries) - 1
        if key not in self._index:
            self._index[key] = len(self.entries)
            self.entries.append(entry)
        return self._index[key]

    def _entry(self, value):
        if isinstance(value, TextBytes):
            return (value.literal_type, None, struct.pack(">I", len(value.data)) + value.data)
        if isinstance(value, str):
            text = literal_text(value) + b"\0"
            return (LITERAL_STRING, None, struct.pack(">I", len(text)) + text)
        if isinstance(value, bool) or not isinstance(value, (int, float, Extended, Double)):
            raise MovieKitError(f"literal {value!r}: use a string, an integer or a float")
        if isinstance(value, int):
            if not -0x80000000 <= value <= 0x7FFFFFFF:
                raise MovieKitError(f"integer literal {value} does not fit in 32 bits")
            return (LITERAL_INTEGER, value & 0xFFFFFFFF, None)
        if isinstance(value, float):
            value = Extended(value) if self.older else Double(value)
        if isinstance(value, Extended):
            data = extended_bytes(value.exact if value.exact is not None else value.value)
        else:
            if math.isnan(value.value) or math.isinf(value.value):
                raise MovieKitError(f"float literal {value.value} cannot be stored")
            data = struct.pack(">d", value.value)
        return (LITERAL_FLOAT, None, struct.pack(">I", len(data)) + data)

    def encode(self):
        """(records, data area) bytes."""
        records = bytearray()
        data = bytearray()
        for literal_type, value, blob in self.entries:
            if blob is not None:
                value = len(data)
                data += blob
                if len(data) % 2:
                    data += b"\0"
            records += struct.pack(">HI" if self.older else ">II", literal_type, value)
        return bytes(records), bytes(data)


# -- assembling --------------------------------------------------------------------------------

def _sign_extend(value, bits):
    value &= (1 << bits) - 1
    return value - (1 << bits) if value >> (bits - 1) else value


def _decoded(kind, bits, width):
    """The operand value the player sees for these operand bits at this width."""
    if kind == "int":
        return _sign_extend(bits, width * 8)
    operand = _sign_extend(bits, 32) if width == 4 else bits
    if kind == "int16":
        return _sign_extend(operand, 16)
    return operand


def _fits(kind, value, width):
    """Whether `value` survives the player's decoding when written with `width` operand bytes."""
    mask = (1 << (8 * width)) - 1
    if kind in ("raw", "float"):
        # The operand field itself: unsigned in the narrow forms, any 32-bit pattern in the wide one.
        if not -0x80000000 <= value <= 0xFFFFFFFF:
            return False
        return (_decoded("int32", value & mask, width) & 0xFFFFFFFF) == (value & 0xFFFFFFFF)
    return _decoded(kind, value & mask, width) == value


def _encode(code, value, width):
    if width == 1:
        return bytes((code, value & 0xFF))
    if width == 2:
        return bytes((code + 0x40,)) + (value & 0xFFFF).to_bytes(2, "big")
    return bytes((code + 0x80,)) + (value & 0xFFFFFFFF).to_bytes(4, "big")


class _Assembler:
    """Assembles one handler against its script's tables."""

    def __init__(self, script, handler, names, literals):
        self.script, self.handler = script, handler
        self.names, self.literals = names, literals
        self.size = literals.record_size
        self.where = f"handler {handler.name}"

    def fail(self, instr, message):
        line = f" (line {instr.line})" if getattr(instr, "line", None) else ""
        raise MovieKitError(f"{self.where}{line}: {message}")

    def operand_value(self, instr):
        """The numeric operand, or None for jumps (resolved during layout)."""
        operand, kind = instr.operand, instr.kind
        if isinstance(operand, Raw):
            return operand.value
        if kind in ("jump", "jumpback"):
            if not isinstance(operand, str):
                self.fail(instr, f"{instr.op} needs a label name, not {operand!r}")
            return None
        if kind == "literal":
            return self.literals.index(operand) * self.size
        if kind == "name":
            if isinstance(operand, int):
                self.fail(instr, f"{instr.op} takes a name; write =N for a raw name index")
            return self.names.index(operand)
        if kind in ("arg", "local"):
            return self.slot(instr, operand, self.handler.args if kind == "arg" else self.handler.locals, kind)
        if kind == "handler":
            return self.handler_index(instr, operand)
        if kind == "vartype":
            return self.variable_type(instr, operand)
        if kind == "put":
            return self.put_operand(instr, operand)
        if kind == "float":
            if not isinstance(operand, (int, float)) or isinstance(operand, bool):
                self.fail(instr, f"{instr.op} needs a number, not {operand!r}")
            return struct.unpack(">I", struct.pack(">f", float(operand)))[0]
        if not isinstance(operand, int) or isinstance(operand, bool):
            self.fail(instr, f"{instr.op} needs an integer, not {operand!r}")
        if kind == "int16" and not -0x8000 <= operand <= 0x7FFF:
            self.fail(instr, f"{instr.op} operand {operand} does not fit in 16 bits")
        if kind in ("count", "group") and operand < 0:
            self.fail(instr, f"{instr.op} operand {operand} cannot be negative")
        return operand

    def slot(self, instr, operand, declared, kind):
        if isinstance(operand, int) and not isinstance(operand, bool):
            if operand < 0:
                self.fail(instr, f"{kind} index {operand} cannot be negative")
            return operand * self.size
        if not isinstance(operand, str):
            self.fail(instr, f"{instr.op} needs a {kind} name or index, not {operand!r}")
        lowered = [name.lower() for name in declared]
        if operand.lower() not in lowered:
            if kind == "arg":
                self.fail(instr, f"{operand!r} is not an argument of {self.handler.name}")
            declared.append(operand)  # locals are declared by their first use
            lowered.append(operand.lower())
        return lowered.index(operand.lower()) * self.size

    def handler_index(self, instr, operand):
        if isinstance(operand, int) and not isinstance(operand, bool):
            return operand
        for index, handler in enumerate(self.script.handlers):
            if handler.name.lower() == str(operand).lower():
                return index
        self.fail(instr, f"{instr.op}: the script has no handler {operand!r}")

    def variable_type(self, instr, operand):
        if isinstance(operand, int):
            return operand
        try:
            return VARIABLE_TYPES[str(operand).lower()]
        except KeyError:
            self.fail(instr, f"unknown variable type {operand!r} (use {', '.join(VARIABLE_TYPES)})")

    def put_operand(self, instr, operand):
        if isinstance(operand, int):
            return operand
        words = operand.split() if isinstance(operand, str) else list(operand)
        if len(words) != 2 or str(words[0]).lower() not in PUT_MODES:
            self.fail(instr, f"{instr.op} operand {operand!r}: write e.g. 'into local' or 'after field'")
        return PUT_MODES[str(words[0]).lower()] << 4 | self.variable_type(instr, words[1])

    def assemble(self):
        items = []  # [instr or raw, numeric value, width]
        labels = {}
        for item in self.handler.code:
            if isinstance(item, Label):
                if item.name in labels:
                    raise MovieKitError(f"{self.where}: label {item.name!r} is defined twice")
                labels[item.name] = len(items)
            elif isinstance(item, RawBytes):
                items.append([item, None, 0])
            else:
                items.append([item, None, None])
        for entry in items:
            instr = entry[0]
            if isinstance(instr, RawBytes) or instr.kind is None:
                continue
            value = self.operand_value(instr)
            entry[1] = value
            if value is None:
                if instr.operand not in labels:
                    self.fail(instr, f"{instr.op} jumps to undefined label {instr.operand!r}")
                entry[2] = instr.width or 1
            else:
                entry[2] = self.width_for(instr, value)
        return self.layout(items, labels)

    def width_for(self, instr, value):
        if isinstance(instr.operand, Raw):
            kind = "raw"
        else:
            kind = instr.kind if instr.kind in ("int", "int16", "float") else "int32"
        widths = (instr.width,) if instr.width else (1, 2, 4)
        for width in widths:
            if _fits(kind, value, width):
                return width
        if instr.width:
            self.fail(instr, f"{instr.op} operand {value} does not fit in {instr.width} byte(s)")
        self.fail(instr, f"{instr.op} operand {value} does not fit in 32 bits")

    def layout(self, items, labels):
        def length(entry):
            instr, _, width = entry
            if isinstance(instr, RawBytes):
                return len(instr.data)
            return 1 if instr.kind is None else 1 + width

        while True:
            offsets = [0]
            for entry in items:
                offsets.append(offsets[-1] + length(entry))
            changed = False
            for position, entry in enumerate(items):
                instr = entry[0]
                if isinstance(instr, RawBytes) or instr.kind not in ("jump", "jumpback") \
                        or isinstance(instr.operand, Raw):
                    continue
                target = offsets[labels[instr.operand]]
                distance = target - offsets[position]
                if instr.kind == "jumpback":
                    distance = -distance
                if distance < 0:
                    direction = "behind" if instr.kind == "jump" else "ahead"
                    hint = "opJumpBack" if instr.kind == "jump" else "opJump"
                    self.fail(instr, f"{instr.op} to label {instr.operand!r}, which lies {direction}; use {hint}"
                              if instr.op != "opJumpIfFalse" else
                              f"opJumpIfFalse can only jump forward; label {instr.operand!r} lies behind")
                entry[1] = distance
                width = self.width_for(instr, distance)
                if width > entry[2]:
                    entry[2] = width
                    changed = True
            if not changed:
                break
        code = bytearray()
        for instr, value, width in items:
            if isinstance(instr, RawBytes):
                code += instr.data
            elif instr.kind is None:
                code.append(instr.code)
            else:
                code += _encode(instr.code, value, width)
        return bytes(code)


def assemble_handler(handler, script=None, names=None, literals=None, older=False):
    """Assembles one handler; returns its bytecode. Tables are created when not given."""
    script = script or Script([handler])
    names = names if names is not None else NameTable()
    literals = literals if literals is not None else LiteralTable(older)
    return _Assembler(script, handler, names, literals).assemble()


def event_table(handlers):
    """The older layout's event table of a script: (its entries, one handler index or NO_EVENT per
    event number up to the highest one handled, and the mask with bit n set for each event n)."""
    numbers = {EVENT_NUMBERS[handler.name.lower()]: index for index, handler in enumerate(handlers)
               if handler.name.lower() in EVENT_NUMBERS}
    count = max(numbers) + 1 if numbers else 0
    entries = [numbers.get(event, NO_EVENT) for event in range(count)]
    return entries, sum(1 << event for event in numbers)


def build_script_chunk(script, names, older, member_number=0, script_number=1):
    """The Lscr payload of a script; names go into the shared context name table. In the older layout
    the handlers of events are bound to them through the event table, written after the literals,
    and an old-style factory's chunk names the factory at 48 (-1 when the chunk holds none)."""
    script = script.for_layout(older)
    if script.factory is not None and not older:
        raise MovieKitError(f"the old-style factory {script.factory!r} is written in the older layout only")
    literals = LiteralTable(older, shared=script.shared_literals)
    properties = [names.index(name) for name in script.properties]
    script_globals = [names.index(name) for name in script.globals]
    seen = set()
    assembled = []
    for handler in script.handlers:
        if handler.name.lower() in seen:
            raise MovieKitError(f"the script has two handlers named {handler.name!r}")
        seen.add(handler.name.lower())
        code = _Assembler(script, handler, names, literals).assemble()
        assembled.append((names.index(handler.name), code, [names.index(n) for n in handler.args],
                          [names.index(n) for n in handler.locals], [names.index(n) for n in handler.globals]))
    events, handled_mask = event_table(script.handlers) if older and script.factory is None else ([], 0)

    def indexes(values):
        return b"".join(struct.pack(">H", v) for v in values)

    position = LSCR_HEADER_SIZE
    properties_offset = position
    position += 2 * len(properties)
    globals_offset = position
    position += 2 * len(script_globals)
    handlers_offset = position
    position += HANDLER_RECORD_SIZE * len(assembled)
    records = bytearray()
    bodies = bytearray()
    for index, (name_index, code, args, local_names, global_names) in enumerate(assembled):
        code_offset = position
        body = code + (b"\0" if len(code) % 2 else b"")
        args_offset = code_offset + len(body)
        locals_offset = args_offset + 2 * len(args)
        globals_of_handler = locals_offset + 2 * len(local_names)
        body += indexes(args) + indexes(local_names) + indexes(global_names)
        position += len(body)
        bodies += body
        event = events.index(index) if index in events else NO_EVENT if older else 0
        records += struct.pack(">HHIIHIHIHI", name_index, event, len(code), code_offset, len(args), args_offset,
                               len(local_names), locals_offset, len(global_names), globals_of_handler)
        records += bytes(12)
    literal_records, literal_data = literals.encode()
    literals_offset = position
    data_offset = literals_offset + len(literal_records)
    events_offset = data_offset + len(literal_data) if events else 0
    total = data_offset + len(literal_data) + 2 * len(events)

    header = bytearray(LSCR_HEADER_SIZE)
    struct.pack_into(">IIHH", header, 8, total, total, LSCR_HEADER_SIZE, script_number)
    if older:
        # -1 when the chunk holds no old-style factory, as the authoring tool writes it.
        factory_name = NO_FACTORY if script.factory is None else names.index(script.factory)
        struct.pack_into(">HHII", header, 48, factory_name, len(events), events_offset, handled_mask)
    else:
        struct.pack_into(">H", header, 46, member_number)
    struct.pack_into(">HIHIHIHIII", header, 60, len(properties), properties_offset, len(script_globals),
                     globals_offset, len(assembled), handlers_offset, len(literals.entries), literals_offset,
                     len(literal_data), data_offset)
    payload = bytes(header) + indexes(properties) + indexes(script_globals) + bytes(records) + bytes(bodies) \
        + literal_records + literal_data + indexes(events)
    assert len(payload) == total
    return payload


def build_context_chunk(script_chunk_indexes, names_chunk_index):
    """The LctX/Lctx payload listing the Lscr chunks of a cast and its Lnam chunk."""
    table = 48
    count = len(script_chunk_indexes)
    header = bytearray(table)
    struct.pack_into(">IIIIHH", header, 0, 0, 0, count, count, table, 12)
    struct.pack_into(">IHHH", header, 32, names_chunk_index, count, 0, 0xFFFF)
    entries = b"".join(struct.pack(">IIHH", 0, index, 4, 0) for index in script_chunk_indexes)
    return bytes(header) + entries


# -- text form ---------------------------------------------------------------------------------

_TOKEN = re.compile(r'''\s*(?:(?P<string>"(?:[^"\\]|\\.)*")|(?P<comma>,)|(?P<word>[^\s,"]+))''')
_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "0": "\0"}


def _unquote(token, line):
    out = []
    i = 1
    while i < len(token) - 1:
        char = token[i]
        if char == "\\":
            following = token[i + 1]
            if following == "x":
                out.append(chr(int(token[i + 2:i + 4], 16)))
                i += 4
                continue
            if following not in _ESCAPES:
                raise MovieKitError(f"line {line}: unknown escape \\{following} in {token}")
            out.append(_ESCAPES[following])
            i += 2
            continue
        out.append(char)
        i += 1
    return "".join(out)


def _strip_comment(text):
    in_string = False
    escaped = False
    for i, char in enumerate(text):
        if in_string:
            if escaped:
                escaped = False
            elif char == "\\":
                escaped = True
            elif char == '"':
                in_string = False
        elif char == '"':
            in_string = True
        elif char == ";" or text.startswith("--", i):
            return text[:i]
    return text


def _tokens(text, line):
    tokens = []
    position = 0
    text = text.rstrip()
    while position < len(text):
        match = _TOKEN.match(text, position)
        if not match or match.end() == position:
            raise MovieKitError(f"line {line}: cannot read {text[position:]!r}")
        position = match.end()
        if match.group("string") is not None:
            tokens.append(("string", match.group("string")))
        elif match.group("word") is not None:
            tokens.append(("word", match.group("word")))
    return tokens


_NUMBER = re.compile(r"^[+-]?(0x[0-9a-fA-F]+|\d+)$")
_FLOAT = re.compile(r"^[+-]?(\d+\.\d*|\.\d+|\d+(\.\d*)?[eE][+-]?\d+)$")


def _number(word):
    if _NUMBER.match(word):
        return int(word, 0)
    if _FLOAT.match(word):
        return float(word)
    return None


class _TextParser:
    def __init__(self, text):
        self.lines = text.splitlines()
        self.script = Script()
        self.handler = None

    def parse(self):
        for number, raw_line in enumerate(self.lines, 1):
            line = _strip_comment(raw_line).strip()
            if line:
                self.statement(line, number)
        if self.handler is not None:
            raise MovieKitError(f"handler {self.handler.name} has no 'end'")
        return self.script

    def names(self, words, number):
        names = [word for kind, word in _tokens(words, number)]
        for name in names:
            if not re.match(r"^[A-Za-z_\x80-\xff][\w\x80-\xff]*$", name):
                raise MovieKitError(f"line {number}: {name!r} is not a valid name")
        return names

    def statement(self, line, number):
        parts = line.split(None, 1)
        keyword, rest = parts[0], (parts[1].strip() if len(parts) > 1 else "")
        lowered = keyword.lower()
        if lowered == "on":
            if self.handler is not None:
                raise MovieKitError(f"line {number}: handler {self.handler.name} has no 'end' before 'on'")
            names = self.names(rest, number)
            if not names:
                raise MovieKitError(f"line {number}: a handler needs a name")
            self.handler = self.script.handler(names[0], args=names[1:])
            return
        if lowered in ("property", "properties"):
            if self.handler is not None:
                raise MovieKitError(f"line {number}: properties are declared outside handlers")
            self.script.properties += self.names(rest, number)
            return
        if lowered in ("global", "globals"):
            target = self.handler.globals if self.handler else self.script.globals
            target += self.names(rest, number)
            return
        if self.handler is None:
            raise MovieKitError(f"line {number}: {line!r} outside a handler (start one with 'on NAME')")
        if lowered in ("local", "locals"):
            self.handler.locals += self.names(rest, number)
        elif lowered == "end":
            self.handler = None
        elif line.endswith(":") and " " not in line:
            self.handler.append(Label(line[:-1]))
        elif lowered == ".bytes":
            try:
                self.handler.raw(bytes(int(word, 16) for word in rest.replace(",", " ").split()))
            except ValueError:
                raise MovieKitError(f"line {number}: .bytes takes hexadecimal byte values") from None
        else:
            self.instruction(keyword, rest, number)

    def instruction(self, keyword, rest, number):
        name, _, width = keyword.partition(".")
        try:
            op = opcode_name(name)
        except MovieKitError:
            raise MovieKitError(f"line {number}: unknown opcode {name!r}") from None
        if width and width not in ("1", "2", "4"):
            raise MovieKitError(f"line {number}: operand width .{width}: use .1, .2 or .4")
        kind = OPCODES[op][1]
        operand = self.operand(kind, rest, number, op) if rest else None
        try:
            self.handler.append(Instr(op, operand, int(width) if width else None, line=number))
        except MovieKitError as error:
            raise MovieKitError(f"line {number}: {error}") from None

    def operand(self, kind, text, number, op):
        if text.startswith("="):
            value = _number(text[1:].strip())
            if not isinstance(value, int):
                raise MovieKitError(f"line {number}: raw operand {text!r} must be an integer")
            return Raw(value)
        if kind == "literal" and text.lower().startswith("bytes:"):
            quoted = text[6:].strip()
            if not (len(quoted) >= 2 and quoted[0] == quoted[-1] == '"'):
                raise MovieKitError(f'line {number}: write bytes:"..." with the bytes as a quoted string')
            return TextBytes(_unquote(quoted, number).encode("latin-1"))
        tokens = _tokens(text, number)
        if kind == "put":
            return " ".join(word for _, word in tokens)
        if len(tokens) != 1:
            raise MovieKitError(f"line {number}: {op} takes one operand, not {text!r}")
        token_kind, word = tokens[0]
        if kind == "literal":
            return self.literal(token_kind, word, number)
        if token_kind == "string":
            return _unquote(word, number)
        value = _number(word)
        if kind == "name" and value is not None:
            raise MovieKitError(f'line {number}: {op} takes a name; write ={word} for a raw name index '
                                f'or "{word}" for the name')
        if kind in ("name", "jump", "jumpback"):
            return word[1:] if kind == "name" and word.startswith("#") else word
        if kind in ("arg", "local", "handler", "vartype"):
            return value if isinstance(value, int) else word
        if value is None or (kind != "float" and isinstance(value, float)):
            raise MovieKitError(f"line {number}: {op} needs a number, not {word!r}")
        return value

    def literal(self, token_kind, word, number):
        if token_kind == "string":
            return _unquote(word, number)
        prefix, colon, body = word.partition(":")
        if colon and prefix.lower() in ("ext", "extended", "double"):
            value = _number(body)
            if value is None:
                raise MovieKitError(f"line {number}: {word!r} needs a number after the colon")
            return Extended(value) if prefix.lower().startswith("ext") else Double(value)
        value = _number(word)
        if value is None:
            raise MovieKitError(f"line {number}: literal {word!r} is not a number or a quoted string")
        return value


# -- disassembling -----------------------------------------------------------------------------

def decode_instructions(code):
    """[(offset, opcode, operand or None, length)] by the player's operand encoding."""
    out = []
    position = 0
    while position < len(code):
        first = code[position]
        if first < 0x40:
            out.append((position, first, None, 1))
            position += 1
            continue
        opcode = first if first < 0x80 else (first & 0x3F) | 0x40
        width = 1 if first < 0x80 else 2 if first < 0xC0 else 4
        raw = code[position + 1: position + 1 + width]
        if len(raw) < width:
            out.append((position, opcode, None, len(code) - position))
            break
        operand = int.from_bytes(raw, "big", signed=(width == 4))
        out.append((position, opcode, operand, 1 + width))
        position += 1 + width
    return out


def disassemble(code, names=(), literal_size=8):
    """Readable lines for bytecode; names (a list of str) make name operands readable."""
    lines = []
    for offset, opcode, operand, length in decode_instructions(code):
        name = OPCODE_NAMES.get(opcode, f"?{opcode:02x}")
        kind = OPCODES[name][1] if name in OPCODES else None
        text = f"{offset:4d}: {name}"
        if operand is not None:
            shown = operand
            if kind == "int":
                shown = _sign_extend(operand, (length - 1) * 8)
            elif kind == "int16":
                shown = _sign_extend(operand, 16)
            text += f" {shown}"
            if kind == "name" and 0 <= operand < len(names):
                text += f"  ; {names[operand]}"
            elif kind in ("arg", "local", "literal"):
                text += f"  ; slot {operand // literal_size}"
            elif kind == "jump":
                text += f"  ; -> {offset + operand}"
            elif kind == "jumpback":
                text += f"  ; -> {offset - operand}"
        lines.append(text)
    return lines
