"""Compiled Lingo run in the test VM (tests/lingo_vm.py): the code does what the source says, in
both record layouts, and leaves the stack as it found it (the VM checks that at every normal end)."""

import tempfile
import unittest
from pathlib import Path

from moviekit import LingoScript, Movie, MovieKitError, compile_lingo

from . import reader
from .compiled import Run, evaluate
from .lingo_vm import Instance, PropList, Symbol
from .test_cli import run_kit

LAYOUTS = (False, True)


class ControlFlowTests(unittest.TestCase):
    SOURCE = """
        on sumTo n
          total = 0
          repeat with i = 1 to n
            total = total + i
          end repeat
          return total
        end

        on countDown n
          out = []
          repeat with i = n down to 1
            add out, i
          end repeat
          return out
        end

        on odds n
          out = []
          repeat with i = 1 to n
            if i mod 2 = 0 then next repeat
            if i > 7 then exit repeat
            add out, i
          end repeat
          put out
        end

        on halve n
          steps = 0
          repeat while n > 1
            n = n / 2
            steps = steps + 1
            if steps = 3 then exit repeat
          end repeat
          put steps
        end

        on nested
          n = 0
          repeat with a in [[1, 2], [3, -1, 4], [], [5]]
            repeat with x in a
              if x < 0 then exit repeat
              if x = 2 then next repeat
              n = n + x
            end repeat
          end repeat
          put n
        end

        on find lists, wanted
          repeat with l in lists
            repeat with x in l
              if x = wanted then return l
            end repeat
          end repeat
          return #none
        end

        on early n
          if n then exit
          return 5
        end

        on factorial n
          if n <= 1 then return 1
          return n * factorial(n - 1)
        end
        """

    def test_loops_and_returns(self):
        for older in LAYOUTS:
            with self.subTest(older=older):
                run = Run(self.SOURCE, older=older)
                self.assertEqual([run("sumTo", n) for n in (10, 1, 0)], [55, 1, 0])
                self.assertEqual(run("countDown", 3), [3, 2, 1])
                self.assertEqual(run("countDown", 0), [])
                run("odds", 20)
                run("halve", 100)
                run("halve", 2)
                run("nested")
                self.assertEqual(run.vm.output, [[1, 3, 5, 7], 3, 1, 9])
                self.assertEqual(run("find", [[1], [2, 3]], 3), [2, 3])
                self.assertEqual(run("find", [[1]], 3), Symbol("none"))
                self.assertEqual((run("early", 1), run("early", 0)), (None, 5))
                self.assertEqual(run("factorial", 6), 720)

    def test_if_forms(self):
        source = """
            on classify n
              if n < 0 then
                return "negative"
              else if n = 0 then
                return "zero"
              else if n < 10 then return "small"
              else
                return "large"
              end if
            end

            on oneLine n
              if n = 1 then put "one" else put "not one"
              if n = 2 then put "two"
              else put "not two"
              if n > 0 then
                if n = 3 then put "three"
                else put "positive"
              else
                put "not positive"
              end if
              if n > 0 then
                if n = 3 then put "three again"
              else
                put "not positive again"
              end if
              if n = 1 then put "a" else if n = 2 then put "b" else put "c"
            end
            """
        for older in LAYOUTS:
            with self.subTest(older=older):
                run = Run(source, older=older)
                self.assertEqual([run("classify", n) for n in (-5, 0, 5, 50)], ["negative", "zero", "small", "large"])
                for n, expected in (
                    (1, ["one", "not two", "positive", "a"]),
                    (2, ["not one", "two", "positive", "b"]),
                    (3, ["not one", "not two", "three", "three again", "c"]),
                    (-1, ["not one", "not two", "not positive", "not positive again", "c"]),
                ):
                    run.vm.output.clear()
                    run("oneLine", n)
                    self.assertEqual(run.vm.output, expected, n)

    def test_tell_blocks_are_always_closed(self):
        source = """
            on tells
              repeat with i = 1 to 3
                tell window "w"
                  if i = 2 then exit repeat
                  go i
                end tell
              end repeat
              tell the stage to updateStage
              tell window "x"
                tell window "y"
                  return 1
                end tell
              end tell
            end
            """
        run = Run(source)
        self.assertEqual(run("tells"), 1)
        self.assertEqual(run.vm.tell_depth, 0)
        window, stage = ("window", "w"), ("movie", "stage")
        self.assertEqual(run.vm.tells, [window, None, window, None, stage, None, ("window", "x"), ("window", "y"),
                                        None, None])
        self.assertEqual([c for c in run.vm.calls if c[0].startswith("tell:")],
                         [("tell:go", [1]), ("tell:updateStage", []), ("tell:window", ["y"])])

    def test_pass_ends_the_handler(self):
        run = Run("on mouseUp\n  put 1\n  pass\n  put 2\nend")
        run("mouseUp")
        self.assertEqual((run.vm.output, run.vm.pass_requested), ([1], True))


class ValueTests(unittest.TestCase):
    def test_expressions(self):
        cases = (
            ('char 2 to 4 of "abcdef"', "bcd"), ('char 5 of "abc"', ""), ('word 2 of "one  two three"', "two"),
            ('item 2 of "a,b,c"', "b"), ('line 2 of ("a" & RETURN & "b")', "b"),
            ('char 2 of word 2 of "ab cd"', "d"), ('word 1 of char 3 to 9 of "abcd efgh"', "cd"),
            ('char 1 to 2 of item 2 of line 2 of ("x" & RETURN & "a,bcd,e")', "bc"),
            ('the last word of "a b c"', "c"), ('the number of items in "a,b,c"', 3),
            ("the number of chars in EMPTY", 0),
            ("[1, [2, #x], \"s\"]", [1, [2, Symbol("x")], "s"]),
            ("[#a: 1, \"b\": [:]]", PropList([(Symbol("a"), 1), ("b", PropList())])),
            ("[]", []), ("VOID", None), ("QUOTE & SPACE & TAB", '" \t'), ("PI > 3.14 and PI < 3.15", 1),
            ("2.5 * 2", 5.0), ("-a", -4), ("a & b", "4x"), ("a && b", "4 x"),
        )
        for older in LAYOUTS:
            for expression, expected in cases:
                with self.subTest(expression=expression, older=older):
                    self.assertEqual(evaluate(expression, older, a=4, b='"x"'), expected)

    def test_put_into_after_and_before_every_kind_of_variable(self):
        source = """
            global gText
            on puts a
              x = "b"
              put "a" before x
              put "c" after x
              put "<" before a
              put ">" after a
              gText = "m"
              put "[" before gText
              put "]" after gText
              put x & a & gText
              put 5 into x
              put x
            end
            """
        for older in LAYOUTS:
            with self.subTest(older=older):
                run = Run(source, older=older)
                run("puts", "arg")
                self.assertEqual(run.vm.output, ["abc<arg>[m]", 5])

    def test_chunks_are_changed_in_place(self):
        source = """
            on edit
              s = "one two three"
              put "2" into word 2 of s
              put "!" after word 3 of s
              put "x" into item 3 of t
              delete word 1 of s
              put "hi" into field "f"
              put "!" after char 2 of field "f"
              put "-" before field 2 of castLib 3
              delete char 1 of field 2 of castLib 3
              put s, t, field "f"
            end
            """
        for older in LAYOUTS:
            with self.subTest(older=older):
                run = Run(source, older=older)
                run.vm.fields[(2, 3)] = "abc"
                run("edit")
                self.assertEqual(run.vm.output, [["2 three!", ",,x", "hi!"]])
                self.assertEqual(run.vm.fields, {("f", 0): "hi!", (2, 3): "abc"})

    def test_the_properties_pass_the_operands_the_player_pops(self):
        # (statement, what the player's property layer receives: newer layout, older layout)
        cases = (
            ("x = the locH of sprite 3", ("read", (6, 13, [3])), None),
            ("set the locH of sprite 3 to 10", ("write", (6, 13, [3], 10)), None),
            ("set the loc of sprite 2 to point(1, 2)", ("write", (6, 33, [2], ("point",))), None),
            ('x = the text of member "f"', ("read", (9, 2, ["f", 0])), ("read", (9, 2, ["f"]))),
            ('x = the name of member 3 of castLib 2', ("read", (9, 1, [3, 2])),
             ("read", (9, 1, [("member", 3, 2)]))),
            ('set the text of field "f" of castLib 2 to "t"', ("write", (10, 2, ["f", 2], "t")),
             ("write", (11, 2, [("member", "f", 2)], "t"))),
            ("set the textSize of cast 4 to 9", ("write", (9, 7, [4, 0], 9)), ("write", (11, 7, [4], 9))),
            ("x = the volume of sound 2", ("read", (4, 1, [2])), None),
            ("set the volume of sound 1 to 9", ("write", (4, 1, [1], 9)), None),
            ("x = the number of castMembers", ("read", (8, 2, [0])), ("read", (8, 2, []))),
            ("x = the number of members of castLib 3", ("read", (8, 2, [3])), MovieKitError),
            ("x = the number of castLibs", ("read", (8, 4, [])), None),
            ("set the soundLevel to 5", ("write", (7, 26, [], 5)), None),
            ("x = the stageColor", ("read", (7, 27, [])), None),
            ('x = the last word of "a b"', ("read", (0, 13, ["a b"])), None),
            ('x = the number of lines in "a"', ("read", (1, 4, ["a"])), None),
            ('set the mouseUpScript to "x"', ("write", (0, 2, [], "x")), None),
        )
        for older in LAYOUTS:
            for statement, newer_expected, older_expected in cases:
                expected = older_expected if older and older_expected else newer_expected
                with self.subTest(statement=statement, older=older):
                    if older and expected is MovieKitError:
                        with self.assertRaises(MovieKitError):
                            Run(f"on h\n  {statement}\nend", older=older)
                        continue
                    run = Run(f"on h\n  {statement}\nend", older=older)
                    run("h")
                    kind, record = expected
                    records = run.vm.the_reads if kind == "read" else run.vm.the_writes
                    self.assertEqual(len(records), 1)
                    if record[-1] == ("point",):
                        self.assertEqual(records[0][:3], record[:3])
                    else:
                        self.assertEqual(records[0], record)

    def test_movie_and_object_properties(self):
        source = """
            on props
              set the itemDelimiter to ";"
              set the actorList to [1]
              put the actorList
              set the foo of [#foo: 1] to 2
              put the foo of [#foo: 7, #bar: 8]
              put the mouseH
            end
            """
        run = Run(source)
        run("props")
        self.assertEqual(run.vm.movie_properties, {"itemdelimiter": ";", "actorlist": [1]})
        self.assertEqual(run.vm.output, [[1], 7, ("the", "mouseH")])
        self.assertEqual(run.vm.object_writes, [(PropList([(Symbol("foo"), 1)]), "foo", 2)])


class ObjectTests(unittest.TestCase):
    COUNTER = """
        property pCount, pName

        on new me, name
          set pCount = 0
          pName = name
          return me
        end

        on bump me, n
          pCount = pCount + n
          put "!" after pName
          return pCount
        end

        on describe me
          return pName & ":" & the pCount of me
        end
        """
    MAIN = """
        global gCounter

        on start
          gCounter = new(script "Counter", "c")
          bump(gCounter, 2)
          gCounter(bump, 3)
          counter = gCounter
          put counter(bump, 0)
          return describe(gCounter)
        end
        """

    def test_parent_script_objects(self):
        for older in LAYOUTS:
            with self.subTest(older=older):
                run = Run(self.MAIN, {"Counter": self.COUNTER}, older=older)
                self.assertEqual(run("start"), "c!!!:5")
                self.assertEqual(run.vm.output, [5])
                counter = run.vm.globals["gcounter"]
                self.assertIsInstance(counter, Instance)
                self.assertEqual(counter.properties["pcount"], 5)
                self.assertEqual([name for name, _ in run.vm.calls if name.startswith("object:")],
                                 ["object:bump", "object:bump"])


class MovieTests(unittest.TestCase):
    SOURCE = 'on mouseUp me\n  go to frame "end"\nend'

    def test_script_members_from_lingo(self):
        for layout in ("older", "newer"):
            with self.subTest(layout=layout):
                movie = Movie(layout=layout)
                member = movie.cast.script(lingo=self.SOURCE, kind="score", name="Buttons")
                self.assertIsInstance(member.script, LingoScript)
                picture = movie.cast.bitmap([[1]], number=4)
                picture.script = compile_lingo("on mouseDown\n  beep\nend", "picture")
                parsed = reader.ChunkFile(movie.to_bytes())
                scripts, names = reader.scripts(parsed)
                self.assertEqual([s.handlers[0]["name"] for s in scripts], ["mouseUp", "mouseDown"])
                self.assertEqual(scripts[0].literals, [b"end\0"])
                self.assertIn("go", names)

    def test_assembler_text_stays_the_default(self):
        member = Movie().cast.script("on h\n  opPushZero\nend")
        self.assertEqual([i.op for i in member.script.handlers[0].code], ["opPushZero"])
        with self.assertRaisesRegex(MovieKitError, "either a script"):
            Movie().cast.script("on h\nend", lingo="on h\nend")
        with self.assertRaisesRegex(MovieKitError, "either a script"):
            Movie().cast.script()

    def test_a_syntax_error_names_the_script_and_writes_nothing(self):
        with self.assertRaisesRegex(MovieKitError, "Lingo script 'Buttons', line 2, column 12: expected 'then'"):
            Movie().cast.script(lingo="on h\n  if x = 1 put 2\nend", name="Buttons")
        with tempfile.TemporaryDirectory() as folder:
            description = Path(folder) / "broken.py"
            description.write_text(
                "from moviekit import Movie\n\n"
                "def build(out):\n"
                "    movie = Movie()\n"
                "    movie.cast.bitmap([[1]])\n"
                "    movie.cast.script(lingo='on h\\n  put (1\\nend', name='Main')\n"
                "    out.save(movie, 'broken.dir')\n")
            output = Path(folder) / "out"
            result = run_kit("build", str(description), str(output))
            self.assertEqual(result.returncode, 1)
            self.assertIn("Lingo script 'Main', line 2, column 9: expected ')'", result.stderr)
            self.assertFalse(output.exists() and any(output.iterdir()))


if __name__ == "__main__":
    unittest.main()
