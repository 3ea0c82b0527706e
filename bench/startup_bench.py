"""CPU time from the program's start to the demo's first frame, headless.

    python3 bench/startup_bench.py BUILD_DIR [--runs 9] [--program OTHER_TOVRANK]

Runs `tovrank --shot 0 shot.bmp demo/game` (start-up, one pass of the main loop, the screenshot) --runs
times after one warm-up and prints the median CPU time (user + system) beside the goal of 20 ms, and
the same for a program that does nothing (`true`), which is the floor of starting any process here.
For where the time goes, run the same command under `valgrind --tool=callgrind`.
"""

import argparse
import os
import statistics
import sys
import tempfile
from pathlib import Path

from child_cpu import child_cpu_seconds

GOAL_MS = 20


def cpu_seconds(argv, env):
    return child_cpu_seconds(argv, "startup_bench", env=env)


def median_ms(argv, env, runs):
    cpu_seconds(argv, env)  # warm-up: file cache
    return statistics.median(cpu_seconds(argv, env) for _ in range(runs)) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--program", help="another tovrank to time beside this build's")
    options = parser.parse_args()
    build = Path(options.build)
    program = build / "tovrank"
    game = build / "demo" / "game"
    if not program.exists() or not (game / "start.dxr").exists():
        sys.exit(f"startup_bench: build the targets tovrank and demo in {build} first")
    with tempfile.TemporaryDirectory() as folder:
        env = dict(os.environ, APPDATA=folder, XDG_DATA_HOME=folder)
        shot = os.path.join(folder, "shot.bmp")
        programs = [("tovrank", str(program))]
        if options.program:
            programs.append(("other", options.program))
        print(f"CPU time to the demo's first frame and its screenshot, median of {options.runs} runs")
        print(f"  {'a process doing nothing':<26} {median_ms(['true'], env, options.runs):7.1f} ms")
        for label, path in programs:
            ms = median_ms([path, "--shot", "0", shot, str(game)], env, options.runs)
            print(f"  {label:<26} {ms:7.1f} ms   ({ms / GOAL_MS:4.2f}x the goal of {GOAL_MS} ms)")


if __name__ == "__main__":
    main()
