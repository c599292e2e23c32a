"""Prints what dadeduzevov says about a pipeline file.

Usage: python examples/report.py [PIPELINE.py]
"""
import sys

import dadeduzevov


def main(argv: list[str]) -> int:
    path = argv[1] if len(argv) > 1 else "examples/beam_wordcount.py"
    with open(path, encoding="utf-8") as f:
        code = f.read()
    print(f"dadeduzevov {dadeduzevov.__version__}: {path} ({len(code.splitlines())} lines)")
    report = getattr(dadeduzevov, "get_text_report", None)
    if report is not None:
        print(report(code))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
