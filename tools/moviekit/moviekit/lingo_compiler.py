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

from .lingo import PUT_MODES, UNNAMED, VARIABLE_TYPES, Extended, Handler, Label, Script, TextBytes
from .lingo_lexer import LingoSyntaxError
from .lingo_parser import (CHUNK_KINDS, Assign, Binary, Call, Chunk, Command, Constant, Delete, Exit, ExitRepeat,
                           If, ListLiteral, MenuItemTarget, MenuTarget, NextRepeat, Pass, Prefix, PropListLiteral,
                           PutInto, PutMessage, RepeatIn, RepeatWhile, RepeatWith, Return, SoundChannel, Tell,
                           TheCastLibs, TheCastMembers, TheCount, TheLast, TheMenus, TheMovie, TheOf, Unary, Variable,
                           chunk_chain, parse)

# A literal record of type 0: the player loads it as VOID (there is no opcode that pushes VOID).
VOID_LITERAL = TextBytes(b"", literal_type=0)

CHUNK_TYPES = {"char": 1, "word": 2, "item": 3, "line": 4}

# Property groups of opGetThe / opSetThe.
GROUP_MOVIE, GROUP_COUNT, GROUP_MENU, GROUP_MENU_ITEM, GROUP_SOUND, GROUP_SPRITE, GROUP_SYSTEM, GROUP_CAST = \
    0, 1, 2, 3, 4, 6, 7, 8
GROUP_MEMBER, GROUP_FIELD, GROUP_TEXT, GROUP_VIDEO = 9, 10, 11, 13
NUMBER_OF_CASTMEMBERS, NUMBER_OF_MENUS, NUMBER_OF_CASTLIBS = 2, 3, 4
LAST_CHUNK_BASE = 11          # group 0, numbers 12..15: the last char, word, item, line
SOUND_VOLUME = 1
MENU_PROPERTIES = {"name": 1, "number of menuitems": 2}
MENU_ITEM_PROPERTIES = {"name": 1, "checkmark": 2, "enabled": 3, "script": 4}

# Movie-wide `the` properties by (group, number), for opGetThe / opSetThe. Both layouts:
THE_NUMBERED = {
    "mousedownscript": (GROUP_MOVIE, 1), "mouseupscript": (GROUP_MOVIE, 2), "keydownscript": (GROUP_MOVIE, 3),
    "keyupscript": (GROUP_MOVIE, 4), "short time": (GROUP_MOVIE, 6), "abbr time": (GROUP_MOVIE, 7),
    "long time": (GROUP_MOVIE, 8), "short date": (GROUP_MOVIE, 9), "abbr date": (GROUP_MOVIE, 10),
    "long date": (GROUP_MOVIE, 11),
    "colordepth": (GROUP_SYSTEM, 6), "exitlock": (GROUP_SYSTEM, 8), "soundenabled": (GROUP_SYSTEM, 25),
    "soundlevel": (GROUP_SYSTEM, 26), "stagecolor": (GROUP_SYSTEM, 27), "timer": (GROUP_SYSTEM, 34),
    "videoforwindowspresent": (GROUP_SYSTEM, 36),
}
# ... the older layout's compiler numbers these too (the newer layout names them).
THE_NUMBERED_OLDER = {
    **THE_NUMBERED,
    "floatprecision": (GROUP_MOVIE, 0), "timeoutscript": (GROUP_MOVIE, 5),
    "beepon": (GROUP_SYSTEM, 1), "buttonstyle": (GROUP_SYSTEM, 2), "centerstage": (GROUP_SYSTEM, 3),
    "checkboxaccess": (GROUP_SYSTEM, 4), "checkboxtype": (GROUP_SYSTEM, 5), "fixstagesize": (GROUP_SYSTEM, 9),
    "timeoutlapsed": (GROUP_SYSTEM, 19), "selend": (GROUP_SYSTEM, 23), "selstart": (GROUP_SYSTEM, 24),
    "switchcolordepth": (GROUP_SYSTEM, 29), "timeoutkeydown": (GROUP_SYSTEM, 30),
    "timeoutlength": (GROUP_SYSTEM, 31), "timeoutmouse": (GROUP_SYSTEM, 32), "timeoutplay": (GROUP_SYSTEM, 33),
}
# ... and the newer layout's keeps these key-board properties in the system group.
THE_NUMBERED_NEWER = {**THE_NUMBERED, "key": (GROUP_SYSTEM, 13), "lastclick": (GROUP_SYSTEM, 14),
                      "keycode": (GROUP_SYSTEM, 16)}
# Read by name with opTheBuiltin; every other movie-wide name goes through opGet/SetMovieProperty.
THE_BUILTINS = frozenset((
    "ticks", "milliseconds", "frame", "clickon", "pathname", "moviepath", "moviename", "movie", "stilldown",
    "mousedown", "mouseup", "mouseh", "mousev", "clickloc", "doubleclick", "result", "stageleft", "stagetop",
    "stageright", "stagebottom", "lastframe", "mousecast", "mousemember", "rollover", "platform",
    "machinetype", "maxinteger", "paramcount",
))
THE_BUILTINS_OLDER = THE_BUILTINS | frozenset((
    "date", "time", "labellist", "commanddown", "controldown", "optiondown", "shiftdown", "key", "keycode",
    "lastclick", "mousechar", "mouseitem", "mouseline", "mouseword", "pausestate", "selection",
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
# The older layout's groups for member properties other than those of group 9: text properties (group
# 11; `text` only of a `field x`) and digital video properties (group 13).
TEXT_PROPERTIES = frozenset(("textstyle", "textfont", "textheight", "textalign", "textsize"))
VIDEO_PROPERTIES = frozenset(("loop", "duration", "controller", "directtostage", "sound"))
MEMBER_WORDS = ("member", "cast", "field")
# Integers the older layout pushes with opPushInt; others are integer literals.
PUSH_INT_RANGE = range(-0x8000, 0x8000)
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
    """Turns one handler's syntax tree into a Handler (an instruction list) for one record layout.
    A method of an old-style factory (tree.factory) takes the object as an unnamed first argument,
    has the factory's instance variables and `me` as properties, and ends with opReturnFactory."""

    def __init__(self, script, tree, older):
        self.script, self.tree, self.older = script, tree, older
        self.factory = tree.factory
        self.slot_size = 6 if older else 8
        args = ([UNNAMED] if self.factory else []) + list(tree.args)
        self.handler = Handler(tree.name, args=args, globals=tree.globals)
        self.handler_names = set() if self.factory else {handler.name.lower() for handler in script.handlers}
        self.arg_names = [name.lower() for name in args]
        self.script_global_names = {name.lower() for name in script.globals}
        self.global_names = self.script_global_names | {name.lower() for name in tree.globals}
        members = self.factory.instances + ["me"] if self.factory else script.properties
        self.property_names = {name.lower() for name in members} | {"ancestor"}
        self.assigned = _assigned_names(tree.body, set())
        self.labels = 0
        self.loops = []
        self.tell_depth = 0

    def fail(self, node, message):
        raise LingoSyntaxError(self.script.name, node.line, node.column, message)

    def compile(self):
        self.statements(self.tree.body)
        self.emit("opReturnFactory" if self.factory else "opReturn")
        return self.handler

    # -- helpers ------------------------------------------------------------------------------

    def emit(self, op, operand=None):
        self.handler.op(op, operand)

    def jump(self, op, label):
        """A forward jump; the older layout's compiler always gives it a 2-byte operand."""
        self.handler.op(op, label, width=2 if self.older else None)

    def new_label(self):
        self.labels += 1
        return f"L{self.labels}"

    def place(self, label):
        self.handler.append(Label(label))

    def push_int(self, value):
        if value == 0:
            self.emit("opPushZero")
        elif self.older and value not in PUSH_INT_RANGE:
            self.emit("opPushLiteral", value)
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
        if self.older and kind == "global" and name.lower() in self.script_global_names:
            self.emit("opPushVarRef", name)      # the older layout's script-level globals: a reference
            return VARIABLE_TYPES["global2"]
        if self.factory and name.lower() == "me":
            self.emit("opPushVarRef", name)      # the factory object itself
            return VARIABLE_TYPES["property"]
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
        self.call("put", node.values, want_result=False, by_reference=False)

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
        self.jump("opJumpIfFalse", otherwise)
        self.statements(node.then_body)
        if node.else_body:
            done = self.new_label()
            self.jump("opJump", done)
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
        self.jump("opJumpIfFalse", end)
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
        self.jump("opJumpIfFalse", end)
        self.loop_body(node.body, step, False, end)
        self.place(step)
        self.loop_step(name, node.down)
        self.emit("opJumpBack", top)
        self.place(end)

    def loop_step(self, name, down):
        """i + 1 (i - 1 going down); the older layout's compiler writes it 1 + i (-1 + i)."""
        if self.older:
            self.emit("opPushInt", -1 if down else 1)
            self.get_variable(name)
            self.emit("opAdd")
        else:
            self.get_variable(name)
            self.emit("opPushInt", 1)
            self.emit("opSub" if down else "opAdd")
        self.set_variable(name)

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
        self.jump("opJumpIfFalse", end)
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
        self.jump("opJump", loop.end_label)

    def next_repeat(self, node):
        loop = self.loops[-1]
        self.leave_tells(loop.tell_depth)
        if loop.next_is_back:
            self.emit("opJumpBack", loop.next_label)
        else:
            self.jump("opJump", loop.next_label)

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

    def is_undeclared_name(self, arg):
        """A bare word that is neither a variable here nor a handler of this script."""
        return isinstance(arg, Variable) and self.known_variable(arg.name) is None \
            and arg.name.lower() not in self.handler_names

    def call(self, name, args, want_result, by_reference=True):
        if self.known_variable(name) is not None and args and self.is_method_name(args[0]):
            self.call_variable(name, args, want_result)
            return
        if by_reference and self.older and args and self.is_undeclared_name(args[0]):
            self.call_by_reference(name, args, want_result)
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

    def call_by_reference(self, name, args, want_result):
        """name(word, ...) with a first word that names no variable: the older layout's compiler
        calls it as a method of what `name` names (a factory, or else the handler of that name),
        the word going as a symbol."""
        self.emit("opPushSymbol", args[0].name)
        for arg in args[1:]:
            self.expression(arg)
        self.emit("opArgList" if want_result else "opArgListNoResult", len(args))
        self.emit("opPushVarRef", name)
        self.emit("opCallVariable", VARIABLE_TYPES["global"])

    # -- expressions --------------------------------------------------------------------------

    def expression(self, node):
        self.EXPRESSIONS[type(node)](self, node)

    def constant(self, node):
        if self.older and node.negated and node.kind in ("int", "float") and node.value != -0x80000000:
            # The older layout's compiler pushes the number and negates it: -1 is 1, opNegate.
            self.constant(Constant(node, kind=node.kind, value=-node.value, text=node.text and node.text[1:]))
            self.emit("opNegate")
        elif node.kind == "int":
            self.push_int(node.value)
        elif node.kind == "float" and self.older and node.text:
            self.emit("opPushLiteral", Extended(node.text))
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
        if self.known_variable(node.name) is None and node.name.lower() in self.handler_names:
            self.call(node.name, [], want_result=True)     # a handler of this script named as a value
            return
        self.get_variable(node.name)

    def function_call(self, node):
        self.call(node.name, node.args, want_result=True)

    def binary(self, node):
        folded = self.folded_text(node) if self.older and node.op == "opConcat" else None
        if folded is not None:
            self.emit("opPushLiteral", folded)    # the older layout's compiler joins constant texts
            return
        self.expression(node.left)
        self.expression(node.right)
        self.emit(node.op)

    def folded_text(self, node):
        """The text of a constant text or of '&' between constant texts; None for anything else."""
        if isinstance(node, Constant):
            return node.value if node.kind == "string" else None
        if isinstance(node, Binary) and node.op == "opConcat":
            left, right = self.folded_text(node.left), self.folded_text(node.right)
            return left + right if left is not None and right is not None else None
        return None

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
        self.call(PREFIX_FUNCTIONS[node.word], args, want_result=True, by_reference=False)

    # -- the-properties -----------------------------------------------------------------------

    def get_the(self, group, number):
        self.push_int(number)
        self.emit("opGetThe", group)

    def set_the(self, group, number, value):
        self.expression(value)
        self.push_int(number)
        self.emit("opSetThe", group)

    def numbered_the(self, name):
        """(group, number) of a movie-wide `the` property read with opGetThe, or None."""
        return (THE_NUMBERED_OLDER if self.older else THE_NUMBERED_NEWER).get(name.lower())

    def the_movie(self, node):
        numbered = self.numbered_the(node.name)
        if numbered is not None:
            self.get_the(*numbered)
        elif node.name.lower() in (THE_BUILTINS_OLDER if self.older else THE_BUILTINS):
            self.emit("opArgList", 0)
            self.emit("opTheBuiltin", node.name)
        else:
            self.emit("opGetMovieProperty", node.name)

    def set_movie_property(self, target, value):
        numbered = self.numbered_the(target.name)
        if numbered is not None:
            self.set_the(*numbered, value)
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
        if isinstance(target, MenuTarget):
            return GROUP_MENU, self.menu_property(node, MENU_PROPERTIES, "menu")
        if isinstance(target, MenuItemTarget):
            return GROUP_MENU_ITEM, self.menu_property(node, MENU_ITEM_PROPERTIES, "menu item")
        if isinstance(target, Prefix) and target.word in MEMBER_WORDS and key in MEMBER_PROPERTIES:
            return self.member_group(target.word, key), MEMBER_PROPERTIES[key]
        return None

    def menu_property(self, node, table, what):
        if node.name.lower() not in table:
            self.fail(node, f"unknown {what} property {node.name!r}")
        return table[node.name.lower()]

    def member_group(self, word, key):
        """The group of a member property: 9, or 10 for a `field x` in the newer layout; the older
        layout's compiler has group 11 for fields and text properties, 13 for digital video ones."""
        if not self.older:
            return GROUP_FIELD if word == "field" else GROUP_MEMBER
        if word == "field" or key in TEXT_PROPERTIES:
            return GROUP_TEXT
        return GROUP_VIDEO if key in VIDEO_PROPERTIES else GROUP_MEMBER

    def push_property_operands(self, target, group):
        if group == GROUP_SPRITE:
            self.expression(target.arg)
        elif group == GROUP_SOUND:
            self.expression(target.channel)
        elif group == GROUP_MENU:
            self.expression(target.menu)
        elif group == GROUP_MENU_ITEM:
            self.expression(target.item)
            self.expression(target.menu)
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

    def the_menus(self, node):
        self.get_the(GROUP_CAST, NUMBER_OF_MENUS)

    def menu_value(self, node):
        self.fail(node, "'menu N' and 'menuItem N of menu M' are values only in 'the' properties")

    def sound_channel(self, node):
        self.fail(node, "'sound N' is a value only in 'the volume of sound N'")

    EXPRESSIONS = {
        Constant: constant, ListLiteral: list_literal, PropListLiteral: prop_list_literal, Variable: variable,
        Call: function_call, Binary: binary, Unary: unary, Chunk: chunk, Prefix: prefix, TheMovie: the_movie,
        TheOf: the_of, TheLast: the_last, TheCount: the_count, TheCastMembers: the_cast_members,
        TheCastLibs: the_cast_libs, SoundChannel: sound_channel, TheMenus: the_menus, MenuTarget: menu_value,
        MenuItemTarget: menu_value,
    }


def generate_factory(tree, factory, older):
    """The Script of an old-style factory's chunk: its methods, and as properties the unnamed object
    argument, `me` and the instance variables."""
    methods = [_HandlerCompiler(tree, method, older).compile() for method in factory.handlers]
    return Script(methods, properties=[UNNAMED, "me"] + factory.instances, shared_literals=not older,
                  factory=factory.name)


def generate(tree, older):
    """A Script (instruction lists) from a parsed script, for the older or the newer record layout.
    The older layout's compiler gives every literal use a slot of its own."""
    handlers = [_HandlerCompiler(tree, handler, older).compile() for handler in tree.handlers]
    factories = [generate_factory(tree, factory, older) for factory in tree.factories]
    return Script(handlers, properties=tree.properties, globals=tree.globals, shared_literals=not older,
                  factories=factories)


class LingoScript(Script):
    """A script compiled from Lingo source. `handlers` hold the code of the newer layout; the
    script chunk writer asks `for_layout` for the code of the layout it writes."""

    def __init__(self, source, name=""):
        self.source, self.name = source, name
        self.tree = parse(source, name)
        newer = generate(self.tree, older=False)
        super().__init__(newer.handlers, newer.properties, newer.globals, factories=newer.factories)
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
