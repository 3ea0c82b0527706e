"""Times the demo game's whole headless play-through and reports frames per second and peak memory.

    python3 bench/demo_playthrough.py BUILD_DIR [--runs 5] [--frames 1500]

Two runs of tovrank, side by side, several times each:
  - the play-through of demo/playthrough.txt from the title to `quit` (what the end-to-end test plays);
  - the same walk without the final Quit click, staying in the last room for --frames frames, which
    gives the steady frame rate of a room with a palette and animated sprites.
Each figure is the median of the runs; frames per second are also given as a multiple of the game's
own 15 frames per second (how much faster than real time the headless engine plays). Beside the wall
time, the frames per second of CPU time (user + system of the run) are given: they hardly depend on
what else the machine is doing. The last room's own rate comes from two runs that stay there for
--frames and for a fifth of them: the frames between divided by the CPU time between.
"""

import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
PLAYTHROUGH = HERE.parent / "demo" / "playthrough.txt"
GAME_TEMPO = 15


def playthrough_arguments(drop_last_click):
    lines = [line.split("#", 1)[0].split() for line in PLAYTHROUGH.read_text().splitlines()]
    options = [words for words in lines if words]
    if drop_last_click:
        last_click = max(i for i, words in enumerate(options) if words[0] == "--click")
        del options[last_click]
    return [word for words in options for word in words]


def run_once(program, game, frames, arguments, shot):
    """(wall seconds, frames played, peak resident kilobytes of the runs so far, CPU seconds)."""
    start = time.perf_counter()
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run([program, "--shot", str(frames), shot] + arguments + [game],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=False)
    seconds = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    peak = after.ru_maxrss
    log = result.stdout.decode("latin-1")
    ended = re.search(r"\[einde\] .* na (\d+) frames", log)
    if result.returncode != 0 or not ended:
        sys.exit(f"demo_playthrough: the run failed (status {result.returncode}):\n{log[-2000:]}")
    return seconds, int(ended.group(1)), peak, cpu


def measure(label, program, game, frames, arguments, runs):
    with tempfile.TemporaryDirectory() as folder:
        shot = os.path.join(folder, "shot.bmp")
        run_once(program, game, frames, arguments, shot)  # warm-up: file cache, page cache
        samples = [run_once(program, game, frames, arguments, shot) for _ in range(runs)]
    seconds = statistics.median(s[0] for s in samples)
    cpu = statistics.median(s[3] for s in samples)
    played = samples[0][1]
    peak_mb = max(s[2] for s in samples) / 1024
    fps = played / seconds
    cpu_fps = played / cpu if cpu > 0 else float("inf")
    print(f"{label:<28} {played:>6} frames  {seconds * 1000:8.1f} ms  {fps:9.0f} frames/s "
          f"({fps / GAME_TEMPO:6.0f} x real time)  CPU {cpu * 1000:8.1f} ms  {cpu_fps:9.0f} frames/s of CPU  "
          f"peak {peak_mb:6.1f} MB")
    return played, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="build folder holding tovrank and demo/game")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--frames", type=int, default=1500)
    options = parser.parse_args()
    build = Path(options.build)
    program = str(build / "tovrank")
    game = str(build / "demo" / "game")
    if not Path(program).exists() or not Path(game, "start.dxr").exists():
        sys.exit(f"demo_playthrough: build the targets tovrank and demo in {build} first")
    print(f"median of {options.runs} runs each, after one warm-up")
    measure("play-through to quit", program, game, 200, playthrough_arguments(False), options.runs)
    short_frames = options.frames // 5
    short = measure(f"play-through + {short_frames} frames", program, game, short_frames,
                    playthrough_arguments(True), options.runs)
    long = measure(f"play-through + {options.frames} frames", program, game, options.frames,
                   playthrough_arguments(True), options.runs)
    # The two runs differ only in the frames spent in the last room.
    extra_cpu = long[1] - short[1]
    room_fps = (long[0] - short[0]) / extra_cpu if extra_cpu > 0 else float("inf")
    print(f"last room alone: {room_fps:9.0f} frames/s of CPU (goal >= 10,000)")


if __name__ == "__main__":
    main()
