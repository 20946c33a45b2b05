#!/usr/bin/env python3
"""The median wall time of a command, in seconds, after one warm-up run.

    median_time.py RUNS COMMAND [ARGS...]

The benchmark scripts time each tool with it. Output goes nowhere; a
command that fails stops the benchmark.
"""
import subprocess
import sys
import time

runs, cmd = int(sys.argv[1]), sys.argv[2:]
subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times.append(time.perf_counter() - start)
print("%.4f" % sorted(times)[len(times) // 2])
