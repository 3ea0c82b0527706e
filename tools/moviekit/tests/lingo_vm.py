"""A small bytecode interpreter for checking compiled scripts by running them.

It runs the bytes as written in a movie (decoded with tests/reader.py), following the player's
rules for the opcodes, operand widths, slots, variable types, put modes and the number of
operands that opGetThe/opSetThe pop. Values: None is VOID, int, float, str, Symbol, list,
PropList, Instance. Engine operations (the-properties by group, movie and object properties,
fields, tell) are recorded so tests can check what a handler asked for; built-ins are Python
functions in `builtins`, looked up after the movie's handlers.
"""

from moviekit.charset import mac_to_windows

from . import reader


class Symbol:
    def __init__(self, name):
        self.name = name

    def __eq__(self, other):
        return isinstance(other, Symbol) and other.name.lower() == self.name.lower()

    def __hash__(self):
        return hash(self.name.lower())

    def __repr__(self):
        return f"#{self.name}"


class VarRef(Symbol):
    def __repr__(self):
        return f"VarRef({self.name})"


class PropList:
    def __init__(self, pairs=()):
        self.pairs = [list(pair) for pair in pairs]

    def __eq__(self, other):
        return isinstance(other, PropList) and self.pairs == other.pairs

    def __repr__(self):
        return "[" + ", ".join(f"{k!r}: {v!r}" for k, v in self.pairs) + "]" if self.pairs else "[:]"


class Instance:
    def __init__(self, script):
        self.script = script
        self.properties = {name.lower(): None for name in script.properties + ["ancestor"]}


class ArgList:
    def __init__(self, values, no_result):
        self.values, self.no_result = values, no_result


class HandlerEnded(Exception):
    pass


def to_int(value):
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, int):
        return value
    if isinstance(value, float):
        return int(value + (0.5 if value >= 0 else -0.5))
    if isinstance(value, str):
        try:
            return int(float(value.strip()))
        except ValueError:
            return 0
    return 0


def is_true(value):
    if value is None:
        return False
    if isinstance(value, (int, float)):
        return value != 0
    if isinstance(value, str):
        try:
            return float(value) != 0
        except ValueError:
            return False
    return True


def text(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return f"{value:.4f}"
    if isinstance(value, Symbol):
        return value.name
    return str(value)


def wrap32(value):
    return (value + 0x80000000) % 0x100000000 - 0x80000000


def arithmetic(op, a, b):
    if isinstance(a, list) or isinstance(b, list):
        size = len(a) if isinstance(a, list) else len(b)
        return [arithmetic(op, a[i] if isinstance(a, list) else a, b[i] if isinstance(b, list) else b)
                for i in range(size)]
    if isinstance(a, float) or isinstance(b, float):
        x, y = float(to_int(a) if not isinstance(a, float) else a), float(b if isinstance(b, float) else to_int(b))
        if op == "/":
            return x / y if y else 0.0
        return {"+": x + y, "-": x - y, "*": x * y}.get(op, x % y if y else 0.0)
    x, y = to_int(a), to_int(b)
    if op == "/":
        return int(x / y) if y else 0
    if op == "mod":
        return int(x - int(x / y) * y) if y else 0
    return wrap32({"+": x + y, "-": x - y, "*": x * y}[op])


def compare(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return (a > b) - (a < b)
    x, y = text(a).lower(), text(b).lower()
    return (x > y) - (x < y)


def equal(a, b):
    if a is None or b is None:
        other = b if a is None else a
        return other is None or (isinstance(other, (int, float)) and other == 0)
    if isinstance(a, Symbol) and isinstance(b, Symbol):
        return a == b
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(equal(x, y) for x, y in zip(a, b))
    return compare(a, b) == 0


# -- chunks (the player's rules for locating and replacing chunks) ------------------------------

WHITE = " \t\r\n"


def chunk_range(s, kind, first, last, delimiter):
    length = len(s)
    last = max(last, first)
    if kind == 1:
        return max(min(first - 1, length), 0), min(last, length)
    if kind == 2:
        position, number, start, end = 0, 0, None, length
        while True:
            while position < length and s[position] in WHITE:
                position += 1
            if position >= length:
                break
            number += 1
            word_start = position
            while position < length and s[position] not in WHITE:
                position += 1
            if number == first:
                start = word_start
            if number == last:
                end = position
                break
        if start is None:
            return length, length
        return start, end
    separators = [i for i, c in enumerate(s) if (c in "\r\n" if kind == 4 else c == delimiter)]
    if first < 1 or len(separators) < first - 1:
        return length, length
    start = 0 if first == 1 else separators[first - 2] + 1
    end = separators[last - 1] if len(separators) >= last else length
    return start, end


def chunk_levels(spec):
    """[(kind, first, last)] in the order lines, items, words, chars."""
    levels = []
    for kind in (4, 3, 2, 1):
        first, last = spec[2 * (kind - 1)], spec[2 * (kind - 1) + 1]
        if first:
            levels.append((kind, first, last or first))
    return levels


def get_chunk(s, spec, delimiter=","):
    start, end = 0, len(s)
    for kind, first, last in chunk_levels(spec):
        a, b = chunk_range(s[start:end], kind, first, last, delimiter)
        start, end = start + a, start + b
    return s[start:end] if start < end else ""


def replace_chunk(s, spec, new, mode, delimiter=","):
    start, end = 0, len(s)
    kind = None
    for kind, first, last in chunk_levels(spec):
        if kind in (3, 4) and mode != 4:
            separator = "\r" if kind == 4 else delimiter
            inside = s[start:end]
            count = 1 + sum(1 for c in inside if (c in "\r\n" if kind == 4 else c == delimiter))
            if first > count:
                s = s[:end] + separator * (first - count) + s[end:]
                end += first - count
        outer = (start, end)
        a, b = chunk_range(s[start:end], kind, first, last, delimiter)
        start, end = start + a, start + b
    if mode == 4 and kind in (2, 3, 4) and start < end:
        if kind == 2:
            if end < outer[1] and s[end] in WHITE:
                while end < outer[1] and s[end] in WHITE:
                    end += 1
            else:
                while start > outer[0] and s[start - 1] in WHITE:
                    start -= 1
        else:
            is_separator = (lambda c: c in "\r\n") if kind == 4 else (lambda c: c == delimiter)
            if end < outer[1] and is_separator(s[end]):
                end += 1
            elif start > outer[0] and is_separator(s[start - 1]):
                start -= 1
    if mode in (1, 4):
        return s[:start] + new + s[end:]
    if mode == 2:
        return s[:end] + new + s[end:]
    return s[:start] + new + s[start:]


# -- loading ------------------------------------------------------------------------------------

class LoadedScript:
    def __init__(self, chunk, names, member_number):
        self.names = names
        self.chunk = chunk
        self.member_number = member_number
        self.properties = chunk.properties
        self.handlers = chunk.handlers
        self.literals = [self.literal(value) for value in chunk.literals]

    @staticmethod
    def literal(value):
        if isinstance(value, bytes):
            return mac_to_windows(value.rstrip(b"\0")).decode("cp1252")
        return value

    def find(self, name):
        for handler in self.handlers:
            if handler["name"].lower() == name.lower():
                return handler
        return None


def load_movie(data):
    """The scripts of cast library 1 of a written movie: [LoadedScript]."""
    parsed = reader.ChunkFile(data)
    chunks, names = reader.scripts(parsed)
    return [LoadedScript(chunk, names, chunk.member_number) for chunk in chunks], parsed.older


class Frame:
    def __init__(self, script, handler, args):
        self.script, self.handler = script, handler
        self.args = list(args) + [None] * max(0, len(handler["args"]) - len(args))
        self.locals = [None] * len(handler["locals"])
        self.result = None


# -- the interpreter ----------------------------------------------------------------------------

class VM:
    def __init__(self, scripts, older=False, script_names=None):
        self.scripts = scripts
        self.script_names = {name.lower(): script for name, script in (script_names or {}).items()}
        self.slot = 6 if older else 8
        self.stack = []
        self.globals = {}
        self.output = []           # values given to put
        self.calls = []            # (name, [args]) of built-ins
        self.the_reads = []        # (group, number, operands)
        self.the_writes = []       # (group, number, operands, value)
        self.movie_properties = {}
        self.object_writes = []    # (object, name, value)
        self.fields = {}           # field text by (id, castLib)
        self.field_writes = []
        self.tells = []            # values given to tell, in order; TellEnd appends None
        self.tell_depth = 0
        self.frame = None
        self.item_delimiter = ","
        self.pass_requested = False
        self.builtins = {
            "put": lambda vm, args: vm.output.append(args[0] if len(args) == 1 else args),
            "count": lambda vm, args: len(args[0].pairs) if isinstance(args[0], PropList)
            else len(args[0]) if isinstance(args[0], list) else 0,
            "getat": lambda vm, args: args[0][to_int(args[1]) - 1],
            "add": lambda vm, args: args[0].append(args[1]),
            "string": lambda vm, args: text(args[0]),
            "length": lambda vm, args: len(text(args[0])),
            "member": lambda vm, args: ("member", args[0], args[1] if len(args) > 1 else None),
            "cast": lambda vm, args: ("member", args[0], args[1] if len(args) > 1 else None),
            "field": lambda vm, args: ("member", args[0], args[1] if len(args) > 1 else None),
            "sprite": lambda vm, args: to_int(args[0]),
            "castlib": lambda vm, args: ("castLib", args[0]),
            "script": lambda vm, args: self.script_named(args[0]),
            "window": lambda vm, args: ("window", args[0]),
            "new": lambda vm, args: self.new_instance(args[0], args[1:]),
            "go": lambda vm, args: None,
            "updatestage": lambda vm, args: None,
            "beep": lambda vm, args: None,
            "point": lambda vm, args: ("point",) + tuple(args),
            "voidp": lambda vm, args: int(args[0] is None),
            "symbolp": lambda vm, args: int(isinstance(args[0], Symbol)),
        }

    # -- entry points ---------------------------------------------------------------------------

    def call(self, name, *args):
        """Calls a handler of the movie scripts by name, as the engine's event dispatch would."""
        return self.call_by_name(name, list(args))

    def script_named(self, name):
        """The script of the member of that name or number (names as given to the VM)."""
        if isinstance(name, str):
            return self.script_names.get(name.lower())
        return next((script for script in self.scripts if script.member_number == name), None)

    def new_instance(self, script, args):
        instance = Instance(script)
        handler = script.find("new") or script.find("birth")
        if handler is None:
            return instance
        result = self.run(script, handler, [instance] + list(args))
        return result if isinstance(result, Instance) else instance

    def call_by_name(self, name, args):
        if args and isinstance(args[0], Instance):
            script = args[0].script
            handler = script.find(name)
            if handler is not None:
                return self.run(script, handler, args)
        if args and isinstance(args[0], LoadedScript) and name.lower() in ("new", "birth"):
            return self.new_instance(args[0], args[1:])
        for script in self.scripts:
            handler = script.find(name)
            if handler is not None:
                return self.run(script, handler, args)
        function = self.builtins.get(name.lower())
        if function is None:
            raise AssertionError(f"handler {name!r} not found")
        self.calls.append((name, list(args)))
        return function(self, list(args))

    # -- running ------------------------------------------------------------------------------

    def run(self, script, handler, args):
        previous, base = self.frame, len(self.stack)
        self.frame = Frame(script, handler, args)
        code = handler["code"]
        offset = 0
        try:
            while offset < len(code):
                offset = self.step(code, offset)
        except HandlerEnded:
            pass
        else:
            assert len(self.stack) == base, \
                f"{handler['name']}: {len(self.stack) - base} value(s) left on the stack at the end"
        del self.stack[base:]
        result, self.frame = self.frame.result, previous
        return result

    def push(self, value):
        self.stack.append(value)

    def pop(self):
        assert self.stack, "pop from an empty stack"
        return self.stack.pop()

    def pop_args(self):
        args = self.pop()
        assert isinstance(args, ArgList), f"expected an argument list, found {args!r}"
        return args

    def name(self, operand):
        return self.frame.script.names[operand]

    def step(self, code, offset):
        first = code[offset]
        if first < 0x40:
            op, operand, length = first, None, 1
        else:
            op = first if first < 0x80 else (first & 0x3F) | 0x40
            width = 1 if first < 0x80 else 2 if first < 0xC0 else 4
            operand = int.from_bytes(code[offset + 1:offset + 1 + width], "big", signed=(width == 4))
            if op == 0x41:
                operand = int.from_bytes(code[offset + 1:offset + 1 + width], "big", signed=True)
            length = 1 + width
        target = self.execute(op, operand, offset)
        return offset + length if target is None else target

    BINARY = {0x04: "*", 0x05: "+", 0x06: "-", 0x07: "/", 0x08: "mod"}

    def execute(self, op, operand, offset):
        frame = self.frame
        if op in (0x01, 0x02):
            raise HandlerEnded
        if op == 0x03:
            self.push(0)
        elif op in self.BINARY:
            b, a = self.pop(), self.pop()
            self.push(arithmetic(self.BINARY[op], a, b))
        elif op == 0x09:
            self.push(arithmetic("-", 0, self.pop()))
        elif op in (0x0A, 0x0B):
            b, a = self.pop(), self.pop()
            self.push(text(a) + (" " if op == 0x0B else "") + text(b))
        elif 0x0C <= op <= 0x11:
            b, a = self.pop(), self.pop()
            result = {0x0C: lambda: compare(a, b) < 0, 0x0D: lambda: compare(a, b) <= 0,
                      0x0E: lambda: not equal(a, b), 0x0F: lambda: equal(a, b),
                      0x10: lambda: compare(a, b) > 0, 0x11: lambda: compare(a, b) >= 0}[op]()
            self.push(int(result))
        elif op in (0x12, 0x13):
            b, a = self.pop(), self.pop()
            self.push(int(is_true(a) and is_true(b)) if op == 0x12 else int(is_true(a) or is_true(b)))
        elif op == 0x14:
            self.push(int(not is_true(self.pop())))
        elif op in (0x15, 0x16):
            b, a = text(self.pop()).lower(), text(self.pop()).lower()
            self.push(int(b in a if op == 0x15 else a.startswith(b)))
        elif op == 0x17:
            source = self.pop()
            spec = [to_int(self.pop()) for _ in range(8)][::-1]
            self.push(get_chunk(text(source), spec, self.item_delimiter))
        elif op == 0x1B:
            ident, castlib = self.pop_field()
            self.push(self.fields.get((ident, castlib), ""))
        elif op == 0x1C:
            self.tells.append(self.pop())
            self.tell_depth += 1
        elif op == 0x1D:
            self.tells.append(None)
            self.tell_depth -= 1
        elif op in (0x1E, 0x1F):
            values = self.pop_args().values
            self.push(list(values) if op == 0x1E else PropList(zip(values[::2], values[1::2])))
        elif op == 0x21:
            b, a = self.pop(), self.pop()
            self.push(b)
            self.push(a)
        elif op in (0x41, 0x6F):
            self.push(operand)
        elif op == 0x6E:
            self.push((operand & 0xFFFF) - (0x10000 if operand & 0x8000 else 0))
        elif op in (0x42, 0x43):
            values = [self.pop() for _ in range(operand)][::-1]
            self.push(ArgList(values, no_result=(op == 0x42)))
        elif op == 0x44:
            self.push(frame.script.literals[operand // self.slot])
        elif op == 0x45:
            self.push(Symbol(self.name(operand)))
        elif op == 0x46:
            self.push(VarRef(self.name(operand)))
        elif op in (0x48, 0x49):
            self.push(self.globals.get(self.name(operand).lower()))
        elif op in (0x4E, 0x4F):
            self.globals[self.name(operand).lower()] = self.pop()
        elif op == 0x4A:
            self.push(self.property_get(self.name(operand)))
        elif op == 0x50:
            self.property_set(self.name(operand), self.pop())
        elif op == 0x4B:
            index = operand // self.slot
            self.push(frame.args[index] if index < len(frame.args) else None)
        elif op == 0x51:
            value, index = self.pop(), operand // self.slot
            if index < len(frame.args):
                frame.args[index] = value
        elif op == 0x4C:
            self.push(frame.locals[operand // self.slot])
        elif op == 0x52:
            frame.locals[operand // self.slot] = self.pop()
        elif op == 0x53:
            return offset + operand
        elif op == 0x54:
            return offset - operand
        elif op == 0x55:
            if not is_true(self.pop()):
                return offset + operand
        elif op in (0x56, 0x57, 0x63, 0x67):
            self.call_opcode(op, operand)
        elif op == 0x58:
            self.call_variable(operand)
        elif op in (0x59, 0x5A, 0x5B):
            self.put(op, operand)
        elif op in (0x5C, 0x5D):
            self.the_property(op, operand)
        elif op == 0x5F:
            self.push(self.movie_properties.get(self.name(operand).lower(), ("movie", self.name(operand))))
        elif op == 0x60:
            self.movie_properties[self.name(operand).lower()] = self.pop()
        elif op == 0x61:
            obj = self.pop()
            self.push(self.object_get(obj, self.name(operand)))
        elif op == 0x62:
            value, obj = self.pop(), self.pop()
            self.object_set(obj, self.name(operand), value)
        elif op == 0x64:
            self.push(self.stack[-1 - operand] if operand < len(self.stack) else None)
        elif op == 0x65:
            for _ in range(operand):
                self.pop()
        elif op == 0x66:
            self.pop_args()
            self.push(("the", self.name(operand)))
        else:
            raise AssertionError(f"opcode {op:02x} at {offset} is not expected in compiled code")
        return None

    # -- calls ----------------------------------------------------------------------------------

    def finish_call(self, args, result):
        if not args.no_result:
            self.push(result)

    def call_opcode(self, op, operand):
        args = self.pop_args()
        script = self.frame.script
        if op == 0x56:
            handler = script.handlers[operand]
            result = self.run(script, handler, args.values)
        else:
            name = self.name(operand)
            if op != 0x67 and name.lower() == "return":
                self.frame.result = args.values[0] if args.values else None
                self.finish_call(args, None)
                raise HandlerEnded
            if op != 0x67 and name.lower() == "pass":
                self.pass_requested = True
                self.finish_call(args, None)
                raise HandlerEnded
            if op == 0x63:
                self.calls.append(("tell:" + name, list(args.values)))
            result = self.call_by_name(name, args.values)
        self.finish_call(args, result)

    def call_variable(self, variable_type):
        ident = self.pop()
        args = self.pop_args()
        value = self.variable_get(variable_type, ident)
        values = list(args.values)
        if isinstance(value, Instance) and values and isinstance(values[0], Symbol):
            method = values[0].name
            self.calls.append(("object:" + method, values[1:]))
            handler = value.script.find(method)
            result = self.run(value.script, handler, [value] + values[1:]) if handler else None
        elif isinstance(ident, VarRef) and variable_type == 1 and values and isinstance(values[0], Symbol):
            # A call by reference: the handler of that name, the first word's variable as its argument.
            result = self.call_by_name(ident.name, [self.named_value(values[0].name)] + values[1:])
        else:
            self.calls.append(("variable", [value] + values))
            result = None
        self.finish_call(args, result)

    # -- variables ------------------------------------------------------------------------------

    def named_value(self, name):
        """The value a name has in the running handler: an argument, a local, a property or a global."""
        handler, frame = self.frame.handler, self.frame
        for names, slots in ((handler["args"], frame.args), (handler["locals"], frame.locals)):
            lowered = [str(n).lower() for n in names]
            if name.lower() in lowered and lowered.index(name.lower()) < len(slots):
                return slots[lowered.index(name.lower())]
        return self.property_get(name)

    def me(self):
        args = self.frame.args
        return args[0] if args and isinstance(args[0], Instance) else None

    def property_get(self, name):
        me = self.me()
        if me is not None and name.lower() in me.properties:
            return me.properties[name.lower()]
        return self.globals.get(name.lower())

    def property_set(self, name, value):
        me = self.me()
        if me is not None:
            me.properties[name.lower()] = value
        else:
            self.globals[name.lower()] = value

    def ident_name(self, ident):
        if isinstance(ident, Symbol):
            return ident.name
        if isinstance(ident, str):
            return ident
        return self.frame.script.names[to_int(ident)]

    def variable_get(self, variable_type, ident, castlib=None):
        if variable_type in (1, 2):
            return self.globals.get(self.ident_name(ident).lower())
        if variable_type == 3:
            return self.property_get(self.ident_name(ident))
        if variable_type in (4, 5):
            slots = self.frame.args if variable_type == 4 else self.frame.locals
            index = to_int(ident) // self.slot
            return slots[index] if index < len(slots) else None
        if variable_type == 6:
            return self.fields.get((ident, castlib), "")
        raise AssertionError(f"variable type {variable_type}")

    def variable_set(self, variable_type, ident, value, castlib=None):
        if variable_type in (1, 2):
            self.globals[self.ident_name(ident).lower()] = value
        elif variable_type == 3:
            self.property_set(self.ident_name(ident), value)
        elif variable_type in (4, 5):
            slots = self.frame.args if variable_type == 4 else self.frame.locals
            slots[to_int(ident) // self.slot] = value
        elif variable_type == 6:
            self.fields[(ident, castlib)] = value
            self.field_writes.append((ident, castlib, value))

    def put(self, op, operand):
        variable_type = operand & 0x0F
        mode = operand >> 4
        if variable_type == 6:
            ident, castlib = self.pop_field()
        else:
            castlib, ident = None, self.pop()
        spec = [to_int(self.pop()) for _ in range(8)][::-1] if op in (0x5A, 0x5B) else None
        value = self.pop() if op != 0x5B else ""
        old = self.variable_get(variable_type, ident, castlib)
        if op == 0x59:
            new = value if mode == 1 else text(old) + text(value) if mode == 2 else text(value) + text(old)
        else:
            new = replace_chunk(text(old), spec, text(value), 4 if op == 0x5B else mode, self.item_delimiter)
        self.variable_set(variable_type, ident, new, castlib)

    def pop_field(self):
        """(member, castLib) of a field access: the newer layout pushes both, the older the member
        alone, or a member reference when a cast library was named."""
        if self.slot != 6:
            castlib = self.pop()
            return self.pop(), castlib
        ident = self.pop()
        if isinstance(ident, tuple) and ident and ident[0] == "member":
            return ident[1], ident[2] if ident[2] is not None else 0
        return ident, 0

    # -- properties -----------------------------------------------------------------------------

    def operand_count(self, group, number, setting):
        by_size = 1 if self.slot == 6 else 2
        if group in (9, 10, 11, 13):
            return by_size
        if group in (2, 3):
            return group - 1  # a menu; a menu item and its menu
        if setting:
            return 1 if group in (4, 6) else 0
        if group == 8 and number == 2:
            return 0 if self.slot == 6 else 1  # the older layout counts the one cast
        if group in (1, 4, 6) or (group == 0 and number > 11):
            return 1
        return 0

    def the_property(self, op, group):
        number = to_int(self.pop())
        if op == 0x5C:
            operands = [self.pop() for _ in range(self.operand_count(group, number, False))][::-1]
            self.the_reads.append((group, number, operands))
            if group == 0 and 12 <= number <= 15:
                source = text(operands[0])
                kind = number - 11
                pieces = {1: list(source), 2: source.split(), 3: source.split(self.item_delimiter),
                          4: source.splitlines()}[kind]
                self.push(pieces[-1] if pieces and source else "")
            elif group == 1:
                source = text(operands[0])
                self.push({1: len(source), 2: len(source.split()),
                           3: (source.count(self.item_delimiter) + 1) if source else 0,
                           4: len(source.splitlines())}[number])
            else:
                self.push(("the", group, number, tuple(map(repr, operands))))
        else:
            value = self.pop()
            operands = [self.pop() for _ in range(self.operand_count(group, number, True))][::-1]
            self.the_writes.append((group, number, operands, value))

    def object_get(self, obj, name):
        if isinstance(obj, Instance):
            return obj.properties.get(name.lower())
        if isinstance(obj, PropList):
            for key, value in obj.pairs:
                if key == Symbol(name):
                    return value
            return None
        return ("property", name, obj)

    def object_set(self, obj, name, value):
        if isinstance(obj, Instance):
            obj.properties[name.lower()] = value
        self.object_writes.append((obj, name, value))
