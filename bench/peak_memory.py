"""Peak resident memory of one call on hostile or huge inputs, each case in a
fresh process: the process builds its input, resets its peak (Linux
/proc/self/clear_refs), makes the call, and reports how far its peak rose
above its resident size just before the call. The goal is at most three times
the input size plus a constant.

    python3 bench/peak_memory.py [--mb 50] [--only NAME]

Set DADEDUZEVOV_MODULE_DIR to measure a build tree's module instead of the
installed one. It measures; it passes or fails nothing.
"""
import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# Each case: (name, function, recipe for its arguments). A recipe is Python
# source evaluated in the child with `mb` (megabytes) and `gen` (python_bench's
# generators) in scope; it yields (args, the size in bytes that counts as input).
CASES = [
    ("analyze, generated text", "analyze",
     "big(gen.BEAM_HEAD, gen.BEAM_SHAPES, mb)"),
    ("analyze_flink, generated text", "analyze_flink",
     "big(gen.FLINK_HEAD, gen.FLINK_SHAPES, mb)"),
    ("analyze_spark, generated text", "analyze_spark",
     "big(gen.SPARK_HEAD, gen.SPARK_SHAPES, mb)"),
    ("analyze, 10 MB single line", "analyze",
     "one_line('import apache_beam as beam; ', ' | beam.GroupByKey()')"),
    ("analyze_flink, 10 MB single line", "analyze_flink",
     "one_line('from pyflink.datastream import StreamExecutionEnvironment; ', '.key_by(f)')"),
    ("analyze_spark, 10 MB single line", "analyze_spark",
     "one_line('from pyspark.sql import SparkSession; ', '.groupBy(x)')"),
    ("analyze, million-deep JSON profile", "analyze",
     "deep_profile()"),
    ("analyze, billion-laughs rules", "analyze",
     "laughs()"),
    ("parse_pipeline, 1M lines", "parse_pipeline",
     "lines(gen.BEAM_HEAD, gen.BEAM_SHAPES, 1_000_000)"),
]

CHILD = r"""
import json, os, sys
if os.environ.get("DADEDUZEVOV_MODULE_DIR"):
    sys.path.insert(0, os.environ["DADEDUZEVOV_MODULE_DIR"])
sys.path.insert(0, HERE)
import dadeduzevov
import python_bench as gen

def big(head, shapes, mb):
    code = gen.generate(head, shapes, 1000)
    code = gen.generate(head, shapes, int(1000 * mb * 1e6 / len(code)))
    return (code,), len(code.encode())

def lines(head, shapes, n):
    code = gen.generate(head, shapes, n)
    return (code,), len(code.encode())

def one_line(head, piece):
    code = head + "p" + piece * (10_000_000 // len(piece))
    return (code,), len(code.encode())

def deep_profile():
    depth = 1_000_000
    # Under a key the reader ignores, so it must walk the whole nesting.
    profile = '{"ignored": ' + "[" * depth + "]" * depth + ', "key_cardinality": 5}'
    return ("import apache_beam as beam\n", profile), len(profile)

def laughs():
    rules = 'a0: &a0 ["lol","lol","lol","lol","lol","lol","lol","lol","lol","lol"]\n'
    for i in range(1, 10):
        rules += f"a{i}: &a{i} [" + ",".join([f"*a{i-1}"] * 10) + "]\n"
    # Under a key the reader ignores: expanding the alias would make 10**10 strings.
    rules += "ignored: *a9\nhotkey:\n  low_cardinality_threshold: 5\n"
    return ("import apache_beam as beam\n", None, rules), len(rules)

def status(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024

args, size = eval(RECIPE)
function = getattr(dadeduzevov, FUNCTION)
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
before = status("VmRSS")
try:
    function(*args)
    outcome = "ok"
except Exception as error:
    outcome = type(error).__name__ + ": " + str(error)[:60]
peak = status("VmHWM")
print(json.dumps({"size": size, "rise": peak - before, "outcome": outcome}))
"""


def run(function, recipe, mb):
    source = (f"HERE = {HERE!r}\nFUNCTION = {function!r}\nRECIPE = {recipe!r}\nmb = {mb!r}\n" + CHILD)
    done = subprocess.run([sys.executable, "-c", source], capture_output=True, text=True)
    if done.returncode != 0:
        return None, done.stderr.strip().splitlines()[-1:] or [f"exit {done.returncode}"]
    return json.loads(done.stdout.strip().splitlines()[-1]), None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mb", type=float, default=50.0, help="size of the generated texts")
    parser.add_argument("--only", help="run the cases whose name contains this text")
    options = parser.parse_args()
    print(f"{'case':38} {'input MB':>9} {'peak rise MB':>13} {'x input':>8}  outcome")
    for name, function, recipe in CASES:
        if options.only and options.only not in name:
            continue
        report, error = run(function, recipe, options.mb)
        if report is None:
            print(f"{name:38} failed: {error}")
            continue
        size, rise = report["size"], report["rise"]
        print(f"{name:38} {size / 1e6:9.2f} {rise / 1e6:13.1f} {rise / size:8.2f}  {report['outcome']}")


if __name__ == "__main__":
    main()
