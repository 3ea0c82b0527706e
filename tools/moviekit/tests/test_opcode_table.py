"""moviekit's opcode table against the engine's reference table (src/lingo/Opcodes.h): the same codes,
names and operand kinds, so that what the kit assembles is what the engine decodes."""

import re
import unittest
from pathlib import Path

from moviekit.lingo import OPCODES

REFERENCE = Path(__file__).resolve().parents[3] / "src" / "lingo" / "Opcodes.h"
# The engine's operand kinds under the kit's names.
KIND_NAMES = {"None": None, "Integer": "int", "Count": "count", "Literal": "literal", "Name": "name",
              "Argument": "arg", "Local": "local", "Jump": "jump", "JumpBack": "jumpback", "Handler": "handler",
              "VariableType": "vartype", "PutMode": "put", "PropertyGroup": "group", "Integer16": "int16",
              "Integer32": "int32", "Float32": "float"}
ENTRY = re.compile(r"X\((0x[0-9A-Fa-f]{2}), (\w+), (\w+),")


def reference_table():
    entries = ENTRY.findall(REFERENCE.read_text())
    return {f"op{name}": (int(code, 16), KIND_NAMES[kind]) for code, name, kind in entries}


class OpcodeTableTests(unittest.TestCase):
    def test_kit_table_is_the_engine_table(self):
        reference = reference_table()
        self.assertGreater(len(reference), 70, "the reference table was not found in Opcodes.h")
        self.assertEqual(sorted(OPCODES), sorted(reference))
        for name, (code, kind) in reference.items():
            with self.subTest(opcode=name):
                self.assertEqual(OPCODES[name], (code, kind))


if __name__ == "__main__":
    unittest.main()
