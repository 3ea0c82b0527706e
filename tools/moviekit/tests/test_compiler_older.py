"""What the compiler writes for the older layout where it follows the authoring tool's older compiler
(measured on its scripts, see test_real_scripts.py), next to what it writes for the newer layout."""

import unittest

from moviekit import LingoSyntaxError, Movie, MovieKitError, NameTable, compile_lingo
from moviekit.lingo import build_script_chunk, decode_instructions

from . import reader
from .compiled import Run, body_listing, listing, written_handlers
from .test_real_scripts import read_chunk

DECLARATIONS = "global g\nproperty p"
SAME = object()   # the newer layout writes the same


class OlderListingTests(unittest.TestCase):
    def check(self, cases):
        for statements, older, newer in cases:
            for is_older, expected in ((True, older), (False, older if newer is SAME else newer)):
                with self.subTest(statements=statements, older=is_older):
                    self.assertEqual(body_listing(statements, is_older, DECLARATIONS), expected)

    def test_numbers(self):
        self.check((
            ("put -1", ["opPushInt 1", "opNegate", "opArgListNoResult 1", "opCallExternal put"],
             ["opPushInt -1", "opArgListNoResult 1", "opCallExternal put"]),
            ("put -2.5", ["opPushLiteral 2.5", "opNegate", "opArgListNoResult 1", "opCallExternal put"],
             ["opPushLiteral -2.5", "opArgListNoResult 1", "opCallExternal put"]),
            ("put 70000, 32767, -32767",
             ["opPushLiteral 70000", "opPushInt 32767", "opPushInt 32767", "opNegate", "opArgListNoResult 3",
              "opCallExternal put"],
             ["opPushInt 70000", "opPushInt 32767", "opPushInt -32767", "opArgListNoResult 3",
              "opCallExternal put"]),
            ("put -2147483648", ["opPushLiteral -2147483648", "opArgListNoResult 1", "opCallExternal put"],
             ["opPushInt -2147483648", "opArgListNoResult 1", "opCallExternal put"]),
            ("put 1 - 1", ["opPushInt 1", "opPushInt 1", "opSub", "opArgListNoResult 1", "opCallExternal put"], SAME),
        ))

    def test_constant_texts_joined_by_ampersand_are_one_literal(self):
        self.check((
            ('put "a" & QUOTE & "b" & RETURN',
             ["opPushLiteral 'a\"b\\r'", "opArgListNoResult 1", "opCallExternal put"],
             ["opPushLiteral 'a'", "opPushLiteral '\"'", "opConcat", "opPushLiteral 'b'", "opConcat",
              "opPushLiteral '\\r'", "opConcat", "opArgListNoResult 1", "opCallExternal put"]),
            ('put "a" & a & "b"',
             ["opPushLiteral 'a'", "opGetParam a", "opConcat", "opPushLiteral 'b'", "opConcat",
              "opArgListNoResult 1", "opCallExternal put"], SAME),
            ('put "a" && "b", "a" & 1',
             ["opPushLiteral 'a'", "opPushLiteral 'b'", "opConcatSpace", "opPushLiteral 'a'", "opPushInt 1",
              "opConcat", "opArgListNoResult 2", "opCallExternal put"], SAME),
        ))

    def test_loops_and_jumps(self):
        # Forward jumps have 2-byte operands in the older layout: the distances grow by one each.
        self.check((
            ("repeat with i = 1 to 3\nend repeat",
             ["opPushInt 1", "opSetLocal i", "opGetLocal i", "opPushInt 3", "opLessEqual", "opJumpIfFalse +12",
              "opPushInt 1", "opGetLocal i", "opAdd", "opSetLocal i", "opJumpBack -15"],
             ["opPushInt 1", "opSetLocal i", "opGetLocal i", "opPushInt 3", "opLessEqual", "opJumpIfFalse +11",
              "opGetLocal i", "opPushInt 1", "opAdd", "opSetLocal i", "opJumpBack -14"]),
            ("repeat with i = 3 down to 1\nend repeat",
             ["opPushInt 3", "opSetLocal i", "opGetLocal i", "opPushInt 1", "opGreaterEqual", "opJumpIfFalse +12",
              "opPushInt -1", "opGetLocal i", "opAdd", "opSetLocal i", "opJumpBack -15"],
             ["opPushInt 3", "opSetLocal i", "opGetLocal i", "opPushInt 1", "opGreaterEqual", "opJumpIfFalse +11",
              "opGetLocal i", "opPushInt 1", "opSub", "opSetLocal i", "opJumpBack -14"]),
            ("if a then put 1 else put 2",
             ["opGetParam a", "opJumpIfFalse +12", "opPushInt 1", "opArgListNoResult 1", "opCallExternal put",
              "opJump +9", "opPushInt 2", "opArgListNoResult 1", "opCallExternal put"],
             ["opGetParam a", "opJumpIfFalse +10", "opPushInt 1", "opArgListNoResult 1", "opCallExternal put",
              "opJump +8", "opPushInt 2", "opArgListNoResult 1", "opCallExternal put"]),
            ("repeat while a\n  exit repeat\nend repeat",
             ["opGetParam a", "opJumpIfFalse +8", "opJump +5", "opJumpBack -8"],
             ["opGetParam a", "opJumpIfFalse +6", "opJump +4", "opJumpBack -6"]),
        ))

    def test_forward_jump_operands_are_two_bytes_even_when_short(self):
        for older, width in ((True, 2), (False, 1)):
            chunk, _, _ = written_handlers("on h a\n  if a then put 1\nend", older)
            jumps = [length - 1 for _, opcode, _, length in decode_instructions(chunk.handlers[0]["code"])
                     if opcode == 0x55]
            self.assertEqual(jumps, [width])

    def test_script_globals_as_put_and_delete_targets_are_references(self):
        self.check((
            ('put "x" after g', ["opPushLiteral 'x'", "opPushVarRef g", "opPut 34"],
             ["opPushLiteral 'x'", "opPushSymbol g", "opPut 33"]),
            ("delete word 1 of g", ["opPushZero", "opPushZero", "opPushInt 1"] + ["opPushZero"] * 5
             + ["opPushVarRef g", "opDeleteChunk 2"],
             ["opPushZero", "opPushZero", "opPushInt 1"] + ["opPushZero"] * 5 + ["opPushSymbol g", "opDeleteChunk 1"]),
            # A global declared in the handler stays a symbol with variable type 1.
            ('global h\nput "x" after h', ["opPushLiteral 'x'", "opPushSymbol h", "opPut 33"], SAME),
        ))

    def test_a_call_whose_first_argument_names_no_variable_goes_by_reference(self):
        self.check((
            ("x = findPos(myList, 1)",
             ["opPushSymbol myList", "opPushInt 1", "opArgList 2", "opPushVarRef findPos", "opCallVariable 1",
              "opSetLocal x"],
             ["opGetLocal myList", "opPushInt 1", "opArgList 2", "opCallExternal findPos", "opSetLocal x"]),
            ("gStack mReset, 2",
             ["opPushSymbol mReset", "opPushInt 2", "opArgListNoResult 2", "opPushVarRef gStack",
              "opCallVariable 1"],
             ["opGetLocal mReset", "opPushInt 2", "opArgListNoResult 2", "opCallExternal gStack"]),
            # Not for a variable, a value or the put statement.
            ("x = 1\nput f(x), f(#s), f(a)",
             ["opPushInt 1", "opSetLocal x", "opGetLocal x", "opArgList 1", "opCallExternal f", "opPushSymbol s",
              "opArgList 1", "opCallExternal f", "opGetParam a", "opArgList 1", "opCallExternal f",
              "opArgListNoResult 3", "opCallExternal put"], SAME),
            ("put y", ["opGetLocal y", "opArgListNoResult 1", "opCallExternal put"], SAME),
            ("x = member(y)", ["opGetLocal y", "opArgList 1", "opCallExternal member", "opSetLocal x"], SAME),
        ))

    def test_go_loop_next_and_previous(self):
        self.check(tuple(
            (f"go {where}", [f"opPushSymbol {where}", "opArgListNoResult 1", "opCallExternal go"], SAME)
            for where in ("loop", "next", "previous")))

    def test_menus(self):
        self.check((
            ("put the name of menu 1, the number of menuItems of menu 2, the number of menus",
             ["opPushInt 1", "opPushInt 1", "opGetThe 2", "opPushInt 2", "opPushInt 2", "opGetThe 2",
              "opPushInt 3", "opGetThe 8", "opArgListNoResult 3", "opCallExternal put"], SAME),
            ("set the enabled of menuItem 1 of menu 2 to 0",
             ["opPushInt 1", "opPushInt 2", "opPushZero", "opPushInt 3", "opSetThe 3"], SAME),
            ("x = the checkMark of menuItem a of menu 1",
             ["opGetParam a", "opPushInt 1", "opPushInt 2", "opGetThe 3", "opSetLocal x"], SAME),
            ('set the script of menuItem 2 of menu 1 to "s"',
             ["opPushInt 2", "opPushInt 1", "opPushLiteral 's'", "opPushInt 4", "opSetThe 3"], SAME),
        ))

    def test_movie_wide_the_properties(self):
        def the(group, number):
            return ["opPushZero" if number == 0 else f"opPushInt {number}", f"opGetThe {group}", "opSetLocal x"]

        builtin = ["opArgList 0", "opTheBuiltin {}", "opSetLocal x"]
        cases = [
            ("long date", the(0, 11), SAME), ("short date", the(0, 9), SAME), ("abbr date", the(0, 10), SAME),
            ("abbreviated date", the(0, 10), SAME), ("abbrev time", the(0, 7), SAME),
            ("long time", the(0, 8), SAME), ("short time", the(0, 6), SAME),
            ("floatPrecision", the(0, 0), None), ("timeoutScript", the(0, 5), None),
            ("beepOn", the(7, 1), None), ("buttonStyle", the(7, 2), None), ("centerStage", the(7, 3), None),
            ("checkBoxAccess", the(7, 4), None), ("checkBoxType", the(7, 5), None),
            ("fixStageSize", the(7, 9), None), ("timeoutLapsed", the(7, 19), None), ("selEnd", the(7, 23), None),
            ("selStart", the(7, 24), None), ("switchColorDepth", the(7, 29), None),
            ("timeoutKeyDown", the(7, 30), None), ("timeoutLength", the(7, 31), None),
            ("timeoutMouse", the(7, 32), None), ("timeoutPlay", the(7, 33), None),
            ("colorDepth", the(7, 6), SAME), ("timer", the(7, 34), SAME),
            ("key", None, the(7, 13)), ("lastClick", None, the(7, 14)), ("keyCode", None, the(7, 16)),
            ("updateMovieEnabled", ["opGetMovieProperty updateMovieEnabled", "opSetLocal x"], SAME),
        ]
        for name in ("date", "time", "labelList", "commandDown", "controlDown", "optionDown", "shiftDown",
                     "mouseChar", "mouseItem", "mouseLine", "mouseWord", "pauseState", "selection"):
            cases.append((name, [line.format(name) for line in builtin], None))
        rows = []
        for name, older, newer in cases:
            older = older or [line.format(name) for line in builtin]
            newer = newer if newer is not None else ["opGetMovieProperty " + name, "opSetLocal x"]
            rows.append((f"x = the {name}", older, newer))
        self.check(rows)
        self.check((
            ('set the timeoutScript to "x"', ["opPushLiteral 'x'", "opPushInt 5", "opSetThe 0"],
             ["opPushLiteral 'x'", "opSetMovieProperty timeoutScript"]),
            ("set the floatPrecision to 3", ["opPushInt 3", "opPushZero", "opSetThe 0"],
             ["opPushInt 3", "opSetMovieProperty floatPrecision"]),
        ))

    def test_member_property_groups(self):
        # Older: text properties and everything of a field in group 11, digital video ones in 13.
        cases = (
            ("text", "field", 11, 10), ("text", "cast", 9, 9), ("textFont", "cast", 11, 9),
            ("textAlign", "member", 11, 9), ("name", "field", 11, 10), ("hilite", "cast", 9, 9),
            ("duration", "cast", 13, 9), ("directToStage", "cast", 13, 9), ("loop", "member", 13, 9),
            ("foreColor", "cast", 9, 9),
        )
        from moviekit.lingo_compiler import MEMBER_PROPERTIES
        for name, word, older_group, newer_group in cases:
            number = MEMBER_PROPERTIES[name.lower()]
            self.check(((f"x = the {name} of {word} 1",
                         ["opPushInt 1", f"opPushInt {number}", f"opGetThe {older_group}", "opSetLocal x"],
                         ["opPushInt 1", "opPushZero", f"opPushInt {number}", f"opGetThe {newer_group}",
                          "opSetLocal x"]),))


class OlderScriptTests(unittest.TestCase):
    def test_equal_literals_get_slots_of_their_own(self):
        for older, count in ((True, 3), (False, 1)):
            chunk, _, literals = written_handlers('on h\n  put "a", "a"\n  put "a"\nend', older)
            self.assertEqual(literals, ["a"] * count)

    def test_float_literals_are_rounded_once_from_their_decimal_text(self):
        chunk, _, _ = written_handlers("on h\n  put 3.001, 0.1\nend", older=True)
        self.assertEqual([value.hex() for _, value in read_chunk(chunk.payload, None)["literals"]],
                         ["4000c010624dd2f1a9fc", "3ffbcccccccccccccccd"])

    def test_a_handler_named_as_a_value_is_called(self):
        source = "on h\n  x = three\n  put three + 1\nend\non three\n  return 3\nend"
        for older in (True, False):
            self.assertEqual(listing(source, older=older)[:5],
                             ["opArgList 0", "opCallLocal three", "opSetLocal x", "opArgList 0",
                              "opCallLocal three"])
        # A variable of that name is the variable.
        self.assertEqual(listing("on h\n  three = 1\n  put three\nend\non three\nend")[:3],
                         ["opPushInt 1", "opSetLocal three", "opGetLocal three"])

    def test_calls_by_reference_and_handlers_as_values_run(self):
        source = ("on f\n  return twice(notSet, 4) + three\nend\n"
                  "on twice a, b\n  if voidp(a) then return 2 * b\nend\non three\n  return 3\nend")
        for older in (True, False):
            with self.subTest(older=older):
                self.assertEqual(Run(source, older=older)("f"), 11)

    def test_event_table_binds_event_handlers(self):
        # (handlers, event entries, mask, event number per handler)
        cases = (
            (["exitFrame"], [0xFFFF] * 10 + [0], 1 << 10, [10]),
            (["helper", "mouseUp"], [0xFFFF, 1], 1 << 1, [0xFFFF, 1]),
            (["exitFrame", "keyDown", "startMovie"], [0xFFFF, 0xFFFF, 1, 0xFFFF, 0xFFFF, 0xFFFF, 2, 0xFFFF,
                                                      0xFFFF, 0xFFFF, 0], (1 << 10) | (1 << 2) | (1 << 6),
             [10, 2, 6]),
            (["mouseDown", "keyUp", "timeout", "idle", "stopMovie", "stepMovie", "enterFrame"],
             [0, 0xFFFF, 0xFFFF, 1, 2, 3, 0xFFFF, 4, 5, 6], 0b1110111001, [0, 3, 4, 5, 7, 8, 9]),
            (["birth", "countLegs"], [], 0, [0xFFFF, 0xFFFF]),
        )
        for handlers, events, mask, numbers in cases:
            with self.subTest(handlers=handlers):
                source = "\n".join(f"on {name}\nend" for name in handlers)
                chunk, _, _ = written_handlers(source, older=True)
                self.assertEqual((chunk.events, chunk.handled_mask), (events, mask))
                self.assertEqual([entry["event"] for entry in chunk.handlers], numbers)
                newer, _, _ = written_handlers(source, older=False)
                self.assertEqual([entry["event"] for entry in newer.handlers], [0] * len(handlers))


FACTORY = """
on startMovie
  set s = makeStack(mNew, 5)
  s mPush, "one"
end

factory makeStack
method mNew size
  instance myLength, mySize
  set mySize = size
  set myLength = 0
  me mReset
end
method mPush value
  set myLength = myLength + 1
  return me(mGet, myLength)
end
"""


class FactoryTests(unittest.TestCase):
    def chunks(self):
        script = compile_lingo(FACTORY, "stack").for_layout(True)
        names = NameTable()
        payloads = [build_script_chunk(script, names, True)]
        payloads += [build_script_chunk(factory, names, True) for factory in script.factories]
        text = [name.decode("cp1252") for name in names.names]
        return [reader.ScriptChunk(payload, text, True) for payload in payloads], text

    def test_a_factory_is_a_chunk_of_its_own(self):
        (main, factory), _ = self.chunks()
        self.assertEqual((main.factory, factory.factory), (None, "makeStack"))
        self.assertEqual([h["name"] for h in main.handlers], ["startMovie"])
        self.assertEqual([h["name"] for h in factory.handlers], ["mNew", "mPush"])
        self.assertEqual(factory.properties, [None, "me", "myLength", "mySize"])
        self.assertEqual(([h["args"] for h in factory.handlers]), [[None, "size"], [None, "value"]])
        self.assertEqual((factory.events, factory.handled_mask), ([], 0))
        self.assertEqual([h["event"] for h in factory.handlers], [0xFFFF, 0xFFFF])

    def test_method_code(self):
        self.assertEqual(listing(FACTORY, handler=0, older=True), [
            "opPushSymbol mNew", "opPushInt 5", "opArgList 2", "opPushVarRef makeStack", "opCallVariable 1",
            "opSetLocal s", "opPushSymbol mPush", "opPushLiteral 'one'", "opArgListNoResult 2", "opPushZero",
            "opCallVariable 5", "opReturn"])
        (_, factory), names = self.chunks()
        code = [(opcode, operand) for _, opcode, operand, _ in decode_instructions(factory.handlers[0]["code"])]
        name = names.index
        self.assertEqual(code, [
            (0x4B, 6), (0x50, name("mySize")), (0x03, None), (0x50, name("myLength")),
            (0x45, name("mReset")), (0x42, 1), (0x46, name("me")), (0x58, 3), (0x02, None)])
        code = [(opcode, operand) for _, opcode, operand, _ in decode_instructions(factory.handlers[1]["code"])]
        self.assertEqual(code[-8:], [
            (0x45, name("mGet")), (0x4A, name("myLength")), (0x43, 2), (0x46, name("me")), (0x58, 3),
            (0x42, 1), (0x57, name("return")), (0x02, None)])

    def test_movies_hold_the_factory_chunk_after_the_members(self):
        movie = Movie(layout="older")
        movie.cast.script(lingo=FACTORY, name="stack")
        movie.cast.script(lingo="on exitFrame\nend", name="other")
        parsed = reader.ChunkFile(movie.to_bytes())
        chunks, _ = reader.scripts(parsed)
        self.assertEqual([chunk.factory for chunk in chunks], [None, None, "makeStack"])

    def test_the_newer_layout_has_no_factories(self):
        movie = Movie()
        movie.cast.script(lingo=FACTORY, name="stack")
        with self.assertRaisesRegex(MovieKitError, "older layout only"):
            movie.to_bytes()

    def test_errors(self):
        cases = (
            ("method m\nend", 1, 1, "'method' outside a factory"),
            ("factory f\nmethod m\nend\nmethod M\nend", 4, 8, "already defined"),
        )
        for source, line, column, message in cases:
            with self.subTest(source=source):
                with self.assertRaisesRegex(LingoSyntaxError, message) as caught:
                    compile_lingo(source, "f")
                self.assertEqual((caught.exception.line, caught.exception.column), (line, column))

    def test_instance_is_a_command_outside_a_method(self):
        self.assertEqual(listing("on h\n  instance 1\nend"),
                         ["opPushInt 1", "opArgListNoResult 1", "opCallExternal instance", "opReturn"])


if __name__ == "__main__":
    unittest.main()
