#!/usr/bin/env python3
"""Runs every libFuzzer program of a clang fuzz build for a fixed time, keeps the new inputs that
raise coverage in the committed corpus (within its caps) and reports crashes.

    python3 fuzz/run_fuzzers.py --build build-fuzz [--seconds 60] [--jobs 2] [target ...]

Each target runs over its committed corpus (fuzz/corpus/<target>/) and its seeds (listed by the build
in <build>/fuzz/fuzz_targets.tsv); new inputs go to a work folder. Afterwards libFuzzer's merge picks
from the committed corpus and the work folder the inputs that add coverage beyond the seeds; files
over the size cap are dropped, then the largest ones until the target's corpus is under the count and
total caps, and the result replaces fuzz/corpus/<target>/. Crash, timeout and leak reproducers stay in
<build>/fuzz-artifacts/<target>/; any of them makes the exit status 1.
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent
CORPUS = SOURCE / "corpus"
MAX_FILES = 64
MAX_TOTAL_BYTES = 1 << 20
MAX_FILE_BYTES = 64 * 1024
# Per input: a hang past this many seconds is a fault, as is memory past the limit.
LIBFUZZER_OPTIONS = ["-timeout=10", "-rss_limit_mb=2560", "-print_final_stats=1"]
SEED_PREFIX = "seed-"


def read_manifest(build):
    targets = {}
    for line in (build / "fuzz" / "fuzz_targets.tsv").read_text().splitlines():
        name, *seeds = line.split("\t")
        if name:
            targets[name] = [Path(seed) for seed in seeds if seed]
    return targets


def seed_files(seeds):
    for seed in seeds:
        if seed.is_dir():
            yield from sorted(path for path in seed.rglob("*") if path.is_file())
        elif seed.is_file():
            yield seed


def capped(files):
    """The files kept: none over the size cap, then the largest dropped until under the caps. `files`
    come in the order merge chose them, which ties keep."""
    kept = [path for path in files if path.stat().st_size <= MAX_FILE_BYTES]
    while kept and (len(kept) > MAX_FILES or sum(path.stat().st_size for path in kept) > MAX_TOTAL_BYTES):
        largest = max(kept, key=lambda path: path.stat().st_size)
        kept.remove(largest)
    return kept


def merge_into_corpus(program, corpus, work, seeds, merge_folder, log, environment):
    """Replaces `corpus` by the inputs of `corpus` and `work` that add coverage beyond the seeds."""
    shutil.rmtree(merge_folder, ignore_errors=True)
    merge_folder.mkdir(parents=True)
    # The seeds go first into the merged folder, so only inputs covering more are added to it.
    for index, seed in enumerate(seed_files(seeds)):
        shutil.copyfile(seed, merge_folder / f"{SEED_PREFIX}{index:04d}")
    before = set(os.listdir(merge_folder))
    with open(log, "a") as out:
        subprocess.run([str(program), "-merge=1", *LIBFUZZER_OPTIONS, str(merge_folder), str(corpus), str(work)],
                       stdout=out, stderr=subprocess.STDOUT, check=False, env=environment)
    added = [merge_folder / name for name in sorted(os.listdir(merge_folder)) if name not in before]
    # Merge adds inputs smallest first; keep that order for the caps.
    added.sort(key=lambda path: path.stat().st_size)
    kept = capped(added)
    shutil.rmtree(corpus, ignore_errors=True)
    corpus.mkdir(parents=True)
    total = 0
    for path in kept:
        data = path.read_bytes()
        (corpus / hashlib.sha1(data).hexdigest()).write_bytes(data)
        total += len(data)
    shutil.rmtree(merge_folder, ignore_errors=True)
    return len(kept), total


def last_status(log_text):
    """Executions, cov and ft from libFuzzer's last status line."""
    runs = re.findall(r"^#(\d+)\s+\S+\s+cov: (\d+) ft: (\d+)", log_text, re.MULTILINE)
    executed = re.findall(r"stat::number_of_executed_units: (\d+)", log_text)
    if not runs:
        return None
    execs, cov, ft = runs[-1]
    return int(executed[-1]) if executed else int(execs), int(cov), int(ft)


def fuzzer_environment(temporary):
    """Targets that need files write them to the temporary folder. libFuzzer ends its processes
    without the targets' clean-up, so each target gets a folder of its own that is removed after it."""
    environment = dict(os.environ)
    environment["TMPDIR"] = str(temporary)
    return environment


def temporary_folder(name):
    # Memory is quicker than disk for the many small files of the disc and pack targets.
    shm = "/dev/shm" if os.path.isdir("/dev/shm") and os.access("/dev/shm", os.W_OK) else None
    return Path(tempfile.mkdtemp(prefix=f"tovrank-fuzz-{name}-", dir=shm))


def run_target(build, name, seeds, seconds):
    program = build / "fuzz" / f"fuzz_{name}"
    artifacts = build / "fuzz-artifacts" / name
    work = build / "fuzz-work" / name
    corpus = CORPUS / name
    log = build / "fuzz-artifacts" / f"{name}.log"
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    artifacts.mkdir(parents=True, exist_ok=True)
    corpus.mkdir(parents=True, exist_ok=True)
    folders = [str(seed) for seed in seeds if seed.is_dir()]
    files = [str(seed) for seed in seeds if seed.is_file()]
    command = [str(program), str(work), str(corpus), *folders, f"-max_total_time={seconds}",
               f"-artifact_prefix={artifacts}/", *LIBFUZZER_OPTIONS]
    if files:
        command.append("-seed_inputs=" + ",".join(files))
    temporary = temporary_folder(name)
    try:
        environment = fuzzer_environment(temporary)
        started = time.monotonic()
        with open(log, "w") as out:
            code = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, check=False,
                                  env=environment).returncode
        elapsed = time.monotonic() - started
        status = last_status(log.read_text(errors="replace"))
        kept = merge_into_corpus(program, corpus, work, seeds, build / "fuzz-work" / f"{name}-merged", log,
                                 environment)
    finally:
        shutil.rmtree(temporary, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    faults = sorted(str(path) for path in artifacts.iterdir() if path.is_file())
    return {"name": name, "seconds": elapsed, "status": status, "exit": code, "faults": faults, "kept": kept,
            "log": log}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("targets", nargs="*")
    args = parser.parse_args()
    build = args.build.resolve()
    manifest = read_manifest(build)
    names = args.targets or list(manifest)
    unknown = [name for name in names if name not in manifest]
    if unknown:
        sys.exit(f"unknown fuzz targets: {', '.join(unknown)}")
    missing = [name for name in names if not (build / "fuzz" / f"fuzz_{name}").exists()]
    if missing:
        sys.exit(f"not built (a clang build with -DTOVRANK_BUILD_FUZZERS=ON is needed): {', '.join(missing)}")

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda name: run_target(build, name, manifest[name], args.seconds), names))

    print(f"{'target':<16} {'seconds':>7} {'executions':>11} {'cov':>6} {'ft':>7} {'corpus':>14}  result")
    failed = False
    for result in results:
        execs, cov, ft = result["status"] or (0, 0, 0)
        files, total = result["kept"]
        ok = result["exit"] == 0 and not result["faults"]
        failed = failed or not ok
        print(f"{result['name']:<16} {result['seconds']:>7.0f} {execs:>11} {cov:>6} {ft:>7} "
              f"{files:>3} files {total // 1024:>4} KB  {'ok' if ok else 'FAULT, see ' + str(result['log'])}")
        for fault in result["faults"]:
            print(f"    {fault}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
