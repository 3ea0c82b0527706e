"""Lingo source compiled to the player's bytecode, through the assembler's instruction lists.

    script = compile_lingo('''
        global gScore
        on mouseUp me
          set gScore = gScore + 1
          go to frame "end"
        end
    ''', name="Buttons")
    movie.cast.script(script)                  # or: movie.cast.script(lingo=SOURCE, name="Buttons")

Syntax errors raise LingoSyntaxError (a MovieKitError) naming the script, the line and the column.
The result is a Script whose handlers are ordinary instruction lists (see lingo.py). Some encodings
depend on the record layout the movie is written in (member property operands, the slot numbers
that name arguments and locals as put and call targets), so the script regenerates its code for
the layout it is written in (`for_layout`). How each construct is encoded is listed in README.md.
"""

from .lingo import PUT_MODES, VARIABLE_TYPES, Handler, Label, Script, TextBytes
from .lingo_lexer import LingoSyntaxError
from .lingo_parser import (CHUNK_KINDS, Assign, Binary, Call, Chunk, Command, Constant, Delete, Exit, ExitRepeat,
                           If, ListLiteral, NextRepeat, Pass, Prefix, PropListLiteral, PutInto, PutMessage, RepeatIn,
                           RepeatWhile, RepeatWith, Return, SoundChannel, Tell, TheCastLibs, TheCastMembers,
                           TheCount, TheLast, TheMovie, TheOf, Unary, Variable, chunk_chain, parse)

# A literal record of type 0: the player loads it as VOID (there is no opcode that pushes VOID).
VOID_LITERAL = TextBytes(b"", literal_type=0)

CHUNK_TYPES = {"char": 1, "word": 2, "item": 3, "line": 4}

# Property groups of opGetThe / opSetThe.
GROUP_MOVIE, GROUP_COUNT, GROUP_SOUND, GROUP_SPRITE, GROUP_SYSTEM, GROUP_CAST = 0, 1, 4, 6, 7, 8
GROUP_MEMBER, GROUP_FIELD = 9, 10
NUMBER_OF_CASTMEMBERS, NUMBER_OF_CASTLIBS = 2, 4
LAST_CHUNK_BASE = 11          # group 0, numbers 12..15: the last char, word, item, line
SOUND_VOLUME = 1

MOVIE_SCRIPTS = {"mousedownscript": 1, "mouseupscript": 2, "keydownscript": 3, "keyupscript": 4}
SYSTEM_PROPERTIES = {"colordepth": 6, "exitlock": 8, "key": 13, "lastclick": 14, "keycode": 16,
                     "soundenabled": 25, "soundlevel": 26, "stagecolor": 27, "timer": 34,
                     "videoforwindowspresent": 36}
# Read by name with opTheBuiltin; every other movie-wide name goes through opGet/SetMovieProperty.
THE_BUILTINS = frozenset((
    "ticks", "milliseconds", "frame", "clickon", "pathname", "moviepath", "moviename", "movie", "stilldown",
    "mousedown", "mouseup", "mouseh", "mousev", "clickloc", "doubleclick", "result", "stageleft", "stagetop",
    "stageright", "stagebottom", "lastframe", "mousecast", "mousemember", "rollover", "platform",
    "machinetype", "maxinteger", "paramcount",
))

SPRITE_PROPERTIES = {
    "type": 1, "backcolor": 2, "bottom": 3, "castnum": 4, "constraint": 5, "cursor": 6, "forecolor": 7,
    "height": 8, "immediate": 9, "ink": 10, "left": 11, "linesize": 12, "loch": 13, "locv": 14,
    "movierate": 15, "movietime": 16, "pattern": 17, "puppet": 18, "right": 19, "starttime": 20,
    "stoptime": 21, "stretch": 22, "top": 23, "trails": 24, "visible": 25, "volume": 26, "width": 27,
    "blend": 28, "scriptnum": 29, "moveablesprite": 30, "editabletext": 31, "scorecolor": 32, "loc": 33,
    "rect": 34, "membernum": 35, "castlibnum": 36, "member": 37,
}
MEMBER_PROPERTIES = {
    "name": 1, "text": 2, "textstyle": 3, "textfont": 4, "textheight": 5, "textalign": 6, "textsize": 7,
    "picture": 8, "hilite": 9, "number": 10, "size": 11, "loop": 12, "duration": 13, "controller": 14,
    "directtostage": 15, "sound": 16, "forecolor": 17, "backcolor": 18, "type": 19,
}
MEMBER_WORDS = ("member", "cast", "field")
# The built-in each prefix word calls when its value is wanted.
PREFIX_FUNCTIONS = {"member": "member", "cast": "cast", "field": "field", "script": "script",
                    "sprite": "sprite", "castlib": "castLib", "window": "window"}


def _assigned_names(statements, out):
    """Lower-cased names of the variables a handler writes (they are its locals unless declared)."""
    for node in statements:
        target = getattr(node, "target", None) if isinstance(node, (Assign, PutInto, Delete)) else None
        if target is not None:
            _, base = chunk_chain(target)
            if isinstance(base, Variable):
                out.add(base.name.lower())
        if isinstance(node, (RepeatWith, RepeatIn)):
            out.add(node.variable.name.lower())
        for body in ("body", "then_body", "else_body"):
            _assigned_names(getattr(node, body, ()), out)
    return out


class _Loop:
    def __init__(self, next_label, next_is_back, end_label, tell_depth):
        self.next_label, self.next_is_back = next_label, next_is_back
        self.end_label, self.tell_depth = end_label, tell_depth


class _HandlerCompiler:
    """Turns one handler's syntax tree into a Handler (an instruction list) for one record layout."""

    def __init__(self, script, tree, older):
        self.script, self.tree, self.older = script, tree, older
        self.slot_size = 6 if older else 8
        self.handler = Handler(tree.name, args=tree.args, globals=tree.globals)
        self.handler_names = {handler.name.lower() for handler in script.handlers}
        self.arg_names = [name.lower() for name in tree.args]
        self.global_names = {name.lower() for name in script.globals + tree.globals}
        self.property_names = {name.lower() for name in script.properties} | {"ancestor"}
        self.assigned = _assigned_names(tree.body, set())
        self.labels = 0
        self.loops = []
        self.tell_depth = 0

    def fail(self, node, message):
        raise LingoSyntaxError(self.script.name, node.line, node.column, message)

    def compile(self):
        self.statements(self.tree.body)
        self.emit("opReturn")
        return self.handler

    # -- helpers ------------------------------------------------------------------------------

    def emit(self, op, operand=None):
        self.handler.op(op, operand)

    def new_label(self):
        self.labels += 1
        return f"L{self.labels}"

    def place(self, label):
        self.handler.append(Label(label))

    def push_int(self, value):
        if value == 0:
            self.emit("opPushZero")
        else:
            self.emit("opPushInt", value)

    def variable_kind(self, name):
        lowered = name.lower()
        if lowered in self.arg_names:
            return "param"
        if lowered in self.global_names:
            return "global"
        if lowered in self.property_names:
            return "property"
        return "local"

    def known_variable(self, name):
        """The kind of a name the handler has as a variable (not a local it only reads), or None."""
        kind = self.variable_kind(name)
        return kind if kind != "local" or name.lower() in self.assigned else None

    def local_slot(self, name):
        lowered = [local.lower() for local in self.handler.locals]
        if name.lower() not in lowered:
            self.handler.locals.append(name)
            return len(self.handler.locals) - 1
        return lowered.index(name.lower())

    GETTERS = {"param": "opGetParam", "global": "opGetGlobal", "property": "opGetProperty", "local": "opGetLocal"}
    SETTERS = {"param": "opSetParam", "global": "opSetGlobal", "property": "opSetProperty", "local": "opSetLocal"}

    def get_variable(self, name):
        kind = self.variable_kind(name)
        if kind == "local":
            self.local_slot(name)
        self.emit(self.GETTERS[kind], name)

    def set_variable(self, name):
        kind = self.variable_kind(name)
        if kind == "local":
            self.local_slot(name)
        self.emit(self.SETTERS[kind], name)

    def push_variable_id(self, name):
        """Pushes the id that names a variable to opPut, opPutChunk, opDeleteChunk and opCallVariable;
        returns the variable type. Globals and properties are named by symbol, arguments and locals
        by their slot number times the literal record size."""
        kind = self.variable_kind(name)
        if kind in ("global", "property"):
            self.emit("opPushSymbol", name)
        elif kind == "param":
            self.push_int(self.arg_names.index(name.lower()) * self.slot_size)
        else:
            self.push_int(self.local_slot(name) * self.slot_size)
        return VARIABLE_TYPES["arg" if kind == "param" else kind]

    # -- statements ---------------------------------------------------------------------------

    def statements(self, body):
        for node in body:
            self.STATEMENTS[type(node)](self, node)

    def assign(self, node):
        target = node.target
        if isinstance(target, Variable):
            self.expression(node.value)
            self.set_variable(target.name)
        elif isinstance(target, TheMovie):
            self.set_movie_property(target, node.value)
        else:
            self.set_property_of(target, node.value)

    def put_message(self, node):
        self.call("put", node.values, want_result=False)

    def put_into(self, node):
        levels, base = chunk_chain(node.target)
        if not levels and isinstance(base, Variable) and node.mode == "into":
            self.expression(node.value)
            self.set_variable(base.name)
            return
        self.expression(node.value)
        if levels:
            self.chunk_numbers(levels)
        variable_type = self.push_text_target(base)
        self.emit("opPutChunk" if levels else "opPut", PUT_MODES[node.mode] << 4 | variable_type)

    def delete(self, node):
        levels, base = chunk_chain(node.target)
        self.chunk_numbers(levels)
        self.emit("opDeleteChunk", self.push_text_target(base))

    def push_text_target(self, base):
        """Pushes what names the variable or field a put or delete changes; returns its variable type."""
        if isinstance(base, Variable):
            return self.push_variable_id(base.name)
        self.push_field(base)
        return VARIABLE_TYPES["field"]

    def push_field(self, node):
        """The member of a field access; the older layout has no castLib operand for it, so there a
        named cast library makes the member a member reference."""
        if not self.older:
            self.expression(node.arg)
            self.push_castlib(node.castlib)
        elif node.castlib is None:
            self.expression(node.arg)
        else:
            self.prefix_call(node)

    def push_castlib(self, castlib):
        if castlib is None:
            self.emit("opPushZero")
        else:
            self.expression(castlib)

    def command(self, node):
        self.call(node.name, node.args, want_result=False)

    def if_statement(self, node):
        otherwise = self.new_label()
        self.expression(node.condition)
        self.emit("opJumpIfFalse", otherwise)
        self.statements(node.then_body)
        if node.else_body:
            done = self.new_label()
            self.emit("opJump", done)
            self.place(otherwise)
            self.statements(node.else_body)
            self.place(done)
        else:
            self.place(otherwise)

    def loop_body(self, body, next_label, next_is_back, end_label):
        self.loops.append(_Loop(next_label, next_is_back, end_label, self.tell_depth))
        self.statements(body)
        self.loops.pop()

    def repeat_while(self, node):
        top, end = self.new_label(), self.new_label()
        self.place(top)
        self.expression(node.condition)
        self.emit("opJumpIfFalse", end)
        self.loop_body(node.body, top, True, end)
        self.emit("opJumpBack", top)
        self.place(end)

    def repeat_with(self, node):
        name = node.variable.name
        top, step, end = self.new_label(), self.new_label(), self.new_label()
        self.expression(node.start)
        self.set_variable(name)
        self.place(top)
        self.get_variable(name)
        self.expression(node.end)
        self.emit("opGreaterEqual" if node.down else "opLessEqual")
        self.emit("opJumpIfFalse", end)
        self.loop_body(node.body, step, False, end)
        self.place(step)
        self.get_variable(name)
        self.emit("opPushInt", 1)
        self.emit("opSub" if node.down else "opAdd")
        self.set_variable(name)
        self.emit("opJumpBack", top)
        self.place(end)

    def repeat_in(self, node):
        # The list, its count and the position stay on the stack while the loop runs.
        top, step, end = self.new_label(), self.new_label(), self.new_label()
        self.expression(node.items)                     # list
        self.emit("opPeek", 0)
        self.emit("opArgList", 1)
        self.emit("opCallExternal", "count")            # list count
        self.emit("opPushInt", 1)                       # list count position
        self.place(top)
        self.emit("opPeek", 0)
        self.emit("opPeek", 2)
        self.emit("opLessEqual")
        self.emit("opJumpIfFalse", end)
        self.emit("opPeek", 2)
        self.emit("opPeek", 1)
        self.emit("opArgList", 2)
        self.emit("opCallExternal", "getAt")
        self.set_variable(node.variable.name)
        self.loop_body(node.body, step, False, end)
        self.place(step)
        self.emit("opPushInt", 1)
        self.emit("opAdd")
        self.emit("opJumpBack", top)
        self.place(end)
        self.emit("opPop", 3)

    def leave_tells(self, down_to):
        for _ in range(self.tell_depth - down_to):
            self.emit("opTellEnd")

    def exit_repeat(self, node):
        loop = self.loops[-1]
        self.leave_tells(loop.tell_depth)
        self.emit("opJump", loop.end_label)

    def next_repeat(self, node):
        loop = self.loops[-1]
        self.leave_tells(loop.tell_depth)
        self.emit("opJumpBack" if loop.next_is_back else "opJump", loop.next_label)

    def exit(self, node):
        self.leave_tells(0)
        self.emit("opReturn")

    def return_statement(self, node):
        if node.value is None:
            self.exit(node)
            return
        self.expression(node.value)
        self.leave_tells(0)
        self.emit("opArgListNoResult", 1)
        self.emit("opCallExternal", "return")

    def pass_statement(self, node):
        self.leave_tells(0)
        self.emit("opArgListNoResult", 0)
        self.emit("opCallExternal", "pass")

    def tell(self, node):
        self.expression(node.target)
        self.emit("opTellBegin")
        self.tell_depth += 1
        self.statements(node.body)
        self.tell_depth -= 1
        self.emit("opTellEnd")

    STATEMENTS = {
        Assign: assign, PutMessage: put_message, PutInto: put_into, Delete: delete, Command: command,
        If: if_statement, RepeatWhile: repeat_while, RepeatWith: repeat_with, RepeatIn: repeat_in,
        ExitRepeat: exit_repeat, NextRepeat: next_repeat, Exit: exit, Return: return_statement,
        Pass: pass_statement, Tell: tell,
    }

    # -- calls --------------------------------------------------------------------------------

    def is_method_name(self, arg):
        """A first argument that names a method: #name, or a bare word that is no variable here."""
        if isinstance(arg, Constant):
            return arg.kind == "symbol"
        return isinstance(arg, Variable) and self.known_variable(arg.name) is None

    def call(self, name, args, want_result):
        if self.known_variable(name) is not None and args and self.is_method_name(args[0]):
            self.call_variable(name, args, want_result)
            return
        for arg in args:
            self.expression(arg)
        self.emit("opArgList" if want_result else "opArgListNoResult", len(args))
        if self.tell_depth:
            self.emit("opCallTell", name)
        elif name.lower() in self.handler_names:
            self.emit("opCallLocal", name)
        else:
            self.emit("opCallExternal", name)

    def call_variable(self, name, args, want_result):
        """obj(mMethod, ...) through a variable holding an object: the method name goes as a symbol."""
        first = args[0]
        self.emit("opPushSymbol", first.name if isinstance(first, Variable) else first.value)
        for arg in args[1:]:
            self.expression(arg)
        self.emit("opArgList" if want_result else "opArgListNoResult", len(args))
        self.emit("opCallVariable", self.push_variable_id(name))

    # -- expressions --------------------------------------------------------------------------

    def expression(self, node):
        self.EXPRESSIONS[type(node)](self, node)

    def constant(self, node):
        if node.kind == "int":
            self.push_int(node.value)
        elif node.kind == "symbol":
            self.emit("opPushSymbol", node.value)
        elif node.kind == "void":
            self.emit("opPushLiteral", VOID_LITERAL)
        else:
            self.emit("opPushLiteral", node.value)

    def list_literal(self, node):
        for item in node.items:
            self.expression(item)
        self.emit("opArgList", len(node.items))
        self.emit("opMakeList")

    def prop_list_literal(self, node):
        for key, value in node.pairs:
            self.expression(key)
            self.expression(value)
        self.emit("opArgList", 2 * len(node.pairs))
        self.emit("opMakePropList")

    def variable(self, node):
        self.get_variable(node.name)

    def function_call(self, node):
        self.call(node.name, node.args, want_result=True)

    def binary(self, node):
        self.expression(node.left)
        self.expression(node.right)
        self.emit(node.op)

    def unary(self, node):
        self.expression(node.operand)
        self.emit(node.op)

    def chunk(self, node):
        levels, base = chunk_chain(node)
        # Nested chunks that cannot form one range (a word of chars) are taken one after the other.
        runs = [[]]
        for level in reversed(levels):
            run = runs[-1]
            if run and CHUNK_KINDS.index(level[0]) >= CHUNK_KINDS.index(run[0][0]):
                runs.append([])
            runs[-1].insert(0, level)
        runs.reverse()
        for run in runs:
            self.chunk_numbers(run)
        self.expression(base)
        for _ in runs:
            self.emit("opGetChunk")

    def chunk_numbers(self, levels):
        """The eight chunk numbers: first and last char, word, item and line (0 where unused)."""
        by_kind = {kind: (first, last) for kind, first, last, _ in levels}
        for kind in CHUNK_KINDS:
            if kind in by_kind:
                first, last = by_kind[kind]
                self.expression(first)
                if last is None:
                    self.emit("opPushZero")
                else:
                    self.expression(last)
            else:
                self.emit("opPushZero")
                self.emit("opPushZero")

    def prefix(self, node):
        if node.word == "field":
            self.push_field(node)
            self.emit("opGetField")
            return
        self.prefix_call(node)

    def prefix_call(self, node):
        """member "x" of castLib 2 and the like as the value the built-in of that name gives."""
        args = [node.arg] + ([node.castlib] if node.castlib is not None else [])
        self.call(PREFIX_FUNCTIONS[node.word], args, want_result=True)

    # -- the-properties -----------------------------------------------------------------------

    def get_the(self, group, number):
        self.push_int(number)
        self.emit("opGetThe", group)

    def set_the(self, group, number, value):
        self.expression(value)
        self.push_int(number)
        self.emit("opSetThe", group)

    def the_movie(self, node):
        key = node.name.lower()
        if key in MOVIE_SCRIPTS:
            self.get_the(GROUP_MOVIE, MOVIE_SCRIPTS[key])
        elif key in SYSTEM_PROPERTIES:
            self.get_the(GROUP_SYSTEM, SYSTEM_PROPERTIES[key])
        elif key in THE_BUILTINS:
            self.emit("opArgList", 0)
            self.emit("opTheBuiltin", node.name)
        else:
            self.emit("opGetMovieProperty", node.name)

    def set_movie_property(self, target, value):
        key = target.name.lower()
        if key in MOVIE_SCRIPTS:
            self.set_the(GROUP_MOVIE, MOVIE_SCRIPTS[key], value)
        elif key in SYSTEM_PROPERTIES:
            self.set_the(GROUP_SYSTEM, SYSTEM_PROPERTIES[key], value)
        else:
            self.expression(value)
            self.emit("opSetMovieProperty", target.name)

    def property_target(self, node):
        """(group, number) for a property of a sprite, sound channel or member; None for an object's."""
        target, key = node.target, node.name.lower()
        if isinstance(target, Prefix) and target.word == "sprite":
            if key not in SPRITE_PROPERTIES:
                self.fail(node, f"unknown sprite property {node.name!r}")
            return GROUP_SPRITE, SPRITE_PROPERTIES[key]
        if isinstance(target, SoundChannel):
            if key != "volume":
                self.fail(node, f"a sound channel has only the property 'volume', not {node.name!r}")
            return GROUP_SOUND, SOUND_VOLUME
        if isinstance(target, Prefix) and target.word in MEMBER_WORDS and key in MEMBER_PROPERTIES:
            return (GROUP_FIELD if target.word == "field" else GROUP_MEMBER), MEMBER_PROPERTIES[key]
        return None

    def push_property_operands(self, target, group):
        if group == GROUP_SPRITE:
            self.expression(target.arg)
        elif group == GROUP_SOUND:
            self.expression(target.channel)
        elif self.older:
            # One operand: the member, or a member reference when a cast library is named.
            if target.castlib is None:
                self.expression(target.arg)
            else:
                self.prefix_call(target)
        else:
            self.expression(target.arg)
            self.push_castlib(target.castlib)

    def push_object(self, target):
        if isinstance(target, Prefix) and target.word in MEMBER_WORDS:
            self.prefix_call(target)   # a member reference, also for 'field'
        else:
            self.expression(target)

    def the_of(self, node):
        numbered = self.property_target(node)
        if numbered is None:
            self.push_object(node.target)
            self.emit("opGetObjectProperty", node.name)
            return
        group, number = numbered
        self.push_property_operands(node.target, group)
        self.get_the(group, number)

    def set_property_of(self, node, value):
        numbered = self.property_target(node)
        if numbered is None:
            self.push_object(node.target)
            self.expression(value)
            self.emit("opSetObjectProperty", node.name)
            return
        group, number = numbered
        self.push_property_operands(node.target, group)
        self.set_the(group, number, value)

    def the_last(self, node):
        self.expression(node.source)
        self.get_the(GROUP_MOVIE, LAST_CHUNK_BASE + CHUNK_TYPES[node.kind])

    def the_count(self, node):
        self.expression(node.source)
        self.get_the(GROUP_COUNT, CHUNK_TYPES[node.kind])

    def the_cast_members(self, node):
        if self.older:
            # The older layout counts the one cast and takes no operand.
            if node.castlib is not None:
                self.fail(node, "the older layout has no 'the number of castMembers of castLib N'")
        else:
            self.push_castlib(node.castlib)
        self.get_the(GROUP_CAST, NUMBER_OF_CASTMEMBERS)

    def the_cast_libs(self, node):
        self.get_the(GROUP_CAST, NUMBER_OF_CASTLIBS)

    def sound_channel(self, node):
        self.fail(node, "'sound N' is a value only in 'the volume of sound N'")

    EXPRESSIONS = {
        Constant: constant, ListLiteral: list_literal, PropListLiteral: prop_list_literal, Variable: variable,
        Call: function_call, Binary: binary, Unary: unary, Chunk: chunk, Prefix: prefix, TheMovie: the_movie,
        TheOf: the_of, TheLast: the_last, TheCount: the_count, TheCastMembers: the_cast_members,
        TheCastLibs: the_cast_libs, SoundChannel: sound_channel,
    }


def generate(tree, older):
    """A Script (instruction lists) from a parsed script, for the older or the newer record layout."""
    handlers = [_HandlerCompiler(tree, handler, older).compile() for handler in tree.handlers]
    return Script(handlers, properties=tree.properties, globals=tree.globals)


class LingoScript(Script):
    """A script compiled from Lingo source. `handlers` hold the code of the newer layout; the
    script chunk writer asks `for_layout` for the code of the layout it writes."""

    def __init__(self, source, name=""):
        self.source, self.name = source, name
        self.tree = parse(source, name)
        newer = generate(self.tree, older=False)
        super().__init__(newer.handlers, newer.properties, newer.globals)
        self._older = None

    def for_layout(self, older):
        if not older:
            return self
        if self._older is None:
            self._older = generate(self.tree, older=True)
        return self._older


def compile_lingo(source, name=""):
    """Compiles Lingo source text; `name` appears in error messages."""
    return LingoScript(source, name)
