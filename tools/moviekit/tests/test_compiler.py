"""The Lingo compiler's output (as written bytecode listings), its tokens and its errors."""

import unittest

from moviekit import LingoSyntaxError, MovieKitError, compile_lingo
from moviekit.lingo_lexer import NEWLINE, tokenize

from .compiled import body_listing, evaluate, listing

DECLARATIONS = "global g\nproperty p"


def checked_listings(test, cases, older=False):
    for statements, expected in cases:
        with test.subTest(statements=statements, older=older):
            test.assertEqual(body_listing(statements, older, DECLARATIONS), expected)


class LexerTests(unittest.TestCase):
    def test_continuation_characters_join_lines(self):
        joined = listing("on h\n  put 1 + 2\nend")
        for mark in ("\u00ac", "\u00c2", "\\"):
            for line_end in ("\n", "\r", "\r\n"):
                with self.subTest(mark=mark, line_end=repr(line_end)):
                    source = line_end.join(["on h", f"  put 1 + {mark}   -- comment", "    2", "end"])
                    self.assertEqual(listing(source), joined)

    def test_continuation_character_inside_a_string_or_a_name_is_kept(self):
        self.assertEqual(body_listing('put "a\\b"'), ["opPushLiteral 'a\\\\b'", "opArgListNoResult 1",
                                                      "opCallExternal put"])
        self.assertEqual(body_listing("\u00c2ge = 1"), ["opPushInt 1", "opSetLocal \u00c2ge"])

    def test_comments_and_line_ends(self):
        source = "-- a movie script\r\non h -- the handler\r\n  put 1 -- the value\r\n  -- nothing\r\nend h\r\n"
        self.assertEqual(listing(source), ["opPushInt 1", "opArgListNoResult 1", "opCallExternal put", "opReturn"])

    def test_tokens(self):
        tokens = tokenize('x = 1.5 + .5 * 1e3 & "a" && #Sym <> 12\n')
        self.assertEqual([(t.kind, t.value) for t in tokens if t.kind != NEWLINE][:-1], [
            ("word", "x"), ("op", "="), ("number", 1.5), ("op", "+"), ("number", 0.5), ("op", "*"),
            ("number", 1000.0), ("op", "&"), ("string", "a"), ("op", "&&"), ("symbol", "Sym"), ("op", "<>"),
            ("number", 12)])
        self.assertEqual([(t.line, t.column) for t in tokens[:3]], [(1, 1), (1, 3), (1, 5)])

    def test_windows_1252_source_bytes(self):
        script = compile_lingo(b'on h\r  put "caf\xe9"\rend')
        self.assertEqual(script.handlers[0].code[0].operand, "caf\xe9")


class ListingTests(unittest.TestCase):
    def test_literals_and_lists(self):
        checked_listings(self, (
            ("put 0, -1, 300, 70000, -2147483648, 2.5, #sym",
             ["opPushZero", "opPushInt -1", "opPushInt 300", "opPushInt 70000", "opPushInt -2147483648",
              "opPushLiteral 2.5", "opPushSymbol sym", "opArgListNoResult 7", "opCallExternal put"]),
            ("put TRUE, FALSE, VOID, EMPTY, RETURN, QUOTE, SPACE, TAB",
             ["opPushInt 1", "opPushZero", "opPushLiteral None", "opPushLiteral ''", "opPushLiteral '\\r'",
              "opPushLiteral '\"'", "opPushLiteral ' '", "opPushLiteral '\\t'", "opArgListNoResult 8",
              "opCallExternal put"]),
            ('put [], [1, "a"], [:], [#a: 1, #b: 2]',
             ["opArgList 0", "opMakeList", "opPushInt 1", "opPushLiteral 'a'", "opArgList 2", "opMakeList",
              "opArgList 0", "opMakePropList", "opPushSymbol a", "opPushInt 1", "opPushSymbol b", "opPushInt 2",
              "opArgList 4", "opMakePropList", "opArgListNoResult 4", "opCallExternal put"]),
        ))

    def test_variables_and_assignments(self):
        checked_listings(self, (
            ("put a, x, g, p, me",
             ["opGetParam a", "opGetLocal x", "opGetGlobal g", "opGetProperty p", "opGetParam me",
              "opArgListNoResult 5", "opCallExternal put"]),
            ("set g to 1\nset p = 2\nx = 3\nset a to 4\nset ancestor to 5",
             ["opPushInt 1", "opSetGlobal g", "opPushInt 2", "opSetProperty p", "opPushInt 3", "opSetLocal x",
              "opPushInt 4", "opSetParam a", "opPushInt 5", "opSetProperty ancestor"]),
            ("global h2\nput h2", ["opGetGlobal h2", "opArgListNoResult 1", "opCallExternal put"]),
        ))

    def test_put_into_after_and_before(self):
        # The operand is mode << 4 | variable type; arguments and locals are named by slot × 8.
        checked_listings(self, (
            ('put "x" into a', ["opPushLiteral 'x'", "opSetParam a"]),
            ('put "x" into y', ["opPushLiteral 'x'", "opSetLocal y"]),
            ('put "x" before g', ["opPushLiteral 'x'", "opPushSymbol g", "opPut 49"]),
            ('put "x" after p', ["opPushLiteral 'x'", "opPushSymbol p", "opPut 35"]),
            ('put "x" after b', ["opPushLiteral 'x'", "opPushInt 16", "opPut 36"]),
            ('y = 1\nz = 2\nput "x" before z', ["opPushInt 1", "opSetLocal y", "opPushInt 2", "opSetLocal z",
                                                "opPushLiteral 'x'", "opPushInt 8", "opPut 53"]),
            ('put "x" into field "f"', ["opPushLiteral 'x'", "opPushLiteral 'f'", "opPushZero", "opPut 22"]),
            ('put "x" after field 3 of castLib 2', ["opPushLiteral 'x'", "opPushInt 3", "opPushInt 2", "opPut 38"]),
            ('put "x" into member "m"', ["opPushLiteral 'x'", "opPushLiteral 'm'", "opPushZero", "opPut 22"]),
        ))

    def test_chunks_put_and_delete(self):
        zeros = ["opPushZero"] * 2
        checked_listings(self, (
            ("put char 2 to 4 of a",
             ["opPushInt 2", "opPushInt 4"] + zeros * 3 +
             ["opGetParam a", "opGetChunk", "opArgListNoResult 1", "opCallExternal put"]),
            ('put "x" into word 2 of y',
             ["opPushLiteral 'x'"] + zeros + ["opPushInt 2", "opPushZero"] + zeros * 2 + ["opPushZero",
                                                                                          "opPutChunk 21"]),
            ('put "x" before char 1 to 2 of line 3 of field "f"',
             ["opPushLiteral 'x'", "opPushInt 1", "opPushInt 2"] + zeros * 2 +
             ["opPushInt 3", "opPushZero", "opPushLiteral 'f'", "opPushZero", "opPutChunk 54"]),
            ("delete item 2 of g",
             zeros * 2 + ["opPushInt 2", "opPushZero"] + zeros + ["opPushSymbol g", "opDeleteChunk 1"]),
            ("delete line a of field 1", zeros * 3 + ["opGetParam a", "opPushZero", "opPushInt 1", "opPushZero",
                                                      "opDeleteChunk 6"]),
            # A word of chars cannot be one range: the chars are taken first, then the word of them.
            ("put word 2 of char 1 to 9 of a",
             zeros + ["opPushInt 2", "opPushZero"] + zeros * 2 + ["opPushInt 1", "opPushInt 9"] + zeros * 3 +
             ["opGetParam a", "opGetChunk", "opGetChunk", "opArgListNoResult 1", "opCallExternal put"]),
        ))

    def test_calls(self):
        checked_listings(self, (
            ("foo 1, 2", ["opPushInt 1", "opPushInt 2", "opArgListNoResult 2", "opCallExternal foo"]),
            ("foo(1, 2)", ["opPushInt 1", "opPushInt 2", "opArgListNoResult 2", "opCallExternal foo"]),
            ("foo (1), 2", ["opPushInt 1", "opPushInt 2", "opArgListNoResult 2", "opCallExternal foo"]),
            ("foo -1", ["opPushInt -1", "opArgListNoResult 1", "opCallExternal foo"]),
            ("x = foo(1)", ["opPushInt 1", "opArgList 1", "opCallExternal foo", "opSetLocal x"]),
            ("x = foo()", ["opArgList 0", "opCallExternal foo", "opSetLocal x"]),
            ("h 1", ["opPushInt 1", "opArgListNoResult 1", "opCallLocal h"]),
            ("updateStage", ["opArgListNoResult 0", "opCallExternal updateStage"]),
            ("puppetSprite 3, TRUE", ["opPushInt 3", "opPushInt 1", "opArgListNoResult 2",
                                      "opCallExternal puppetSprite"]),
            ('x = new(script "C", 1)', ["opPushLiteral 'C'", "opArgList 1", "opCallExternal script", "opPushInt 1",
                                        "opArgList 2", "opCallExternal new", "opSetLocal x"]),
            ('open window "w"', ["opPushLiteral 'w'", "opArgList 1", "opCallExternal window",
                                 "opArgListNoResult 1", "opCallExternal open"]),
            ('put member "x" of castLib 2, sprite 3, castLib "S"',
             ["opPushLiteral 'x'", "opPushInt 2", "opArgList 2", "opCallExternal member", "opPushInt 3",
              "opArgList 1", "opCallExternal sprite", "opPushLiteral 'S'", "opArgList 1", "opCallExternal castLib",
              "opArgListNoResult 3", "opCallExternal put"]),
            # Sprite tests take the two sprite numbers themselves.
            ("x = sprite 3 intersects 5", ["opPushInt 3", "opPushInt 5", "opSpriteIntersects", "opSetLocal x"]),
            ("x = sprite a within b + 1", ["opGetParam a", "opGetParam b", "opSpriteWithin", "opPushInt 1",
                                           "opAdd", "opSetLocal x"]),
            ('put field "f"', ["opPushLiteral 'f'", "opPushZero", "opGetField", "opArgListNoResult 1",
                               "opCallExternal put"]),
            # An object in a variable: the method name goes as a symbol, the variable by type and id.
            ("g(mStart, 1)", ["opPushSymbol mStart", "opPushInt 1", "opArgListNoResult 2", "opPushSymbol g",
                              "opCallVariable 1"]),
            ("x = a(#m)", ["opPushSymbol m", "opArgList 1", "opPushInt 8", "opCallVariable 4", "opSetLocal x"]),
            # A variable called with a value first is a call by name (count = count(list)).
            ("count = count(a)", ["opGetParam a", "opArgList 1", "opCallExternal count", "opSetLocal count"]),
            ("g()", ["opArgListNoResult 0", "opCallExternal g"]),
        ))

    def test_go_sound_return_exit_pass(self):
        checked_listings(self, (
            ("go to frame 5", ["opPushInt 5", "opArgListNoResult 1", "opCallExternal go"]),
            ("go frame 5", ["opPushInt 5", "opArgListNoResult 1", "opCallExternal go"]),
            ('go "end"', ["opPushLiteral 'end'", "opArgListNoResult 1", "opCallExternal go"]),
            ("go to the frame", ["opArgList 0", "opTheBuiltin frame", "opArgListNoResult 1", "opCallExternal go"]),
            ('go to frame "x" of movie "y"', ["opPushLiteral 'x'", "opPushLiteral 'y'", "opArgListNoResult 2",
                                              "opCallExternal go"]),
            ('go to movie "m"', ["opPushInt 1", "opPushLiteral 'm'", "opArgListNoResult 2", "opCallExternal go"]),
            ('go("x")', ["opPushLiteral 'x'", "opArgListNoResult 1", "opCallExternal go"]),
            ('sound playFile 1, "a.wav"', ["opPushSymbol playFile", "opPushInt 1", "opPushLiteral 'a.wav'",
                                           "opArgListNoResult 3", "opCallExternal sound"]),
            ("sound stop 2", ["opPushSymbol stop", "opPushInt 2", "opArgListNoResult 2", "opCallExternal sound"]),
            ("return", ["opReturn"]),
            ("return 5", ["opPushInt 5", "opArgListNoResult 1", "opCallExternal return"]),
            ("exit", ["opReturn"]),
            ("pass", ["opArgListNoResult 0", "opCallExternal pass"]),
        ))

    def test_movie_wide_the_properties(self):
        checked_listings(self, (
            ("put the mouseH", ["opArgList 0", "opTheBuiltin mouseH", "opArgListNoResult 1", "opCallExternal put"]),
            ("put the actorList", ["opGetMovieProperty actorList", "opArgListNoResult 1", "opCallExternal put"]),
            ("set the actorList to []", ["opArgList 0", "opMakeList", "opSetMovieProperty actorList"]),
            ('set the itemDelimiter to ";"', ["opPushLiteral ';'", "opSetMovieProperty itemDelimiter"]),
            ("set the soundLevel to 3", ["opPushInt 3", "opPushInt 26", "opSetThe 7"]),
            ("x = the timer", ["opPushInt 34", "opGetThe 7", "opSetLocal x"]),
            ("x = the key", ["opPushInt 13", "opGetThe 7", "opSetLocal x"]),
            ('set the mouseDownScript to "x"', ["opPushLiteral 'x'", "opPushInt 1", "opSetThe 0"]),
            ("x = the keyUpScript", ["opPushInt 4", "opGetThe 0", "opSetLocal x"]),
            ("x = the number of castMembers", ["opPushZero", "opPushInt 2", "opGetThe 8", "opSetLocal x"]),
            ("x = the number of members of castLib 2", ["opPushInt 2", "opPushInt 2", "opGetThe 8",
                                                        "opSetLocal x"]),
            ("x = the number of castLibs", ["opPushInt 4", "opGetThe 8", "opSetLocal x"]),
            ("x = the number of lines in a", ["opGetParam a", "opPushInt 4", "opGetThe 1", "opSetLocal x"]),
            ("x = the last char of a", ["opGetParam a", "opPushInt 12", "opGetThe 0", "opSetLocal x"]),
            ("x = the last item in a", ["opGetParam a", "opPushInt 14", "opGetThe 0", "opSetLocal x"]),
            # Names the compiler does not know go by name; the player answers or logs them.
            ("x = the frameLabel", ["opGetMovieProperty frameLabel", "opSetLocal x"]),
        ))

    def test_sprite_member_sound_and_object_properties(self):
        checked_listings(self, (
            ("x = the locH of sprite 3", ["opPushInt 3", "opPushInt 13", "opGetThe 6", "opSetLocal x"]),
            ("set the locV of sprite a to 5", ["opGetParam a", "opPushInt 5", "opPushInt 14", "opSetThe 6"]),
            ('set the member of sprite 2 to member "b"', ["opPushInt 2", "opPushLiteral 'b'", "opArgList 1",
                                                          "opCallExternal member", "opPushInt 37", "opSetThe 6"]),
            ("x = the rect of sprite (a + 1)", ["opGetParam a", "opPushInt 1", "opAdd", "opPushInt 34",
                                                "opGetThe 6", "opSetLocal x"]),
            ('x = the text of member "f"', ["opPushLiteral 'f'", "opPushZero", "opPushInt 2", "opGetThe 9",
                                            "opSetLocal x"]),
            ("x = the name of cast 4", ["opPushInt 4", "opPushZero", "opPushInt 1", "opGetThe 9", "opSetLocal x"]),
            ("x = the text of field 2 of castLib 3", ["opPushInt 2", "opPushInt 3", "opPushInt 2", "opGetThe 10",
                                                      "opSetLocal x"]),
            ('set the text of field "f" to "t"', ["opPushLiteral 'f'", "opPushZero", "opPushLiteral 't'",
                                                  "opPushInt 2", "opSetThe 10"]),
            ("x = the width of member 5", ["opPushInt 5", "opArgList 1", "opCallExternal member",
                                           "opGetObjectProperty width", "opSetLocal x"]),
            ("set the regPoint of member 5 of castLib 2 to a",
             ["opPushInt 5", "opPushInt 2", "opArgList 2", "opCallExternal member", "opGetParam a",
              "opSetObjectProperty regPoint"]),
            ("x = the volume of sound 2", ["opPushInt 2", "opPushInt 1", "opGetThe 4", "opSetLocal x"]),
            ("set the volume of sound 1 to 200", ["opPushInt 1", "opPushInt 200", "opPushInt 1", "opSetThe 4"]),
            ("x = the foo of me", ["opGetParam me", "opGetObjectProperty foo", "opSetLocal x"]),
            ("set the foo of me to 3", ["opGetParam me", "opPushInt 3", "opSetObjectProperty foo"]),
            ("the foo of me = 3", ["opGetParam me", "opPushInt 3", "opSetObjectProperty foo"]),
            ("x = the number of member 5", ["opPushInt 5", "opPushZero", "opPushInt 10", "opGetThe 9",
                                            "opSetLocal x"]),
        ))

    def test_member_properties_of_the_older_layout_take_one_operand(self):
        checked_listings(self, (
            ('x = the text of member "f"', ["opPushLiteral 'f'", "opPushInt 2", "opGetThe 9", "opSetLocal x"]),
            ('set the text of field "f" to "t"', ["opPushLiteral 'f'", "opPushLiteral 't'", "opPushInt 2",
                                                  "opSetThe 11"]),
            ("x = the name of member 3 of castLib 2", ["opPushInt 3", "opPushInt 2", "opArgList 2",
                                                       "opCallExternal member", "opPushInt 1", "opGetThe 9",
                                                       "opSetLocal x"]),
            ('put "x" after b', ["opPushLiteral 'x'", "opPushInt 12", "opPut 36"]),
        ), older=True)

    def test_control_flow_jumps(self):
        checked_listings(self, (
            ("if a then put 1 else put 2",
             ["opGetParam a", "opJumpIfFalse +10", "opPushInt 1", "opArgListNoResult 1", "opCallExternal put",
              "opJump +8", "opPushInt 2", "opArgListNoResult 1", "opCallExternal put"]),
            ("repeat while a\n  a = a - 1\nend repeat",
             ["opGetParam a", "opJumpIfFalse +11", "opGetParam a", "opPushInt 1", "opSub", "opSetParam a",
              "opJumpBack -11"]),
            ("repeat with i = 1 to a\n  next repeat\nend repeat",
             ["opPushInt 1", "opSetLocal i", "opGetLocal i", "opGetParam a", "opLessEqual", "opJumpIfFalse +13",
              "opJump +2", "opGetLocal i", "opPushInt 1", "opAdd", "opSetLocal i", "opJumpBack -16"]),
            ("repeat with i = a down to 1\n  exit repeat\nend repeat",
             ["opGetParam a", "opSetLocal i", "opGetLocal i", "opPushInt 1", "opGreaterEqual",
              "opJumpIfFalse +13", "opJump +11", "opGetLocal i", "opPushInt 1", "opSub", "opSetLocal i",
              "opJumpBack -16"]),
            ("repeat with x in a\n  put x\nend repeat",
             ["opGetParam a", "opPeek 0", "opArgList 1", "opCallExternal count", "opPushInt 1", "opPeek 0",
              "opPeek 2", "opLessEqual", "opJumpIfFalse +23", "opPeek 2", "opPeek 1", "opArgList 2",
              "opCallExternal getAt", "opSetLocal x", "opGetLocal x", "opArgListNoResult 1", "opCallExternal put",
              "opPushInt 1", "opAdd", "opJumpBack -26", "opPop 3"]),
            ('tell window "w"\n  go 1\n  if a then exit\nend tell',
             ["opPushLiteral 'w'", "opArgList 1", "opCallExternal window", "opTellBegin", "opPushInt 1",
              "opArgListNoResult 1", "opCallTell go", "opGetParam a", "opJumpIfFalse +4", "opTellEnd", "opReturn",
              "opTellEnd"]),
        ))

    def test_handlers_and_declarations(self):
        source = "property pA, pB\nglobal gA\n\non new me, x\n  global gB\n  return me\nend new\n\non other\nend"
        script = compile_lingo(source, "S")
        self.assertEqual((script.properties, script.globals), (["pA", "pB"], ["gA"]))
        self.assertEqual([(h.name, h.args, h.globals) for h in script.handlers],
                         [("new", ["me", "x"], ["gB"]), ("other", [], [])])
        self.assertEqual(listing(source, handler=1), ["opReturn"])

    def test_compiled_script_is_an_ordinary_script(self):
        script = compile_lingo("on a\n  b\nend\non b\nend")
        self.assertEqual([(i.op, i.operand) for i in script.handlers[0].code],
                         [("opArgListNoResult", 0), ("opCallLocal", "b"), ("opReturn", None)])


class PrecedenceTests(unittest.TestCase):
    def test_values(self):
        cases = (
            ("1 + 2 * 3", 7), ("(1 + 2) * 3", 9), ("10 - 4 - 3", 3), ("7 mod 4 * 2", 6), ("-2 * 3", -6),
            ("- (2 + 3)", -5), ("2 - -3", 5), ("12 / 3 / 2", 2),
            ('"a" & 1 + 2', "a3"), ('"a" && "b" & "c"', "a bc"), ('1 + 1 & 1 + 1', "22"),
            ('"ab" & "c" = "abc"', 1), ("1 < 2 = 1", 1), ("2 > 1 and 1 > 2", 0), ("1 = 1 or 1 = 2", 1),
            # and and or are one level, read from the left.
            ("1 or 0 and 0", 0), ("0 and 0 or 1", 1),
            ("not 0 and 1", 1), ("not 1 = 0", 1), ("not (1 = 1)", 0),
            ('"Hello" contains "ELL"', 1), ('"Hello" starts "he"', 1), ('"Hello" starts "el"', 0),
            ('"abc" & "d" contains "cd"', 1), ("1 <> 2", 1), ("2 <= 2", 1), ("3 >= 4", 0),
            ("the number of words in \"a b\" + 1", 3),
        )
        for expression, expected in cases:
            with self.subTest(expression=expression):
                self.assertEqual(evaluate(expression), expected)

    def test_tree_shape(self):
        self.assertEqual(body_listing("x = a or b and not a = b"),
                         ["opGetParam a", "opGetParam b", "opOr", "opGetParam a", "opNot", "opGetParam b",
                          "opEqual", "opAnd", "opSetLocal x"])


class ErrorTests(unittest.TestCase):
    def test_errors_give_script_line_column_and_what_was_expected(self):
        cases = (
            ("on h\n  if a = 1\n    put 1\n  end if\nend", 2, 11, "expected 'then' after the condition"),
            ("on h\n  put (1 + 2\nend", 2, 13, "expected '\\)', found the end of the line"),
            ('on h\n  put "abc\nend', 2, 7, "expected a closing quote"),
            ("on h\n  repeat while 1\n    put 1\n  end if\nend", 4, 7,
             "expected 'end repeat' \\(for the 'repeat' on line 2\\), found 'if'"),
            ("on h\n  if 1 then\n    put 1\nend", 4, 1,
             "expected 'end if' \\(for the 'if' on line 2\\), found 'end'"),
            ("on h\n  put 1\n", 3, 1, "expected 'end' of the handler 'h'"),
            ("on h\n  put 1\non k\nend", 3, 1, "expected 'end' of the handler 'h' before the next 'on'"),
            ("put 1", 1, 1, "expected 'on', 'global' or 'property' outside a handler, found 'put'"),
            ("on h\n  exit repeat\nend", 2, 3, "'exit repeat' outside a repeat loop"),
            ("on h\n  next repeat\nend", 2, 3, "'next repeat' outside a repeat loop"),
            ("on h\n  else\nend", 2, 3, "'else' without a matching 'if'"),
            ("on h\n  end if\nend", 2, 3, "'end if' without a matching 'if'"),
            ("on h\n  end repeat\nend", 2, 3, "'end repeat' without a matching 'repeat'"),
            ("on h\nend k", 2, 5, "expected the end of the line or 'end h'"),
            ("on h\n  put 1 2\nend", 2, 9, "expected the end of the line after the statement, found '2'"),
            ("on h\n  x = \nend", 2, 7, "expected an expression, found the end of the line"),
            ("on h\n  put 1 into 2\nend", 2, 14, "cannot put ... into this"),
            ("on h\n  delete x\nend", 2, 10, "expected a chunk"),
            ("on h\n  put 1 into word 1 of word 2 of x\nend", 2, 14, "nested chunks"),
            ("on h\n  set the last word of x to 1\nend", 2, 3, "cannot be set"),
            ("on h\n  set the number of castLibs to 1\nend", 2, 3, "cannot be set"),
            ("on h\n  put the foo of sprite 1\nend", 2, 7, "unknown sprite property 'foo'"),
            ("on h\n  put the pan of sound 1\nend", 2, 7, "only the property 'volume'"),
            ("on h\n  put x.y\nend", 2, 8, "dot syntax"),
            ("on h\n  put 1 + \u00ac x\nend", 2, 11, "expected the end of the line after the continuation"),
            ("on h\n  put 2147483648\nend", 2, 7, "does not fit in 32 bits"),
            ("on h\n  put -2147483649\nend", 2, 8, "does not fit in 32 bits"),
            ('on h\n  put "\u0160"\nend', 2, 7, "cannot be stored"),
            ("on h a, A\nend", 1, 4, "the argument 'A' is named twice"),
            ("on if\nend", 1, 4, "expected a handler name after 'on', found the keyword 'if'"),
            ("on h\n  put member\nend", 2, 13, "expected a value after 'member'"),
            ("on h\n  put [1, 2: 3]\nend", 2, 12, "either linear or a property list"),
            ("on h\n  put [#a: 1, 2]\nend", 2, 16, "expected ':' after the property name"),
            ("on h\nend\non H\nend", 3, 4, "the handler 'H' is already defined on line 1"),
            ("on h\n  property x\nend", 2, 3, "properties are declared outside handlers"),
            ("on h\n  repeat for 3\n  end repeat\nend", 2, 10, "expected 'while' or 'with' after 'repeat'"),
            # The sprite number is one value: sprite (a + 1) needs the parentheses.
            ("on h\n  set the locV of sprite a + 1 to 5\nend", 2, 28, "expected 'to' or '='"),
            ("on h\n  repeat with 1 = 1 to 2\n  end repeat\nend", 2, 15, "expected the loop variable"),
        )
        for source, line, column, message in cases:
            with self.subTest(source=source):
                with self.assertRaisesRegex(LingoSyntaxError, message) as caught:
                    compile_lingo(source, "Buttons")
                error = caught.exception
                self.assertIsInstance(error, MovieKitError)
                self.assertEqual((error.script, error.line, error.column), ("Buttons", line, column),
                                 error.detail)
                self.assertTrue(str(error).startswith(f"Lingo script 'Buttons', line {line}, column {column}: "))


if __name__ == "__main__":
    unittest.main()
