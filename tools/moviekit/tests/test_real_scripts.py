"""The Lingo compiler against scripts compiled by the authoring tool itself (older layout).

tests/fixtures/real/compiled-lingo holds, per script, the chunk the authoring tool wrote (NAME.Lscr), its
name table (NAME.Lnam) and the Lingo text (NAME.lingo). Each text is compiled here for the older layout
and compared chunk by chunk: per handler its name, event number, argument, local and global names and its
bytecode (name operands compared by the names they resolve to), and per chunk the literal table, the
property and global names, the event table and the factory name. Where no name table came with a script,
its name operands must map one to one onto the kit's names.

A script the kit cannot write identically is listed in EXPECTED_DIFFERENCES with the aspects that differ
and why; the test fails when such an aspect becomes identical, so the list stays exact.
"""

import struct
import unittest
from pathlib import Path

from moviekit import NameTable, compile_lingo
from moviekit.lingo import OPCODE_NAMES, OPCODES, build_script_chunk, decode_instructions, disassemble

REAL = Path(__file__).resolve().parents[3] / "tests" / "fixtures" / "real" / "compiled-lingo"
NAME_KINDS = {"name"}

# Scripts whose several chunks come from one text: the factory's methods go to a chunk of their own.
COMBINED = {"factory": ["factory0", "factory1"]}
NAME_TABLES = {"factory0": "factory", "factory1": "factory"}

# (script, aspect) -> why the kit writes it differently.
EXPECTED_DIFFERENCES = {
    ("factory1", "properties"):
        "the authoring tool lists a third entry (name index 0) after the unnamed object argument and 'me'; "
        "what it stands for is not known, so the kit writes the unnamed argument, 'me' and the instance "
        "variables only",
}


def be16(data, offset):
    return struct.unpack_from(">H", data, offset)[0]


def be32(data, offset):
    return struct.unpack_from(">I", data, offset)[0]


def name_table(payload):
    names = []
    position = be16(payload, 16)
    for _ in range(be16(payload, 18)):
        length = payload[position]
        names.append(payload[position + 1:position + 1 + length].decode("mac_roman"))
        position += 1 + length
    return names


class Name:
    """A name operand: its text when the name table is known (compared without regard to case), else
    its index alone."""

    def __init__(self, index, names):
        self.index = index
        if index == 0xFFFF:
            self.text = "<unnamed>"
        elif names is None:
            self.text = None
        else:
            self.text = names[index].lower()

    def __repr__(self):
        return self.text if self.text is not None else f"name#{self.index}"


def read_chunk(payload, names):
    """The parts of an older-layout script chunk that are compared."""

    def name_list(count, offset):
        return [Name(be16(payload, offset + 2 * k), names) for k in range(count)]

    factory = be16(payload, 48)
    chunk = {
        "factory": None if factory == 0xFFFF else Name(factory, names),
        "properties": name_list(be16(payload, 60), be32(payload, 62)),
        "globals": name_list(be16(payload, 66), be32(payload, 68)),
        "events": ([be16(payload, be32(payload, 52) + 2 * k) for k in range(be16(payload, 50))],
                   be32(payload, 56)),
        "literals": [],
        "handlers": [],
    }
    data = be32(payload, 88)
    for k in range(be16(payload, 78)):
        record = be32(payload, 80) + 6 * k
        kind, value = be16(payload, record), be32(payload, record + 2)
        if kind in (1, 2, 9):
            value = payload[data + value + 4:data + value + 4 + be32(payload, data + value)]
        chunk["literals"].append((kind, value))
    for k in range(be16(payload, 72)):
        record = be32(payload, 74) + 42 * k
        code = payload[be32(payload, record + 8):be32(payload, record + 8) + be32(payload, record + 4)]
        instructions = []
        for offset, opcode, operand, length in decode_instructions(code):
            kind = OPCODES.get(OPCODE_NAMES.get(opcode, ""), (0, None))[1]
            instructions.append((offset, opcode, length, Name(operand, names) if kind in NAME_KINDS else operand))
        chunk["handlers"].append({
            "name": Name(be16(payload, record), names), "event": be16(payload, record + 2),
            "args": name_list(be16(payload, record + 12), be32(payload, record + 14)),
            "locals": name_list(be16(payload, record + 18), be32(payload, record + 20)),
            "globals": name_list(be16(payload, record + 24), be32(payload, record + 26)),
            "code": instructions, "bytes": code, "names": names,
        })
    return chunk


class NameMatcher:
    """Compares names; an index without a known text must stand for one kit name throughout."""

    def __init__(self):
        self.real_to_kit, self.kit_to_real = {}, {}

    def same(self, real, kit):
        if isinstance(real, Name) != isinstance(kit, Name):
            return False
        if not isinstance(real, Name):
            return real == kit
        if real.text is not None:
            return real.text == kit.text
        if kit.text == "<unnamed>":
            return False
        known = self.real_to_kit.setdefault(real.index, kit.text)
        back = self.kit_to_real.setdefault(kit.text, real.index)
        return known == kit.text and back == real.index

    def same_list(self, real, kit):
        return len(real) == len(kit) and all(self.same(a, b) for a, b in zip(real, kit))


def differences(real, kit, matcher):
    """{aspect: description} for the aspects in which two chunks differ."""
    found = {}

    def check(aspect, same, detail):
        if not same:
            found[aspect] = detail

    check("factory", (real["factory"] is None) == (kit["factory"] is None)
          and (real["factory"] is None or matcher.same(real["factory"], kit["factory"])),
          f"{real['factory']} / {kit['factory']}")
    for aspect in ("properties", "globals"):
        check(aspect, matcher.same_list(real[aspect], kit[aspect]), f"{real[aspect]} / {kit[aspect]}")
    check("events", real["events"] == kit["events"], f"{real['events']} / {kit['events']}")
    check("literals", real["literals"] == kit["literals"], f"{real['literals']}\n / {kit['literals']}")
    if len(real["handlers"]) != len(kit["handlers"]):
        found["handlers"] = f"{len(real['handlers'])} / {len(kit['handlers'])} handlers"
        return found
    for ours, theirs in zip(real["handlers"], kit["handlers"]):
        label = f"handler {ours['name']}"
        heads = ("name", "event", "args", "locals", "globals")
        same_head = matcher.same(ours["name"], theirs["name"]) and ours["event"] == theirs["event"] and all(
            matcher.same_list(ours[part], theirs[part]) for part in heads[2:])
        check(f"{label} record", same_head, " / ".join(
            f"{[ours[part] for part in heads]}" for ours in (ours, theirs)))
        same_code = len(ours["code"]) == len(theirs["code"]) and all(
            a[:3] == b[:3] and matcher.same(a[3], b[3]) for a, b in zip(ours["code"], theirs["code"]))
        check(f"{label} code", same_code, "\n".join(
            ["authoring tool:"] + disassemble(ours["bytes"], ours["names"] or (), 6)
            + ["kit:"] + disassemble(theirs["bytes"], theirs["names"], 6)))
    return found


def real_chunks(script):
    parts = COMBINED.get(script, [script])
    chunks = []
    for part in parts:
        table = REAL / f"{NAME_TABLES.get(part, part)}.Lnam"
        names = name_table(table.read_bytes()) if table.exists() else None
        chunks.append((part, read_chunk((REAL / f"{part}.Lscr").read_bytes(), names)))
    return chunks


def kit_chunks(script):
    parts = COMBINED.get(script, [script])
    source = "\n".join((REAL / f"{part}.lingo").read_text(encoding="latin-1") for part in parts)
    compiled = compile_lingo(source, script).for_layout(True)
    names = NameTable()
    payloads = [build_script_chunk(compiled, names, older=True)]
    payloads += [build_script_chunk(factory, names, older=True) for factory in compiled.factories]
    text_names = [name.decode("cp1252") for name in names.names]
    return [read_chunk(payload, text_names) for payload in payloads]


def all_scripts():
    combined_parts = {part for parts in COMBINED.values() for part in parts}
    singles = sorted(path.stem for path in REAL.glob("*.lingo") if path.stem not in combined_parts)
    return singles + sorted(COMBINED)


class RealScriptTests(unittest.TestCase):
    def test_every_real_script_compiles_as_the_authoring_tool_wrote_it(self):
        for script in all_scripts():
            with self.subTest(script=script):
                real = real_chunks(script)
                kit = kit_chunks(script)
                self.assertEqual(len(kit), len(real), "number of script chunks")
                matcher = NameMatcher()
                for (part, real_chunk), kit_chunk in zip(real, kit):
                    found = differences(real_chunk, kit_chunk, matcher)
                    expected = {aspect for (name, aspect) in EXPECTED_DIFFERENCES if name == part}
                    unexpected = {aspect: detail for aspect, detail in found.items() if aspect not in expected}
                    self.assertEqual(unexpected, {}, f"{part} differs")
                    self.assertEqual(expected - set(found), set(), f"{part}: listed as different, now identical")

    def test_the_allow_list_names_real_scripts(self):
        parts = {path.stem for path in REAL.glob("*.Lscr")}
        for script, _ in EXPECTED_DIFFERENCES:
            self.assertIn(script, parts)


if __name__ == "__main__":
    unittest.main()
