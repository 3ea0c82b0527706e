"""Lingo source text as a syntax tree: scripts, handlers, statements and expressions.

The grammar is the Lingo of the authoring tool's 4th and 5th versions (see README.md, "Lingo
compiler", for the accepted language). Precedence, from loosest to tightest:

    and, or                          (one level, left to right)
    = <> < <= > >= contains starts
    & &&
    + -
    * / mod
    unary -, not
    literals, variables, calls, (...), [lists], the ..., chunks, field/member/sprite ...

Every node keeps the line and column where it starts, so the compiler can report errors there.
"""

from .lingo_lexer import EOF, NEWLINE, NUMBER, OP, STRING, SYMBOL, WORD, LingoSyntaxError, tokenize

CHUNK_KINDS = ("char", "word", "item", "line")                 # ranked from smallest to largest
CHUNK_PLURALS = {"chars": "char", "words": "word", "items": "item", "lines": "line"}

# Words that cannot name a variable, an argument or a command.
RESERVED = frozenset((
    "and", "or", "not", "mod", "contains", "starts", "the", "of", "to", "into", "after", "before", "then",
    "else", "end", "if", "repeat", "while", "with", "in", "exit", "next", "return", "pass", "global",
    "property", "put", "set", "tell", "delete", "on", "field", "member", "cast", "castlib", "sprite",
    "script", "window", "char", "word", "item", "line", "true", "false", "void", "empty", "quote", "space",
    "tab", "enter", "backspace", "pi",
))

# Words that are values: (kind, value) for the compiler.
CONSTANTS = {
    "true": ("int", 1), "false": ("int", 0), "void": ("void", None), "empty": ("string", ""),
    "return": ("string", "\r"), "quote": ("string", '"'), "space": ("string", " "), "tab": ("string", "\t"),
    "enter": ("string", "\x03"), "backspace": ("string", "\x08"), "pi": ("float", 3.141592653589793),
}

# `the long date`, `the abbr time` ...: the style words and the name each gives.
DATE_TIME_STYLES = {"long": "long", "short": "short", "abbr": "abbr", "abbrev": "abbr", "abbreviated": "abbr"}

# Prefix words that make a value of their argument, with the optional "of castLib N" they accept.
PREFIXES = {"member": True, "cast": True, "field": True, "script": True, "sprite": False, "castlib": False,
            "window": False}

COMPARISONS = {"=": "opEqual", "<>": "opNotEqual", "<": "opLess", "<=": "opLessEqual", ">": "opGreater",
               ">=": "opGreaterEqual", "contains": "opContains", "starts": "opStartsWith"}
CONCATENATIONS = {"&": "opConcat", "&&": "opConcatSpace"}
ADDITIONS = {"+": "opAdd", "-": "opSub"}
MULTIPLICATIONS = {"*": "opMul", "/": "opDiv", "mod": "opMod"}
LOGIC = {"and": "opAnd", "or": "opOr"}
# "sprite a intersects b", "sprite a within b": the rectangles of two sprites.
SPRITE_TESTS = {"intersects": "opSpriteIntersects", "within": "opSpriteWithin"}


class Node:
    """A syntax tree node: its fields plus the line and column where it starts."""

    def __init__(self, at, **fields):
        self.line, self.column = at.line, at.column
        self.__dict__.update(fields)

    def __repr__(self):
        fields = ", ".join(f"{k}={v!r}" for k, v in self.__dict__.items() if k not in ("line", "column"))
        return f"{type(self).__name__}({fields})"


# Expressions.
class Constant(Node):
    """kind: "int", "float", "string", "symbol" or "void"; value; `negated` for a number written with a
    minus sign (-1), `text` for a float as written."""
    negated = False
    text = None


class ListLiteral(Node): """items."""
class PropListLiteral(Node): """pairs: [(key, value)]."""
class Variable(Node): """name."""
class Call(Node): """name, args: a handler or built-in called as a function."""
class Binary(Node): """op (opcode name), left, right."""
class Unary(Node): """op ("opNot" or "opNegate"), operand."""
class Chunk(Node): """kind (char, word, item, line), first, last (or None), source."""
class Prefix(Node): """word (member, cast, field, script, sprite, castlib, window), arg, castlib (or None)."""
class TheMovie(Node): """name: a movie-wide property (the mouseH)."""
class TheOf(Node): """name, target: a property of a sprite, member, sound channel or object."""
class TheLast(Node): """kind, source: the last word of x."""
class TheCount(Node): """kind, source: the number of words in x."""
class TheCastMembers(Node): """castlib (or None): the number of castMembers."""
class TheCastLibs(Node): """the number of castLibs."""
class TheMenus(Node): """the number of menus."""
class MenuTarget(Node): """menu: the 'menu n' of 'the name of menu n'."""
class MenuItemTarget(Node): """item, menu: the 'menuItem i of menu n' of 'the enabled of menuItem i of menu n'."""
class SoundChannel(Node): """channel: the 'sound N' of 'the volume of sound N'."""


# Statements.
class Assign(Node): """target (Variable, TheMovie, TheOf), value."""
class PutMessage(Node): """values: put x, y (to the message window)."""
class PutInto(Node): """mode (into, after, before), value, target (Variable, field Prefix, Chunk)."""
class Delete(Node): """target: a Chunk of a variable or field."""
class Command(Node): """name, args: a command statement."""
class If(Node): """condition, then_body, else_body."""
class RepeatWhile(Node): """condition, body."""
class RepeatWith(Node): """variable, start, end, down, body."""
class RepeatIn(Node): """variable, items, body."""
class ExitRepeat(Node): pass
class NextRepeat(Node): pass
class Exit(Node): pass
class Return(Node): """value (or None)."""
class Pass(Node): pass
class Tell(Node): """target, body."""


class HandlerTree:
    def __init__(self, name, args, line, column, factory=None):
        self.name, self.args, self.line, self.column = name, args, line, column
        self.factory = factory   # the FactoryTree of a method
        self.globals = []
        self.body = []


class FactoryTree:
    """An old-style factory: `factory name`, then its methods; `instance` declares its variables."""

    def __init__(self, name, line, column):
        self.name, self.line, self.column = name, line, column
        self.instances = []
        self.handlers = []


class ScriptTree:
    def __init__(self, name):
        self.name = name
        self.globals = []
        self.properties = []
        self.handlers = []
        self.factories = []


def chunk_chain(node):
    """([(kind, first, last, node)] from the outermost chunk inwards, the text the chunks are taken of)."""
    levels = []
    while isinstance(node, Chunk):
        levels.append((node.kind, node.first, node.last, node))
        node = node.source
    return levels, node


def chunk_levels_merge(levels):
    """Whether nested chunks form one chunk range: each level inside a larger kind (char of word of line)."""
    ranks = [CHUNK_KINDS.index(kind) for kind, _, _, _ in levels]
    return all(a < b for a, b in zip(ranks, ranks[1:]))


class Parser:
    def __init__(self, source, name=""):
        self.name = name
        self.tokens = tokenize(source, name)
        self.index = 0
        self.loop_depth = 0
        self.handler = None
        self.line_starts = {}   # line -> column of its first token (an 'else' is matched by indentation)
        for token in self.tokens:
            if token.kind not in (NEWLINE, EOF):
                self.line_starts.setdefault(token.line, token.column)

    # -- token helpers -------------------------------------------------------------------------

    @property
    def tok(self):
        return self.tokens[self.index]

    def peek(self, offset=1):
        return self.tokens[min(self.index + offset, len(self.tokens) - 1)]

    def advance(self):
        token = self.tok
        if token.kind != EOF:
            self.index += 1
        return token

    def fail(self, message, token=None):
        token = token or self.tok
        raise LingoSyntaxError(self.name, token.line, token.column, message)

    def expected(self, what, token=None):
        token = token or self.tok
        self.fail(f"expected {what}, found {token.describe()}", token)

    def at_word(self, *words):
        return self.tok.word in words

    def at_op(self, *ops):
        return self.tok.is_op(*ops)

    def at_statement_end(self):
        return self.tok.kind in (NEWLINE, EOF) or self.at_word("else")

    def expect_word(self, word, what=None):
        if not self.at_word(word):
            self.expected(what or f"'{word}'")
        return self.advance()

    def expect_op(self, op, what=None):
        if not self.at_op(op):
            self.expected(what or f"'{op}'")
        return self.advance()

    def expect_line_end(self, after):
        if self.tok.kind not in (NEWLINE, EOF):
            self.expected(f"the end of the line after {after}")

    def skip_newlines(self):
        while self.tok.kind == NEWLINE:
            self.advance()

    def name_token(self, what):
        """A word that can name a variable, an argument or a handler."""
        token = self.tok
        if token.kind != WORD:
            self.expected(what)
        if token.word in RESERVED:
            self.fail(f"expected {what}, found the keyword {token.text!r}")
        return self.advance()

    def name_list(self, what):
        names = [self.name_token(what).value]
        while self.at_op(","):
            self.advance()
            names.append(self.name_token(what).value)
        return names

    # -- script and handlers -------------------------------------------------------------------

    def parse(self):
        script = ScriptTree(self.name)
        seen = {}
        factory = None
        while True:
            self.skip_newlines()
            token = self.tok
            if token.kind == EOF:
                return script
            if token.word == "global":
                self.advance()
                script.globals += self.name_list("a global variable name")
            elif token.word in ("property", "properties"):
                self.advance()
                script.properties += self.name_list("a property name")
            elif token.word == "factory":
                self.advance()
                name = self.name_token("the factory's name after 'factory'")
                factory = FactoryTree(name.value, name.line, name.column)
                script.factories.append(factory)
                seen = {}
            elif token.word in ("on", "method"):
                if token.word == "method" and factory is None:
                    self.fail("'method' outside a factory (begin one with 'factory name')")
                owner = factory if token.word == "method" else None
                handler = self.handler_definition(owner)
                key = (owner is not None, handler.name.lower())
                if key in seen:
                    raise LingoSyntaxError(self.name, handler.line, handler.column,
                                           f"the handler {handler.name!r} is already defined on line {seen[key]}")
                seen[key] = handler.line
                (owner.handlers if owner else script.handlers).append(handler)
                continue
            else:
                self.expected("'on', 'global' or 'property' outside a handler")
            self.expect_line_end("the declaration")

    def handler_definition(self, factory=None):
        opener = self.advance().text   # on, method
        name = self.name_token(f"a handler name after '{opener}'")
        args = []
        if self.tok.kind not in (NEWLINE, EOF):
            args = self.name_list("an argument name")
        lowered = [arg.lower() for arg in args]
        for position, arg in enumerate(lowered):
            if arg in lowered[:position]:
                self.fail(f"the argument {args[position]!r} is named twice", name)
        self.expect_line_end("the handler's arguments")
        handler = HandlerTree(name.value, args, name.line, name.column, factory)
        self.handler = handler
        handler.body = self.block(("end",))
        if self.tok.kind == EOF:
            self.fail(f"expected 'end' of the handler {name.value!r} (begun on line {name.line}), "
                      "found the end of the script")
        end = self.advance()
        if self.tok.kind == WORD:
            if self.tok.word != name.value.lower():
                if self.tok.word in ("if", "repeat", "tell"):
                    self.fail(f"'end {self.tok.text}' without a matching '{self.tok.text}'", end)
                self.expected(f"the end of the line or 'end {name.value}'")
            self.advance()
        self.expect_line_end("'end'")
        self.handler = None
        return handler

    def block(self, terminators):
        """Statements up to a line that starts with one of the terminator words (or the script's end)."""
        statements = []
        while True:
            self.skip_newlines()
            if self.tok.kind == EOF or self.tok.word in terminators:
                return statements
            statement = self.statement()
            if statement is not None:
                statements.append(statement)
            if self.tok.kind not in (NEWLINE, EOF):
                self.expected("the end of the line after the statement")

    def expect_end(self, word, opener):
        if not self.at_word("end"):
            self.expected(f"'end {word}' (for the '{word}' on line {opener.line})")
        end = self.advance()
        if not self.at_word(word):
            # A bare 'end' is reported itself; 'end repeat' by its second word.
            self.expected(f"'end {word}' (for the '{word}' on line {opener.line})",
                          end if self.tok.kind in (NEWLINE, EOF) else None)
        self.advance()

    # -- statements ----------------------------------------------------------------------------

    def statement(self):
        token = self.tok
        if token.kind != WORD:
            self.expected("a statement")
        word = token.word
        following = self.peek()
        if following.is_op("=") and word not in RESERVED:
            self.advance()
            self.advance()
            return Assign(token, target=Variable(token, name=token.value), value=self.expression())
        method = self.STATEMENTS.get(word)
        if word == "instance" and self.handler.factory is None:
            method = None   # a command of that name outside a factory's method
        if method is not None and not (word in ("go", "sound") and following.is_op("(", "=")):
            return method(self)
        if word == "else":
            self.fail("'else' without a matching 'if'")
        if word == "end":
            text = f"end {following.text}" if following.kind == WORD else "end"
            self.fail(f"'{text}' without a matching block")
        if word == "on":
            self.fail(f"expected 'end' of the handler {self.handler.name!r} before the next 'on'")
        if word in ("property", "properties"):
            self.fail("properties are declared outside handlers")
        if word in RESERVED:
            self.expected("a statement")
        return self.command()

    def command(self):
        name = self.advance()
        return Command(name, name=name.value, args=self.command_args())

    def command_args(self):
        if self.at_statement_end():
            return []
        if self.at_op("("):
            start = self.index
            args = self.paren_args()
            if self.at_statement_end():
                return args
            self.index = start
        return self.expression_list()

    def expression_list(self):
        values = [self.expression()]
        while self.at_op(","):
            self.advance()
            values.append(self.expression())
        return values

    def paren_args(self):
        self.expect_op("(")
        if self.at_op(")"):
            self.advance()
            return []
        values = self.expression_list()
        self.expect_op(")", "',' or ')' in the argument list")
        return values

    def global_statement(self):
        self.advance()
        self.handler.globals += self.name_list("a global variable name")
        return None

    def instance_statement(self):
        self.advance()
        self.handler.factory.instances += self.name_list("an instance variable name")
        return None

    def put_statement(self):
        token = self.advance()
        value = self.expression()
        if not self.at_word("into", "after", "before"):
            values = [value]
            while self.at_op(","):
                self.advance()
                values.append(self.expression())
            return PutMessage(token, values=values)
        mode = self.advance().word
        target_token = self.tok
        target = self.unary()
        self.check_writable_text(target, target_token, f"put ... {mode}")
        return PutInto(token, mode=mode, value=value, target=target)

    def check_writable_text(self, target, token, what):
        """A target of put into/after/before or delete: a variable, a field or a chunk of one."""
        levels, base = chunk_chain(target)
        if what == "delete" and not levels:
            self.fail("expected a chunk (char, word, item or line ... of a variable or field) after 'delete'",
                      token)
        is_field = isinstance(base, Prefix) and base.word in ("field", "member", "cast")
        if not isinstance(base, Variable) and not is_field:
            self.fail(f"cannot {what} this; expected a variable, a field or a chunk of one", token)
        if levels and not chunk_levels_merge(levels):
            self.fail(f"cannot {what} nested chunks of the same or a larger kind "
                      "(write e.g. char 1 of word 2 of line 3 of x)", token)

    def set_statement(self):
        token = self.advance()
        if self.at_word("the"):
            target = self.the_expression()
            self.check_settable(target, token)
        else:
            name = self.name_token("a variable or a 'the' property after 'set'")
            target = Variable(name, name=name.value)
        if not (self.at_word("to") or self.at_op("=")):
            self.expected("'to' or '='")
        self.advance()
        return Assign(token, target=target, value=self.expression())

    def the_statement(self):
        token = self.tok
        target = self.the_expression()
        self.check_settable(target, token)
        self.expect_op("=", "'=' (a 'the' property starts a statement only as an assignment)")
        return Assign(token, target=target, value=self.expression())

    def check_settable(self, target, token):
        if not isinstance(target, (TheMovie, TheOf)):
            self.fail("this 'the' expression cannot be set", token)

    def delete_statement(self):
        token = self.advance()
        target_token = self.tok
        target = self.unary()
        self.check_writable_text(target, target_token, "delete")
        return Delete(token, target=target)

    def exit_statement(self):
        token = self.advance()
        if self.at_word("repeat"):
            if not self.loop_depth:
                self.fail("'exit repeat' outside a repeat loop", token)
            self.advance()
            return ExitRepeat(token)
        return Exit(token)

    def next_statement(self):
        token = self.advance()
        self.expect_word("repeat", "'repeat' after 'next'")
        if not self.loop_depth:
            self.fail("'next repeat' outside a repeat loop", token)
        return NextRepeat(token)

    def return_statement(self):
        token = self.advance()
        return Return(token, value=None if self.at_statement_end() else self.expression())

    def pass_statement(self):
        return Pass(self.advance())

    def go_statement(self):
        token = self.advance()
        if self.at_word("to"):
            self.advance()
        if self.at_word("movie"):
            self.advance()
            return Command(token, name="go", args=[Constant(token, kind="int", value=1), self.expression()])
        if self.at_word("frame"):
            self.advance()
        if self.at_word("loop", "next", "previous") and self.peek().kind in (NEWLINE, EOF):
            where = self.advance()
            return Command(token, name="go", args=[Constant(where, kind="symbol", value=where.word)])
        frame = self.expression()
        args = [frame]
        if self.at_word("of"):
            self.advance()
            self.expect_word("movie", "'movie' after 'of'")
            args.append(self.expression())
        return Command(token, name="go", args=args)

    def sound_statement(self):
        token = self.advance()
        if self.tok.kind == WORD and self.tok.word not in RESERVED:
            action = self.advance()
            args = [Constant(action, kind="symbol", value=action.value)]
            if not self.at_statement_end():
                if self.at_op(","):
                    self.advance()
                args += self.expression_list()
            return Command(token, name="sound", args=args)
        return Command(token, name="sound", args=self.command_args())

    def tell_statement(self):
        token = self.advance()
        target = self.expression()
        if self.at_word("to"):
            self.advance()
            statement = self.statement()
            return Tell(token, target=target, body=[statement] if statement else [])
        self.expect_line_end("'tell' and its window (or write 'tell ... to statement')")
        body = self.block(("end",))
        self.expect_end("tell", token)
        return Tell(token, target=target, body=body)

    def repeat_statement(self):
        token = self.advance()
        if self.at_word("while"):
            self.advance()
            condition = self.expression()
            body = self.loop_body("the condition")
            self.expect_end("repeat", token)
            return RepeatWhile(token, condition=condition, body=body)
        if not self.at_word("with"):
            self.expected("'while' or 'with' after 'repeat'")
        self.advance()
        name = self.name_token("the loop variable after 'repeat with'")
        variable = Variable(name, name=name.value)
        if self.at_word("in"):
            self.advance()
            items = self.expression()
            body = self.loop_body("the list")
            self.expect_end("repeat", token)
            return RepeatIn(token, variable=variable, items=items, body=body)
        self.expect_op("=", "'=' or 'in' after the loop variable")
        start = self.expression()
        down = False
        if self.at_word("down"):
            self.advance()
            down = True
        self.expect_word("to", "'to' or 'down to' after the start value")
        end = self.expression()
        body = self.loop_body("the end value")
        self.expect_end("repeat", token)
        return RepeatWith(token, variable=variable, start=start, end=end, down=down, body=body)

    def loop_body(self, after):
        self.expect_line_end(after)
        self.loop_depth += 1
        try:
            return self.block(("end",))
        finally:
            self.loop_depth -= 1

    def if_statement(self, chained=False):
        token = self.advance()
        anchor = self.line_starts.get(token.line, token.column)
        condition = self.expression()
        self.expect_word("then", "'then' after the condition")
        if self.tok.kind == NEWLINE:
            then_body = self.block(("else", "end"))
            return self.finish_block_if(token, condition, then_body)
        then_body = self.inline_body()
        if self.at_word("else"):
            self.advance()
            return If(token, condition=condition, then_body=then_body, else_body=self.else_part(token))
        if chained:
            # "else if c then statement" inside a multi-line if: the chain goes on below.
            self.skip_newlines()
            return self.finish_block_if(token, condition, then_body)
        # A one-line if: an "else" on a following line, indented at least as far, continues it.
        resume = self.index
        self.skip_newlines()
        if self.at_word("else") and self.tok.column >= anchor:
            self.advance()
            return If(token, condition=condition, then_body=then_body, else_body=self.else_part(token))
        self.index = resume
        return If(token, condition=condition, then_body=then_body, else_body=[])

    def inline_body(self):
        statement = self.statement()
        return [statement] if statement is not None else []

    def else_part(self, opener):
        """After 'else': an if of the chain, a one-line statement, or a block closed by 'end if'."""
        if self.at_word("if"):
            return [self.if_statement()]
        if self.tok.kind == NEWLINE:
            body = self.block(("end",))
            self.expect_end("if", opener)
            return body
        return self.inline_body()

    def finish_block_if(self, token, condition, then_body):
        else_body = []
        if self.at_word("else"):
            self.advance()
            if self.at_word("if"):
                else_body = [self.if_statement(chained=True)]
                return If(token, condition=condition, then_body=then_body, else_body=else_body)
            if self.tok.kind == NEWLINE:
                else_body = self.block(("end",))
            else:
                else_body = self.inline_body()
                self.skip_newlines()
        self.expect_end("if", token)
        return If(token, condition=condition, then_body=then_body, else_body=else_body)

    STATEMENTS = {
        "put": put_statement, "set": set_statement, "if": if_statement, "repeat": repeat_statement,
        "exit": exit_statement, "next": next_statement, "return": return_statement, "pass": pass_statement,
        "tell": tell_statement, "delete": delete_statement, "global": global_statement, "go": go_statement,
        "sound": sound_statement, "the": the_statement, "instance": instance_statement,
    }

    # -- expressions ---------------------------------------------------------------------------

    def expression(self):
        return self.binary_level(0)

    LEVELS = (LOGIC, COMPARISONS, CONCATENATIONS, ADDITIONS, MULTIPLICATIONS)

    def operator_at(self, table):
        token = self.tok
        key = token.value if token.kind == OP else token.word
        return table.get(key) if key is not None else None

    def binary_level(self, level):
        if level == len(self.LEVELS):
            return self.unary()
        table = self.LEVELS[level]
        left = self.binary_level(level + 1)
        while True:
            op = self.operator_at(table)
            if op is None:
                return left
            token = self.advance()
            right = self.binary_level(level + 1)
            left = Binary(token, op=op, left=left, right=right)

    def unary(self):
        token = self.tok
        if token.is_op("-"):
            self.advance()
            if self.tok.kind == NUMBER:
                number = self.advance()
                if isinstance(number.value, int) and number.value > 0x80000000:
                    self.fail(f"the integer -{number.text} does not fit in 32 bits", number)
                kind = "int" if isinstance(number.value, int) else "float"
                constant = Constant(token, kind=kind, value=-number.value)
                constant.negated = True
                if kind == "float":
                    constant.text = "-" + number.text
                return constant
            return Unary(token, op="opNegate", operand=self.unary())
        if token.word == "not":
            self.advance()
            return Unary(token, op="opNot", operand=self.unary())
        return self.primary()

    def primary(self):
        token = self.tok
        if token.kind == NUMBER:
            self.advance()
            if isinstance(token.value, int):
                if token.value > 0x7FFFFFFF:
                    self.fail(f"the integer {token.text} does not fit in 32 bits", token)
                return Constant(token, kind="int", value=token.value)
            constant = Constant(token, kind="float", value=token.value)
            constant.text = token.text
            return constant
        if token.kind == STRING:
            self.advance()
            return Constant(token, kind="string", value=token.value)
        if token.kind == SYMBOL:
            self.advance()
            return Constant(token, kind="symbol", value=token.value)
        if token.is_op("("):
            self.advance()
            value = self.expression()
            self.expect_op(")", "')'")
            return value
        if token.is_op("["):
            return self.list_literal()
        if token.kind != WORD:
            self.expected("an expression")
        word = token.word
        if word in CONSTANTS:
            self.advance()
            kind, value = CONSTANTS[word]
            return Constant(token, kind=kind, value=value)
        if word == "the":
            return self.the_expression()
        if word in CHUNK_KINDS:
            return self.chunk_expression()
        if word in PREFIXES:
            return self.prefix_expression()
        if word in RESERVED:
            self.fail(f"expected an expression, found the keyword {token.text!r}")
        self.advance()
        if self.at_op("("):
            return Call(token, name=token.value, args=self.paren_args())
        return Variable(token, name=token.value)

    def list_literal(self):
        token = self.advance()
        if self.at_op("]"):
            self.advance()
            return ListLiteral(token, items=[])
        if self.at_op(":"):
            self.advance()
            self.expect_op("]", "']' after '[:'")
            return PropListLiteral(token, pairs=[])
        first = self.expression()
        if self.at_op(":"):
            self.advance()
            pairs = [(first, self.expression())]
            while self.at_op(","):
                self.advance()
                key = self.expression()
                self.expect_op(":", "':' after the property name (every item of a property list has one)")
                pairs.append((key, self.expression()))
            self.expect_op("]", "',' or ']' in the property list")
            return PropListLiteral(token, pairs=pairs)
        items = [first]
        while self.at_op(","):
            self.advance()
            items.append(self.expression())
            if self.at_op(":"):
                self.fail("a list is either linear or a property list; this item has a ':'")
        self.expect_op("]", "',' or ']' in the list")
        return ListLiteral(token, items=items)

    def chunk_expression(self):
        token = self.advance()
        first = self.expression()
        last = None
        if self.at_word("to"):
            self.advance()
            last = self.expression()
        self.expect_word("of", f"'of' or 'to' after the {token.word} number")
        return Chunk(token, kind=token.word, first=first, last=last, source=self.unary())

    def prefix_argument(self):
        if self.at_op("("):
            args = self.paren_args()
            if not 1 <= len(args) <= 2:
                self.fail("expected one value (and a cast library) in the parentheses")
            return args[0], (args[1] if len(args) == 2 else None)
        return self.unary(), None

    def prefix_expression(self):
        token = self.advance()
        word = token.word
        if self.at_statement_end() or self.at_op(")", ",", "]"):
            self.expected(f"a value after '{token.text}'")
        arg, castlib = self.prefix_argument()
        if castlib is not None and not PREFIXES[word]:
            self.fail(f"'{token.text}' takes one value", token)
        if word == "sprite" and self.tok.word in SPRITE_TESTS:
            test = self.advance()
            other = self.unary()
            return Binary(test, op=SPRITE_TESTS[test.word], left=arg, right=other)
        if PREFIXES[word] and castlib is None and self.at_word("of") and self.peek().word == "castlib":
            self.advance()
            self.advance()
            castlib, extra = self.prefix_argument()
            if extra is not None:
                self.fail("'castLib' takes one value")
        return Prefix(token, word=word, arg=arg, castlib=castlib)

    def the_expression(self):
        token = self.advance()   # the
        if self.tok.kind != WORD:
            self.expected("a property name after 'the'")
        name = self.advance()
        word = name.word
        if word in DATE_TIME_STYLES and self.tok.word in ("date", "time"):
            form = self.advance()
            return TheMovie(token, name=f"{DATE_TIME_STYLES[word]} {form.word}")
        if word == "last":
            if self.tok.word not in CHUNK_KINDS:
                self.expected("char, word, item or line after 'the last'")
            kind = self.advance().word
            if not self.at_word("of", "in"):
                self.expected(f"'of' after 'the last {kind}'")
            self.advance()
            return TheLast(token, kind=kind, source=self.unary())
        if word == "number" and self.at_word("of"):
            counted = self.peek().word
            if counted in CHUNK_PLURALS:
                self.advance()
                self.advance()
                if not self.at_word("in", "of"):
                    self.expected(f"'in' after 'the number of {counted}'")
                self.advance()
                return TheCount(token, kind=CHUNK_PLURALS[counted], source=self.unary())
            if counted in ("castmembers", "members"):
                self.advance()
                self.advance()
                castlib = None
                if self.at_word("of") and self.peek().word == "castlib":
                    self.advance()
                    self.advance()
                    castlib, extra = self.prefix_argument()
                    if extra is not None:
                        self.fail("'castLib' takes one value")
                return TheCastMembers(token, castlib=castlib)
            if counted == "castlibs":
                self.advance()
                self.advance()
                return TheCastLibs(token)
            if counted == "menus":
                self.advance()
                self.advance()
                return TheMenus(token)
            if counted == "menuitems":
                self.advance()
                self.advance()
                self.expect_word("of", "'of menu' after 'the number of menuItems'")
                return TheOf(token, name="number of menuItems", target=self.menu_target())
        if self.at_word("of"):
            self.advance()
            if self.at_word("sound"):
                sound = self.advance()
                channel, extra = self.prefix_argument()
                if extra is not None:
                    self.fail("'sound' takes one channel number", sound)
                return TheOf(token, name=name.value, target=SoundChannel(sound, channel=channel))
            if self.at_word("menu", "menuitem"):
                return TheOf(token, name=name.value, target=self.menu_target())
            return TheOf(token, name=name.value, target=self.unary())
        return TheMovie(token, name=name.value)

    def menu_target(self):
        """'menu n' or 'menuItem i of menu n' after a 'the' property's 'of'."""
        token = self.tok
        if self.at_word("menuitem"):
            self.advance()
            item = self.unary()
            self.expect_word("of", "'of menu' after the menu item")
            return MenuItemTarget(token, item=item, menu=self.menu_target_menu())
        return MenuTarget(token, menu=self.menu_target_menu())

    def menu_target_menu(self):
        self.expect_word("menu", "'menu'")
        return self.unary()


def parse(source, name=""):
    """The ScriptTree of a Lingo text; raises LingoSyntaxError with the line and column of a fault."""
    return Parser(source, name).parse()
