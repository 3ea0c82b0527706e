"""The Lingo interpreter against Lua 5.4 on four workloads, side by side.

    python3 bench/lingo_vs_lua.py BUILD_DIR [--runs 5] [--only WORKLOAD]

Each workload is a handler of a compiled movie (fixtures/lingo_workloads.py), run by bench/lingo_bench,
and the same algorithm as a Lua script (lua/workloads.lua) run by lua5.4. Both report the CPU time of
the workload alone, start-up left out. The two run in turn, Lingo then Lua, --runs times; the medians
and their ratio (Lingo / Lua) are printed per workload, and the two must return the same number.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LUA_SCRIPT = os.path.join(HERE, "lua", "workloads.lua")
GOAL = 1.5

# (workload, size): sized so that Lua takes a few hundredths of a second.
WORKLOADS = [
    ("integerLoop", 4000000),
    ("recursiveCalls", 30),
    ("listAppendIndex", 300000),
    ("itemChunks", 200000),
]


def run(argv):
    """(result, CPU seconds) as the program prints them."""
    out = subprocess.run(argv, check=True, capture_output=True, text=True).stdout.split()
    return int(out[0]), float(out[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only")
    args = parser.parse_args()
    lua = shutil.which("lua5.4")
    if not lua:
        sys.exit("lua5.4 is not installed")
    bench = os.path.join(os.path.abspath(args.build), "bench", "lingo_bench")
    movie = os.path.join(os.path.abspath(args.build), "bench", "generated", "lingo_workloads.dir")
    print(f"{'workload':<16} {'size':>9} {'Lingo s':>9} {'Lua s':>9} {'ratio':>7}  (goal <= {GOAL}x)")
    worst = 0.0
    for name, size in WORKLOADS:
        if args.only and name != args.only:
            continue
        lingo_times, lua_times = [], []
        for _ in range(args.runs):
            lingo_result, lingo_seconds = run([bench, movie, name, str(size)])
            lua_result, lua_seconds = run([lua, LUA_SCRIPT, name, str(size)])
            if lingo_result != lua_result:
                sys.exit(f"{name}: Lingo returned {lingo_result}, Lua {lua_result}")
            lingo_times.append(lingo_seconds)
            lua_times.append(lua_seconds)
        lingo_median = statistics.median(lingo_times)
        lua_median = statistics.median(lua_times)
        ratio = lingo_median / lua_median if lua_median > 0 else float("inf")
        worst = max(worst, ratio)
        print(f"{name:<16} {size:>9} {lingo_median:>9.4f} {lua_median:>9.4f} {ratio:>6.2f}x", flush=True)
    print(f"worst ratio {worst:.2f}x")


if __name__ == "__main__":
    main()
