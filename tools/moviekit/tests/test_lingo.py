import struct
import unittest

from moviekit import Double, Extended, Handler, Label, Movie, MovieKitError, NameTable, Raw, Script, TextBytes
from moviekit.charset import MAC_TO_WINDOWS, WINDOWS_TO_MAC, mac_to_windows, windows_to_mac
from moviekit.lingo import LiteralTable, assemble_handler, build_script_chunk, disassemble, extended_bytes

from . import reader


def code_of(text, older=False):
    script = Script.parse(text)
    return assemble_handler(script.handlers[0], script, older=older)


def one(instruction, **handler):
    return assemble_handler(Handler("h", **handler).append(instruction))


class OperandEncodingTests(unittest.TestCase):
    def test_operand_widths_and_signs(self):
        cases = (
            (("opPushInt", 5), "41 05"),
            (("opPushInt", 127), "41 7f"),
            (("opPushInt", 128), "81 00 80"),
            (("opPushInt", 256), "81 01 00"),
            (("opPushInt", -1), "41 ff"),
            (("opPushInt", -129), "81 ff 7f"),
            (("opPushInt", -1, 2), "81 ff ff"),
            (("opPushInt", 70000), "c1 00 01 11 70"),
            (("opPushInt", -70000), "c1 ff fe ee 90"),
            (("opPushInt16", 255), "6e ff"),
            (("opPushInt16", -1), "ae ff ff"),
            (("opPushInt16", Raw(0x10000), 4), "ee 00 01 00 00"),
            (("opPushInt32", 255), "6f ff"),
            (("opPushInt32", 65535), "af ff ff"),
            (("opPushInt32", -1), "ef ff ff ff ff"),
            (("opPushFloat", 1.0), "f1 3f 80 00 00"),
            (("opPushFloat", -2.0), "f1 c0 00 00 00"),
            (("opArgList", 300), "83 01 2c"),
            (("opPop", 1), "65 01"),
            (("opGetParam", Raw(-8)), "cb ff ff ff f8"),
            (("opReturn",), "01"),
        )
        for instruction, expected in cases:
            with self.subTest(instruction=instruction):
                self.assertEqual(one(instruction).hex(" "), expected)

    def test_slots_are_scaled_by_the_literal_record_size(self):
        handler = Handler("h", args=["me", "x"], locals=["a", "b"])
        handler.op("opGetParam", "x").op("opSetLocal", "b").op("opGetLocal", 0).op("opGetParam", 1)
        self.assertEqual(assemble_handler(handler).hex(" "), "4b 08 52 08 4c 00 4b 08")
        self.assertEqual(assemble_handler(handler, older=True).hex(" "), "4b 06 52 06 4c 00 4b 06")

    def test_names_and_literals_get_table_indexes(self):
        names = NameTable()
        names.index("first")
        handler = Handler("h").op("opPushSymbol", "Foo").op("opGetGlobal", "foo").op("opPushLiteral", "x") \
            .op("opPushLiteral", 7).op("opPushLiteral", "x")
        code = assemble_handler(handler, names=names)
        self.assertEqual(code.hex(" "), "45 01 49 01 44 00 44 08 44 00")
        self.assertEqual(names.names, [b"first", b"Foo"])

    def test_forced_width_that_does_not_fit_is_refused(self):
        with self.assertRaisesRegex(MovieKitError, "does not fit in 1 byte"):
            one(("opPushInt", 300, 1))
        with self.assertRaisesRegex(MovieKitError, "does not fit in 16 bits"):
            one(("opPushInt16", 40000))


class JumpTests(unittest.TestCase):
    def test_forward_and_backward_jumps(self):
        code = code_of("""
            on h
            top:
              opPushZero
              opJumpIfFalse done      ; 2 bytes at offset 1
              opJumpBack top          ; offset 3, distance 3
              opJump top2             ; forward distance 0 to itself is not used; jump over one byte
              opPushZero
            top2:
            done:
              opReturn
            end""")
        self.assertEqual(code.hex(" "), "03 55 07 54 03 53 03 03 01")

    def test_long_jumps_widen_until_stable(self):
        handler = Handler("h").op("opJump", "end")
        for _ in range(300):
            handler.op("opPushZero")
        handler.label("end").op("opJumpBack", "start_of_body")
        handler.code.insert(1, Label("start_of_body"))
        code = assemble_handler(handler)
        self.assertEqual(code[:3], bytes([0x93]) + struct.pack(">H", 303))
        self.assertEqual(code[303:], bytes([0x94]) + struct.pack(">H", 300))

    def test_bad_jumps_are_refused(self):
        cases = (
            ("on h\n opJump nowhere\nend", "undefined label 'nowhere'"),
            ("on h\nback:\n opPushZero\n opJump back\nend", "lies behind; use opJumpBack"),
            ("on h\n opJumpBack ahead\nahead:\nend", "lies ahead; use opJump"),
            ("on h\nback:\n opPushZero\n opJumpIfFalse back\nend", "can only jump forward"),
            ("on h\nx:\nx:\nend", "defined twice"),
        )
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaisesRegex(MovieKitError, message):
                    code_of(text)


class LiteralTests(unittest.TestCase):
    def test_extended_five(self):
        self.assertEqual(extended_bytes(5.0).hex(" "), "40 01 a0 00 00 00 00 00 00 00")
        self.assertEqual(extended_bytes(0.0), bytes(10))
        self.assertEqual(reader.extended_value(extended_bytes(-0.1)), -0.1)

    def test_literal_records_of_both_layouts(self):
        for older, records, data in (
            (True,
             "0001 00000000" "0004 ffffffff" "0009 00000008" "0009 00000016",
             "00000003 616200 00" "0000000a 4001a000000000000000" "00000008 4004000000000000"),
            (False,
             "00000001 00000000" "00000004 ffffffff" "00000009 00000008" "00000009 00000014",
             "00000003 616200 00" "00000008 4004000000000000" "0000000a 4001a000000000000000"),
        ):
            with self.subTest(older=older):
                table = LiteralTable(older)
                for value in ("ab", -1, 5.0 if older else 2.5, Double(2.5) if older else Extended(5.0)):
                    table.index(value)
                encoded_records, encoded_data = table.encode()
                self.assertEqual(encoded_records, bytes.fromhex(records))
                self.assertEqual(encoded_data, bytes.fromhex(data))

    def test_text_literals_are_converted_to_mac_roman(self):
        table = LiteralTable(False)
        table.index("Kaas ä")
        _, data = table.encode()
        self.assertEqual(data, struct.pack(">I", 7) + b"Kaas \x8a\0" + b"\0")
        # Every Windows-1252 character the player's table reaches comes back unchanged.
        convertible = bytes(b for b in range(0x80, 0x100) if b in WINDOWS_TO_MAC)
        self.assertEqual(mac_to_windows(windows_to_mac(convertible)), convertible)
        self.assertEqual(len(convertible), 128 - MAC_TO_WINDOWS.count(0x3F))
        with self.assertRaisesRegex(MovieKitError, "cannot be stored"):
            LiteralTable(False).index("\u0160")   # in Windows-1252, but not in the Mac table

    def test_text_bytes_are_kept(self):
        table = LiteralTable(False)
        table.index(TextBytes(b"abcd\0\0"))
        self.assertEqual(table.encode()[1], struct.pack(">I", 6) + b"abcd\0\0")

    def test_bad_literals(self):
        for value, message in ((2 ** 31, "does not fit"), (True, "use a string"), (float("nan"), "cannot be stored")):
            with self.subTest(value=value):
                with self.assertRaisesRegex(MovieKitError, message):
                    LiteralTable(False).index(value)


class TextFormTests(unittest.TestCase):
    SOURCE = r"""
        -- a movie script
        property pCount
        global gScore, gName

        on startMovie
          opPushLiteral "hello \"world\"\n"   ; a comment; not "a string"
          opArgListNoResult 1
          opCallExternal put
          opPushInt 3
          opSetGlobal gScore
          opCallLocal helper
        end

        on helper me, x
          local total
          global gExtra
          opGetParam x
          opPushLiteral ext:5.0
          opAdd
          opSetLocal total
          opPut into local
          opDeleteChunk field
          opCallVariable =6
          opPushSymbol #Done
          .bytes 20 ff
          opReturn
        end helper
        """

    def test_parse_and_write_a_script_chunk(self):
        script = Script.parse(self.SOURCE)
        self.assertEqual([h.name for h in script.handlers], ["startMovie", "helper"])
        names = NameTable()
        payload = build_script_chunk(script, names, older=False, member_number=9, script_number=2)
        text_names = [n.decode() for n in names.names]
        chunk = reader.ScriptChunk(payload, text_names, older=False)
        self.assertEqual(chunk.member_number, 9)
        self.assertEqual((chunk.properties, chunk.globals), (["pCount"], ["gScore", "gName"]))
        helper = chunk.handlers[1]
        self.assertEqual((helper["args"], helper["locals"], helper["globals"]), (["me", "x"], ["total"], ["gExtra"]))
        self.assertEqual(chunk.literals, [b'hello "world"\n\0', 5.0])
        start = chunk.handlers[0]["code"]
        self.assertEqual(start[-2:], bytes([0x56, 1]))   # opCallLocal helper
        self.assertTrue(helper["code"].endswith(bytes([0x45, text_names.index("Done"), 0x20, 0xFF, 0x01])))
        self.assertIn(bytes([0x59, 0x15, 0x5B, 0x06, 0x58, 0x06]), helper["code"])
        lines = disassemble(helper["code"], text_names)
        self.assertEqual([line.split(":", 1)[1].split()[0] for line in lines[:4]],
                         ["opGetParam", "opPushLiteral", "opAdd", "opSetLocal"])
        self.assertTrue(any("opPushSymbol" in line and line.endswith("; Done") for line in lines))

    def test_text_errors_name_the_line(self):
        cases = (
            ("on h\n opFrobnicate 1\nend", "line 2: unknown opcode 'opFrobnicate'"),
            ("on\nend", "line 1: a handler needs a name"),
            ("on h\n opPushInt\nend", "line 2: .*needs an operand"),
            ("on h\n opAdd 1\nend", "line 2: .*takes no operand"),
            ("on h\n opGetParam y\nend", "'y' is not an argument of h"),
            ("on h\n opCallLocal missing\nend", "no handler 'missing'"),
            ("on h\n opPushInt.3 1\nend", "line 2: operand width"),
            ("on h\n opPushInt 1", "has no 'end'"),
            ("opReturn", "outside a handler"),
            ("on h\n opPut sideways local\nend", "write e.g. 'into local'"),
            ("on h\nend\non H\nend", "two handlers named 'H'"),
        )
        for text, message in cases:
            with self.subTest(text=text):
                with self.assertRaisesRegex(MovieKitError, message):
                    script = Script.parse(text)
                    build_script_chunk(script, NameTable(), older=False)

    def test_instruction_list_errors(self):
        with self.assertRaisesRegex(MovieKitError, "needs a name"):
            Handler("")
        with self.assertRaisesRegex(MovieKitError, "unknown opcode 'opNope'"):
            Handler("h").op("opNope")
        with self.assertRaisesRegex(MovieKitError, "is not an instruction"):
            Handler("h").append("opReturn")

    def test_opcode_names_in_any_case_without_prefix(self):
        self.assertEqual(code_of("on h\n PUSHINT 2\n oppushzero\n Return\nend").hex(" "), "41 02 03 01")


class ScriptsInMoviesTests(unittest.TestCase):
    def test_context_name_table_and_attachment_in_both_layouts(self):
        for layout in ("older", "newer"):
            with self.subTest(layout=layout):
                movie = Movie(layout=layout)
                cast = movie.cast
                cast.bitmap([[1]])
                cast.script("on startMovie\n opPushSymbol #Go\nend", number=5)
                picture = cast.bitmap([[2]], number=7)
                picture.script = "on mouseUp me\n opPushSymbol #go\nend"
                parsed = reader.ChunkFile(movie.to_bytes())
                self.assertGreaterEqual(parsed.owned(1024, "Lctx" if layout == "older" else "LctX"), 0)
                scripts, names = reader.scripts(parsed)
                self.assertEqual([s.handlers[0]["name"] for s in scripts], ["startMovie", "mouseUp"])
                self.assertEqual(names.count("Go"), 1)
                members = reader.cast_members(parsed)
                self.assertEqual(members[5][1].specific, struct.pack(">H", 3))
                if layout == "older":
                    self.assertEqual([members[5][1].script_id, members[7][1].script_id], [1, 2])
                    self.assertEqual(scripts[0].member_number, 0)
                else:
                    self.assertEqual([s.member_number for s in scripts], [5, 7])

    def test_script_errors_name_the_member(self):
        movie = Movie()
        movie.cast.script("on h\n opJump nowhere\nend", name="Broken")
        with self.assertRaisesRegex(MovieKitError, "script member 1 'Broken'.*undefined label"):
            movie.to_bytes()


if __name__ == "__main__":
    unittest.main()
