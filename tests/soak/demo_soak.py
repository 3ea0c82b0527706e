"""Soak run of the demo game: the walk of demo/playthrough.txt played again and again, headless.

    python3 tests/soak/demo_soak.py TOVRANK GAME_FOLDER [--frames 100000] [--memory-tovrank TOVRANK2]

The walk ends with "Play again" in place of Quit, and --repeat starts its scripted input anew every
PASS_FRAMES iterations, so every pass goes title, intro, quay (name entry, satchel window), lighthouse,
cove (the plank drag), lighthouse, lamp room and back to the title.

Two checks:
  - leaks: TOVRANK (built with AddressSanitizer, whose LeakSanitizer runs at exit) plays --frames
    iterations; the run must end normally with no leak report;
  - memory: the peak resident size of a run of one pass and of a run of --frames iterations by the
    release program given with --memory-tovrank (a sanitizer's quarantine would hide it). What grows after the first pass is
    what the engine keeps on purpose (child objects are never freed); the growth per pass is printed
    and must stay under --max-growth-per-pass kilobytes.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
PLAYTHROUGH = HERE.parents[1] / "demo" / "playthrough.txt"
PASS_FRAMES = 80
QUIT_CLICK = ["--click", "570", "374", "74"]
PLAY_AGAIN_CLICK = ["--click", "440", "374", "74"]


def walk_arguments():
    words = []
    for line in PLAYTHROUGH.read_text().splitlines():
        words += line.split("#", 1)[0].split()
    for i in range(len(words) - len(QUIT_CLICK) + 1):
        if words[i:i + len(QUIT_CLICK)] == QUIT_CLICK:
            return words[:i] + PLAY_AGAIN_CLICK + words[i + len(QUIT_CLICK):]
    sys.exit("demo_soak: the walk's Quit click is not where it was expected")


def run(program, game, frames, environment):
    """(exit status, log text, peak resident kilobytes) of one headless run."""
    with tempfile.TemporaryDirectory() as folder:
        log_path = os.path.join(folder, "log.txt")
        arguments = [program, "--shot", str(frames), os.path.join(folder, "end.bmp"),
                     "--repeat", str(PASS_FRAMES)] + walk_arguments() + [game]
        with open(log_path, "wb") as log:
            child = subprocess.Popen(arguments, stdout=log, stderr=subprocess.STDOUT, env=environment)
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
        text = Path(log_path).read_text(encoding="latin-1")
        return child.returncode, text, usage.ru_maxrss


def check_leaks(program, game, frames):
    environment = dict(os.environ)
    environment["ASAN_OPTIONS"] = environment.get("ASAN_OPTIONS", "") + ":detect_leaks=1"
    status, log, peak = run(program, game, frames, environment)
    ended = re.search(r"\[einde\] .* na (\d+) frames", log)
    leak = "LeakSanitizer" in log or "ERROR: AddressSanitizer" in log
    print(f"leak run: {frames} frames, status {status}, peak {peak / 1024:.1f} MB, "
          f"{'LEAK OR ERROR REPORTED' if leak else 'no leak report'}")
    if status != 0 or not ended or int(ended.group(1)) != frames or leak:
        print(log[-4000:])
        return False
    return True


def check_memory(program, game, frames, max_growth_per_pass):
    environment = dict(os.environ)
    _, _, one_pass = run(program, game, PASS_FRAMES, environment)
    status, log, many = run(program, game, frames, environment)
    passes = frames // PASS_FRAMES
    growth = many - one_pass
    per_pass = growth / max(passes - 1, 1)
    print(f"memory ({program}): peak after one pass {one_pass / 1024:.1f} MB, after {passes} passes "
          f"{many / 1024:.1f} MB: growth {growth / 1024:.2f} MB, {per_pass:.2f} KB per pass")
    return status == 0 and per_pass <= max_growth_per_pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("tovrank")
    parser.add_argument("game")
    parser.add_argument("--frames", type=int, default=100000)
    parser.add_argument("--memory-tovrank")
    parser.add_argument("--max-growth-per-pass", type=float, default=8.0,
                        help="kilobytes a pass may add to the peak resident size (default 8)")
    options = parser.parse_args()
    ok = check_leaks(options.tovrank, options.game, options.frames)
    if options.memory_tovrank:
        ok = check_memory(options.memory_tovrank, options.game, options.frames,
                          options.max_growth_per_pass) and ok
    else:
        print("memory: not measured (a sanitizer's quarantine hides it; give --memory-tovrank)")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
