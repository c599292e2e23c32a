"""Fixed cost of one call: microseconds per `analyze` call on an empty Beam
pipeline and on each Beam example in examples/, measured through the module
as users call it. Best of --repeat rounds of --calls calls each.

    python3 bench/call_cost.py [--calls 100000] [--repeat 5]

Set DADEDUZEVOV_MODULE_DIR to measure a build tree's module instead of the
installed one (to compare two builds side by side in one session). It
measures; it passes or fails nothing.
"""
import argparse
import glob
import os
import sys
import time

if os.environ.get("DADEDUZEVOV_MODULE_DIR"):
    sys.path.insert(0, os.environ["DADEDUZEVOV_MODULE_DIR"])

import dadeduzevov  # noqa: E402

EMPTY = "import apache_beam as beam\n"


def per_call_us(code, calls, repeat):
    analyze = dadeduzevov.analyze
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        for _ in range(calls):
            analyze(code)
        best = min(best, time.perf_counter() - start)
    return best / calls * 1e6


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--calls", type=int, default=100_000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    cases = [("empty Beam pipeline", EMPTY)]
    for path in sorted(glob.glob(os.path.join(root, "examples", "beam_*.py"))):
        with open(path, encoding="utf-8") as f:
            cases.append((os.path.basename(path), f.read()))
    print(f"module: {dadeduzevov.__file__}")
    for label, code in cases:
        calls = args.calls if code is EMPTY else max(1, args.calls // 10)
        print(f"{label:28} {per_call_us(code, calls, args.repeat):8.2f} us/call")


if __name__ == "__main__":
    main()
