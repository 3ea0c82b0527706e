"""CPU time (user + system) of one child process, the measure the side-by-side benchmarks compare."""

import resource
import subprocess
import sys


def child_cpu_seconds(argv, what, **run_options):
    """Runs argv to its end and returns its CPU seconds; ends the benchmark (named `what`) on failure."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    result = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **run_options)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if result.returncode != 0:
        sys.exit(f"{what}: {argv[0]} failed ({result.returncode}): {result.stderr.decode()[-500:]}")
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
