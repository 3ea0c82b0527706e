"""Lingo source text as tokens: words, numbers, strings, symbols, operators and line ends.

Lingo is line-oriented, so every line end is a token (NEWLINE) except where a continuation
character joins two lines. The continuation character is accepted in three forms:

- "¬" (U+00AC, the form the authoring tool shows; byte 0xAC in Windows-1252),
- "Â" (U+00C2: the tool's Mac byte 0xC2 read as Windows-1252 text),
- "\\" (a plain-ASCII stand-in).

It must be the last thing on its line apart from spaces and a comment. Comments run from "--"
to the line end. Line ends are LF, CR LF or CR (the tool writes CR).
"""

from .binio import encode_text
from .charset import literal_text
from .errors import MovieKitError

CONTINUATIONS = ("\u00ac", "\u00c2", "\\")

# Token kinds.
WORD, NUMBER, STRING, SYMBOL, OP, NEWLINE, EOF = "word", "number", "string", "symbol", "op", "newline", "end of text"

_OPERATORS = ("&&", "<>", "<=", ">=", "+", "-", "*", "/", "&", "=", "<", ">", "(", ")", "[", "]", ",", ":")


class LingoSyntaxError(MovieKitError):
    """A Lingo source error: the script's name, the line and column (from 1) and what was expected."""

    def __init__(self, script, line, column, message):
        self.script, self.line, self.column, self.detail = script, line, column, message
        where = f"Lingo script {script!r}" if script else "Lingo script"
        super().__init__(f"{where}, line {line}, column {column}: {message}")


class Token:
    """One token: its kind, its value (text, number), and where it starts."""

    __slots__ = ("kind", "value", "line", "column", "text")

    def __init__(self, kind, value, line, column, text):
        self.kind, self.value, self.line, self.column, self.text = kind, value, line, column, text

    @property
    def word(self):
        """The lower-cased text of a word token, or None (keywords compare without regard to case)."""
        return self.value.lower() if self.kind == WORD else None

    def is_op(self, *ops):
        return self.kind == OP and self.value in ops

    def describe(self):
        if self.kind == NEWLINE:
            return "the end of the line"
        if self.kind == EOF:
            return "the end of the script"
        return repr(self.text)

    def __repr__(self):
        return f"Token({self.kind}, {self.value!r}, {self.line}:{self.column})"


def _is_word_start(char):
    return char == "_" or char.isalpha()


def _is_word_char(char):
    return char == "_" or char.isalnum()


class Lexer:
    def __init__(self, source, script_name=""):
        if isinstance(source, (bytes, bytearray)):
            source = bytes(source).decode("cp1252")
        if not isinstance(source, str):
            raise MovieKitError(f"Lingo source must be text, not {source!r}")
        self.text = source
        self.script = script_name
        self.position = 0
        self.line = 1
        self.line_start = 0
        self.tokens = []

    def fail(self, message, line=None, column=None):
        raise LingoSyntaxError(self.script, line or self.line, column or self.column(), message)

    def column(self, position=None):
        return (self.position if position is None else position) - self.line_start + 1

    def peek(self, offset=0):
        index = self.position + offset
        return self.text[index] if index < len(self.text) else ""

    def add(self, kind, value, start, text):
        self.tokens.append(Token(kind, value, self.line, self.column(start), text))

    def new_line(self):
        """Consumes one line end (LF, CR LF or CR) at the current position."""
        if self.peek() == "\r" and self.peek(1) == "\n":
            self.position += 2
        else:
            self.position += 1
        self.line += 1
        self.line_start = self.position

    def skip_comment(self):
        while self.peek() not in ("", "\r", "\n"):
            self.position += 1

    def continuation_ends_line(self):
        """Whether only spaces and a comment follow the character at the current position."""
        index = self.position + 1
        while index < len(self.text) and self.text[index] in " \t":
            index += 1
        rest = self.text[index:index + 2]
        return rest == "" or rest[0] in "\r\n" or rest == "--"

    def tokens_of(self):
        while self.position < len(self.text):
            char = self.peek()
            start = self.position
            if char in " \t\f\v\x00":
                self.position += 1
            elif char in "\r\n":
                self.add(NEWLINE, None, start, "")
                self.new_line()
            elif char == "-" and self.peek(1) == "-":
                self.skip_comment()
            elif char in CONTINUATIONS and self.continuation_ends_line():
                self.position += 1
                while self.peek() in (" ", "\t"):
                    self.position += 1
                if self.peek() == "-":
                    self.skip_comment()
                if self.peek():
                    self.new_line()
            elif char == '"':
                self.string()
            elif char == "#":
                self.symbol()
            elif char.isdigit() or (char == "." and self.peek(1).isdigit()):
                self.number()
            elif _is_word_start(char):
                self.word()
            else:
                for op in _OPERATORS:
                    if self.text.startswith(op, self.position):
                        self.position += len(op)
                        self.add(OP, op, start, op)
                        break
                else:
                    if char == ".":
                        self.fail("dot syntax (x.y) is not accepted; write 'the y of x'")
                    if char in CONTINUATIONS:
                        self.fail(f"expected the end of the line after the continuation character {char!r}")
                    self.fail(f"unexpected character {char!r}")
        self.add(NEWLINE, None, self.position, "")
        self.add(EOF, None, self.position, "")
        return self.tokens

    def string(self):
        start = self.position
        end = self.position + 1
        while end < len(self.text) and self.text[end] not in ('"', "\r", "\n"):
            end += 1
        if end >= len(self.text) or self.text[end] != '"':
            self.fail('expected a closing quote (") before the end of the line')
        value = self.text[start + 1:end]
        try:
            literal_text(value)
        except MovieKitError as error:
            self.fail(str(error))
        self.position = end + 1
        self.add(STRING, value, start, self.text[start:end + 1])

    def symbol(self):
        start = self.position
        self.position += 1
        if not _is_word_start(self.peek()):
            self.fail("expected a name after '#'", column=self.column(start))
        name_start = self.position
        while _is_word_char(self.peek()):
            self.position += 1
        name = self.text[name_start:self.position]
        self.check_name(name, start)
        self.add(SYMBOL, name, start, self.text[start:self.position])

    def number(self):
        start = self.position
        while self.peek().isdigit():
            self.position += 1
        is_float = False
        if self.peek() == ".":
            is_float = True
            self.position += 1
            while self.peek().isdigit():
                self.position += 1
        if self.peek() in ("e", "E") and (self.peek(1).isdigit() or
                                          (self.peek(1) in "+-" and self.peek(2).isdigit())):
            is_float = True
            self.position += 2
            while self.peek().isdigit():
                self.position += 1
        if _is_word_char(self.peek()):
            self.fail(f"unexpected {self.peek()!r} after the number")
        text = self.text[start:self.position]
        if is_float:
            value = float(text)
        else:
            value = int(text)
            if value > 0x7FFFFFFF + 1:   # 2147483648 is allowed for the negative form
                self.fail(f"the integer {text} does not fit in 32 bits", column=self.column(start))
        self.add(NUMBER, value, start, text)

    def word(self):
        start = self.position
        while _is_word_char(self.peek()):
            self.position += 1
        name = self.text[start:self.position]
        self.check_name(name, start)
        self.add(WORD, name, start, name)

    def check_name(self, name, start):
        try:
            data = encode_text(name, "name")
        except MovieKitError as error:
            self.fail(str(error), column=self.column(start))
        if len(data) > 255:
            self.fail(f"the name {name[:20]!r}... is longer than 255 characters", column=self.column(start))


def tokenize(source, script_name=""):
    """The tokens of a Lingo text; the list ends with NEWLINE and EOF."""
    return Lexer(source, script_name).tokens_of()
