"""Prints what dadeduzevov says about a pipeline file: an Apache Beam, PyFlink
or PySpark source, told apart by the imports each parser looks for.

Usage: python examples/report.py [PIPELINE.py]
"""
import sys

import dadeduzevov

# Tried in this order; the first whose parser recognises the text reports it.
# A parser that finds none of its imports raises RuntimeError.
FRAMEWORKS = [
    ("Apache Beam", dadeduzevov.get_text_report),
    ("PyFlink", dadeduzevov.get_flink_text_report),
    ("PySpark", dadeduzevov.get_spark_text_report),
]


def main(argv: list[str]) -> int:
    path = argv[1] if len(argv) > 1 else "examples/beam_wordcount.py"
    try:
        with open(path, encoding="utf-8") as f:
            code = f.read()
    except (OSError, UnicodeDecodeError) as e:
        print(f"report.py: cannot read {path}: {e}", file=sys.stderr)
        return 1
    for framework, report in FRAMEWORKS:
        try:
            text = report(code)
        except RuntimeError:
            continue
        print(f"dadeduzevov {dadeduzevov.__version__}: {path} ({len(code.splitlines())} lines, {framework})")
        print(text, end="")
        return 0
    print(f"report.py: {path} is no Apache Beam, PyFlink or PySpark pipeline "
          "(none of their imports found)", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
