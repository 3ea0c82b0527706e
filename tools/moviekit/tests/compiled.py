"""Helpers for the compiler tests: listings of written bytecode and movies to run in the test VM."""

from moviekit import Movie, NameTable, compile_lingo
from moviekit.lingo import OPCODE_NAMES, OPCODES, build_script_chunk, decode_instructions

from . import reader
from .lingo_vm import VM, LoadedScript, load_movie


def written_handlers(source, older=False):
    """{handler name: (code bytes, args, locals)} and the literals, as written in a script chunk."""
    script = compile_lingo(source, "test")
    names = NameTable()
    payload = build_script_chunk(script, names, older)
    text_names = [name.decode("cp1252") for name in names.names]
    chunk = reader.ScriptChunk(payload, text_names, older)
    literals = [LoadedScript.literal(value) for value in chunk.literals]
    return chunk, text_names, literals


def listing(source, handler=0, older=False):
    """The instructions of one handler as written, one string each: "opPushInt 5",
    "opCallExternal go", "opPushLiteral 'end'", "opGetLocal x", "opJumpIfFalse +7"."""
    if "\n" not in source.strip() and not source.lstrip().lower().startswith("on "):
        source = f"on h\n{source}\nend"
    chunk, names, literals = written_handlers(source, older)
    entry = chunk.handlers[handler]
    size = 6 if older else 8
    lines = []
    for _, opcode, operand, length in decode_instructions(entry["code"]):
        name = OPCODE_NAMES[opcode]
        kind = OPCODES[name][1]
        if kind is None:
            lines.append(name)
            continue
        if kind == "int":
            operand = int.from_bytes(operand.to_bytes(length - 1, "big", signed=operand < 0), "big", signed=True)
        shown = {
            "name": lambda: names[operand],
            "literal": lambda: repr(literals[operand // size]),
            "arg": lambda: entry["args"][operand // size],
            "local": lambda: entry["locals"][operand // size],
            "jump": lambda: f"+{operand}",
            "jumpback": lambda: f"-{operand}",
            "handler": lambda: chunk.handlers[operand]["name"],
        }.get(kind, lambda: str(operand))()
        lines.append(f"{name} {shown}")
    return lines


def body_listing(statements, older=False, declarations=""):
    """The listing of `on h me, a, b` holding the statements, without its final opReturn."""
    lines = listing(f"{declarations}\non h me, a, b\n{statements}\nend", older=older)
    assert lines[-1] == "opReturn"
    return lines[:-1]


class Run:
    """A movie with a movie script and parent scripts, written and loaded into the test VM."""

    def __init__(self, movie_script, parents=None, older=False):
        movie = Movie(layout="older" if older else "newer")
        movie.cast.script(lingo=movie_script, name="main")
        parent_names = list(parents or {})
        for name in parent_names:
            movie.cast.script(lingo=parents[name], kind="parent", name=name)
        self.data = movie.to_bytes()
        scripts, is_older = load_movie(self.data)
        assert is_older == older
        self.vm = VM(scripts[:1], older, {name: scripts[1 + k] for k, name in enumerate(parent_names)})

    def __call__(self, name, *args):
        return self.vm.call(name, *args)


def evaluate(expression, older=False, declarations="", **locals_):
    """The value of one expression, computed by running compiled code."""
    setup = "".join(f"  {name} = {value}\n" for name, value in locals_.items())
    run = Run(f"{declarations}\non f\n{setup}  return {expression}\nend", older=older)
    return run("f")
