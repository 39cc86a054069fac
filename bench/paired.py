#!/usr/bin/env python3
"""Times two commands in pairs, each run of the second right after a run of the first, so that a change in the
machine's load between runs lands on both sides. The time it takes to start a process (measured with `true`) is
taken off both. Prints one line of JSON: the medians of both (seconds), the start cost, and the median and
quartiles of the pairs' ratios first/second.

Usage: paired.py RUNS FIRST-COMMAND... -- SECOND-COMMAND...   (output of both goes to /dev/null)
"""
import json
import statistics
import subprocess
import sys
import time


def timed(command):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main():
    runs = int(sys.argv[1])
    rest = sys.argv[2:]
    split = rest.index("--")
    first, second = rest[:split], rest[split + 1:]
    for _ in range(3):
        timed(first)
        timed(second)
    start_cost = statistics.median(timed(["true"]) for _ in range(31))
    pairs = [(timed(first) - start_cost, timed(second) - start_cost) for _ in range(runs)]
    ratios = sorted(a / b for a, b in pairs)
    quartile = runs // 4
    print(json.dumps({
        "first": statistics.median(a for a, _ in pairs),
        "second": statistics.median(b for _, b in pairs),
        "start_cost": start_cost,
        "ratio": statistics.median(ratios),
        "ratio_low": ratios[quartile],
        "ratio_high": ratios[runs - 1 - quartile],
        "runs": runs,
    }))


main()
