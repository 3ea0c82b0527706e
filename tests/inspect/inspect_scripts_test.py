"""tovrank-inspect scripts on a movie with an old-style factory and on a lone chunk pair: the report
lists every script and handler, disassembles them completely, and the JSON form parses."""

import json
import subprocess
import sys
from pathlib import Path


def run(*arguments):
    result = subprocess.run([INSPECT, "scripts", *arguments], capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit(f"tovrank-inspect scripts {' '.join(arguments)}: exit {result.returncode}\n{result.stderr}")
    return result.stdout


def check(condition, message):
    if not condition:
        sys.exit(message)


INSPECT, MOVIE, COMPILED = sys.argv[1], sys.argv[2], Path(sys.argv[3])

report = json.loads(run(MOVIE, "--json"))
kinds = [script["kind"] for script in report["scripts"]]
check(kinds == ["movie script", "factory makeStack"], f"scripts: {kinds}")
factory = report["scripts"][1]
methods = [handler["name"] for handler in factory["handlers"]]
check(methods[:3] == ["mnew", "mReset", "mname"], f"methods: {methods}")
for script in report["scripts"]:
    for handler in script["handlers"]:
        check(handler["trailingBytes"] == 0, f"{handler['name']}: bytes cut off")
        check(all(not i["opcode"].startswith("op?") for i in handler["instructions"]), f"{handler['name']}: unknown")
check(factory["handlers"][0]["instructions"][-1]["opcode"] == "opReturnFactory", "methods end with opReturnFactory")

# One member: only its scripts.
member = json.loads(run(MOVIE, "factory", "--json"))
check([script["kind"] for script in member["scripts"]] == ["movie script"], "member filter")

text = run(str(COMPILED / "go.Lscr"), str(COMPILED / "go.Lnam"))
for line in ("on exitFrame", "opCallExternal 4  go", "opJumpIfFalse 9  -> 001a", "opTheBuiltin 1  key"):
    check(line in text, f"missing in the text report: {line!r}\n{text}")
print("ok")
