#!/usr/bin/env python3
"""Compares two directories of golden renders written with VELMORA_DUMP_GOLDEN
(raw 32-bit float samples) and prints, per render, the peak level, the largest
sample difference and the level of the difference signal relative to the
render's own level, in dB.

    scripts/compare-renders.py OLD_DIR NEW_DIR
"""
import array
import math
import pathlib
import sys


def db(x):
    return 20.0 * math.log10(x) if x > 0.0 else float("-inf")


def load(path):
    values = array.array("f")
    values.frombytes(path.read_bytes())
    return values


def main():
    old_dir, new_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    print(f"{'render':32} {'peak dBFS':>10} {'max diff dBFS':>14} {'diff re signal dB':>18}")
    worst = float("-inf")
    for old_path in sorted(old_dir.glob("*.f32")):
        old, new = load(old_path), load(new_dir / old_path.name)
        if len(old) != len(new):
            sys.exit(f"{old_path.name}: lengths differ")
        peak = max(abs(x) for x in old)
        largest = max(abs(a - b) for a, b in zip(old, new))
        signal = math.sqrt(sum(x * x for x in old) / len(old))
        difference = math.sqrt(sum((a - b) ** 2 for a, b in zip(old, new)) / len(old))
        relative = db(difference) - db(signal) if signal > 0.0 else float("-inf")
        worst = max(worst, db(largest))
        print(f"{old_path.stem:32} {db(peak):10.1f} {db(largest):14.1f} {relative:18.1f}")
    print(f"largest difference anywhere: {worst:.1f} dBFS")


if __name__ == "__main__":
    main()
