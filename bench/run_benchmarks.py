"""Runs every benchmark of a release build, one after the other, and prints each one's figures.

    python3 bench/run_benchmarks.py BUILD_DIR

Each entry names a program of the build (or a script given the build folder) and the goal its ratio
is read against; the program prints its own figures and ratios. A benchmark that is missing from the
build is reported and skipped, one that fails makes the whole run fail.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# (title, command relative to the build folder, goal as printed beside the figures)
BENCHMARKS = [
    ("stage composition", ["bench/renderer_bench"], "compose within 2.5x a plain copy at scale 1, 3x at 2, 3 and 4; a 4x stage at >= 120 frames/s"),
    ("headless playback", ["bench/playback_bench"], "frames per second of a busy movie"),
    ("demo play-through", [sys.executable, os.path.join(HERE, "demo_playthrough.py"), "{build}"],
     ">= 10,000 frames/s in the last room"),
    ("start-up", [sys.executable, os.path.join(HERE, "startup_bench.py"), "{build}"],
     "<= 20 ms of CPU to the demo's first frame"),
    ("mixer", ["bench/audio_bench"], "a mixed block far below the 23.2 ms it plays for"),
    ("CD audio", ["bench/cd_audio_bench"], "reading and mixing a second of a track far below 1 s"),
    ("Cinepak", ["bench/video_bench"], "a key frame far below 1/15 s"),
    ("movie files", ["bench/moviefiles_bench"], "reading a movie of 2000 members"),
    ("CD-image unpack", [sys.executable, os.path.join(HERE, "iso_unpack_bench.py"), "{build}"],
     "cooked no slower than xorriso, raw within 1.5x a copy of the bytes"),
    ("Lingo against Lua", [sys.executable, os.path.join(HERE, "lingo_vs_lua.py"), "{build}"],
     "each workload within 1.5x Lua 5.4"),
]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    failed = []
    for title, command, goal in BENCHMARKS:
        argv = [part.replace("{build}", build) for part in command]
        if not os.path.isabs(argv[0]) and argv[0] != sys.executable:
            argv[0] = os.path.join(build, argv[0])
        print(f"\n=== {title} (goal: {goal})", flush=True)
        if not os.path.exists(argv[0]):
            print(f"not built: {argv[0]}")
            continue
        if subprocess.run(argv).returncode != 0:
            failed.append(title)
    if failed:
        sys.exit("failed: " + ", ".join(failed))


if __name__ == "__main__":
    main()
