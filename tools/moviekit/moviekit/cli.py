"""Command line: python3 -m moviekit COMMAND ...

    build SCRIPT.py OUTDIR      run a description (a Python file defining build(out)); write its files
    pack OUT PROGRAM NAME=FILE ...   append a QZPACK01 pack of the given files to a copy of PROGRAM
"""

import argparse
import runpy
import sys
from pathlib import Path

from .errors import MovieKitError
from .movie import CastLib, Movie
from .packs import Pack


class Output:
    """What a description's build(out) writes into: files go into `out.dir`."""

    def __init__(self, folder):
        self.dir = Path(folder)
        self.written = []

    def path(self, name):
        """The path of a file in the output folder (for descriptions that write files themselves)."""
        return self.dir / name

    def save(self, thing, name, **options):
        """Writes a Movie (with its external casts), a CastLib (.cxt), a Pack or bytes under `name`."""
        target = self.dir / name
        if isinstance(thing, Movie):
            paths = thing.write(target, **options)
        elif isinstance(thing, CastLib):
            data = thing.to_bytes(**options)
            paths = [self._write(target, data)]
        elif isinstance(thing, Pack):
            paths = [self._write(target, thing.append_to(options.get("program", b"")))]
        elif isinstance(thing, (bytes, bytearray)):
            paths = [self._write(target, bytes(thing))]
        else:
            raise MovieKitError(f"out.save cannot write {thing!r}; give a Movie, CastLib, Pack or bytes")
        self.written += paths
        return paths

    @staticmethod
    def _write(target, data):
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_bytes(data)
        return target


def run_description(script, folder):
    """Runs SCRIPT's build(out) with an Output for `folder`; returns the written paths."""
    namespace = runpy.run_path(str(script), run_name="moviekit_description")
    build = namespace.get("build")
    if not callable(build):
        raise MovieKitError(f"{script}: a description defines build(out)")
    out = Output(folder)
    out.dir.mkdir(parents=True, exist_ok=True)
    build(out)
    return out.written


def _pack(args):
    pack = Pack()
    for item in args.files:
        name, separator, path = item.partition("=")
        if not separator:
            raise MovieKitError(f"{item!r}: write NAME=FILE (NAME relative to the pack's base folder)")
        pack.add_file(name, path, compress=not args.stored)
    program = Path(args.program).read_bytes() if args.program != "-" else b""
    Path(args.out).write_bytes(pack.append_to(program))
    return [Path(args.out)]


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m moviekit", description="Movie and cast file kit.")
    commands = parser.add_subparsers(dest="command", required=True)
    build = commands.add_parser("build", help="run a description script and write its files")
    build.add_argument("script")
    build.add_argument("outdir")
    pack = commands.add_parser("pack", help="append a pack of files to a program file")
    pack.add_argument("out")
    pack.add_argument("program", help="the program file to append to ('-' for none)")
    pack.add_argument("files", nargs="+", metavar="NAME=FILE")
    pack.add_argument("--stored", action="store_true", help="store the files without compression")
    args = parser.parse_args(argv)
    try:
        if args.command == "build":
            written = run_description(args.script, args.outdir)
        else:
            written = _pack(args)
    except (MovieKitError, OSError) as error:
        print(f"moviekit: {error}", file=sys.stderr)
        return 1
    for path in written:
        print(path)
    return 0
