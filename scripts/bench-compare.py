#!/usr/bin/env python3
"""Runs two builds of the project's benchmark in turn (A B, B A, ...) and prints,
for each benchmark, both realtime factors' medians and the median of the
round-by-round ratios A/B: on a machine whose speed drifts, the ratio of runs
made side by side is the figure to compare.

    scripts/bench-compare.py A/velmora_bench B/velmora_bench [--filter REGEX] [--rounds N]
"""
import argparse
import re
import statistics
import subprocess


def run(binary, pattern, seconds):
    out = subprocess.run([binary, f"--benchmark_filter={pattern}", f"--benchmark_min_time={seconds}"],
                         capture_output=True, text=True, check=True).stdout
    factors = {}
    for line in out.splitlines():
        match = re.match(r"(\S+)\s.*realtime_factor=([\d.]+)(k?)", line)
        if match:
            factors[match.group(1)] = float(match.group(2)) * (1000.0 if match.group(3) else 1.0)
    return factors


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--filter", default="BM_DefaultSettings$|BM_VocoderMode|BM_DualFrozenTwoLayers|BM_ReverbCore")
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--seconds", type=float, default=0.2, help="minimum time of each benchmark in each run")
    args = parser.parse_args()

    results = {args.a: {}, args.b: {}}
    for round_index in range(args.rounds):
        order = (args.a, args.b) if round_index % 2 == 0 else (args.b, args.a)
        for binary in order:
            for name, factor in run(binary, args.filter, args.seconds).items():
                results[binary].setdefault(name, []).append(factor)

    print(f"{'benchmark':34} {'A':>10} {'B':>10} {'A/B':>7}  (min ... max of {args.rounds} rounds)")
    for name, a_factors in results[args.a].items():
        b_factors = results[args.b].get(name, [])
        ratios = [x / y for x, y in zip(a_factors, b_factors)]
        if not ratios:
            continue
        print(f"{name:34} {statistics.median(a_factors):9.1f}x {statistics.median(b_factors):9.1f}x "
              f"{statistics.median(ratios):7.3f}  ({min(ratios):.3f} ... {max(ratios):.3f})")


if __name__ == "__main__":
    main()
