"""Python-level benchmark of the analysis functions, measured through the
module as users call it (argument matching, conversions and all).

    python3 bench/python_bench.py [--lines 1000000] [--seconds 2] [--findings 100000]

Prints calls per second of `analyze` on a 50-line Beam pipeline and on each
Beam example in examples/, then the throughput of `analyze`, `analyze_flink`
and `analyze_spark` on generated input of --lines lines, then the time
`parse_pipeline` takes to build its object and a read of `nodes` takes to
build its node objects, per node at a quarter, half and all of --lines (equal
figures per node mean time linear in the node count), then the time of
`prioritize_findings` and `merge_results` on --findings findings. The
generated text mixes transforms with ordinary code, blank lines and comments,
and names its transforms mostly distinctly (a counter in each name), so the
graph grows with the input. It measures; it passes or fails nothing.
"""
import argparse
import glob
import os
import sys
import time

import dadeduzevov

BEAM_SHAPES = [
    "        words_{0} = lines_{0} | 'Split{0}' >> beam.ParDo(ExtractWordsFn{0}())",
    "    # group the words of stage {0} before counting them",
    "        total_{0} = sum(value for value in values_{0} if value > {0})",
    "",
    "        grouped_{0} = pairs_{0} | 'Group{0}' >> beam.GroupByKey()",
    "        logging.info('processed %d elements in stage %d', count_{0}, {0})",
    "        windowed_{0} = words_{0} | beam.WindowInto(window.FixedWindows(Duration(seconds({0}))))",
    "    def process(self, element, timestamp=beam.DoFn.TimestampParam):",
    "        counts_{0} = grouped_{0} | 'Count{0}' >> beam.CombinePerKey(sum)",
    "        result = {{'key': element[0], 'value': element[1] * {0}}}",
    "        events_{0} = p | 'Read{0}' >> beam.io.ReadFromPubSub(topic='projects/p/topics/t{0}')",
    "        return [x for x in result.items() if x is not None]",
    "        counts_{0} | 'Write{0}' >> beam.io.WriteToBigQuery('project:dataset.table_{0}')",
    "    if options.view_as(StandardOptions).streaming:",
]
BEAM_HEAD = "import apache_beam as beam\nfrom apache_beam import window\n"

FLINK_SHAPES = [
    "    keyed_{0} = stream_{0}.key_by(lambda e: e.user_{0})",
    "    # aggregate the events of stage {0} per user",
    "    windowed_{0} = keyed_{0}.window(TumblingEventTimeWindows.of(Time.seconds({0})))",
    "",
    "    total_{0} = sum(value for value in values_{0} if value > {0})",
    "    state_{0} = ValueStateDescriptor('count_{0}', Types.LONG())",
    "    logging.info('processed %d elements in stage %d', count_{0}, {0})",
    "    result_{0} = windowed_{0}.reduce(lambda a, b: (a[0], a[1] + b[1]))",
    "    sliding_{0} = keyed_{0}.window(SlidingProcessingTimeWindows.of(Time.minutes({0}), Time.seconds(10)))",
    "    result_{0}.print()",
]
FLINK_HEAD = (
    "from pyflink.datastream import StreamExecutionEnvironment, CheckpointingMode\n"
    "env = StreamExecutionEnvironment.get_execution_environment()\n"
    "env.enable_checkpointing(60000, CheckpointingMode.EXACTLY_ONCE)\n"
    "env.set_state_backend(EmbeddedRocksDBStateBackend(True))\n"
    "strategy = WatermarkStrategy.for_bounded_out_of_orderness(Duration.of_seconds(5))\n"
)

SPARK_SHAPES = [
    "joined_{0} = orders_{0}.join(users_{0}, 'user_id_{0}')",
    "# aggregate the orders of stage {0} per user",
    "grouped_{0} = joined_{0}.groupBy('user_id_{0}').agg(F.sum('amount'))",
    "",
    "total_{0} = sum(value for value in values_{0} if value > {0})",
    "repart_{0} = grouped_{0}.repartition({0})",
    "logging.info('processed %d rows in stage %d', count_{0}, {0})",
    "cached_{0} = repart_{0}.cache()",
    "distinct_{0} = cached_{0}.distinct()",
    "small_{0} = broadcast(dims_{0})",
]
SPARK_HEAD = (
    "from pyspark.sql import SparkSession\n"
    "import pyspark.sql.functions as F\n"
    "spark = SparkSession.builder.appName('bench').getOrCreate()\n"
    "spark.conf.set('spark.sql.shuffle.partitions', '400')\n"
)


def generate(head, shapes, lines):
    out = [head]
    first = head.count("\n")
    out.extend(shapes[i % len(shapes)].format(i) + "\n" for i in range(first, lines))
    return "".join(out)


def calls_per_second(function, code, seconds):
    function(code)  # warm the caches of the interpreter and the allocator
    calls = 0
    start = time.perf_counter()
    while True:
        function(code)
        calls += 1
        elapsed = time.perf_counter() - start
        if elapsed >= seconds:
            return calls / elapsed


def best_time(function, code, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        function(code)
        best = min(best, time.perf_counter() - start)
    return best


def result_utilities(findings, repeats):
    """Times the result utilities on `findings` findings from real analyses:
    two findings per result of a 25-step chain (depth and fusion), gathered
    into one result by merge_results itself."""
    chain = "import apache_beam as beam\nwith beam.Pipeline() as p:\n" + "".join(
        f"    s{i} = {'p' if i == 0 else f's{i - 1}'} | 'S{i}' >> beam.ParDo(F{i}())\n" for i in range(25))
    (one,) = dadeduzevov.analyze_structured(chain)
    per_result = len(one.findings)
    count = max(1, findings // per_result)
    gathered = dadeduzevov.merge_results([[one] * count])
    lists = [[one] * 100 for _ in range(max(1, count // 100))]
    print(f"\nresult utilities on {count * per_result} findings (best of {repeats})")
    cases = [
        ("prioritize_findings", dadeduzevov.prioritize_findings, gathered),
        ("merge_results", dadeduzevov.merge_results, lists),
    ]
    for name, function, argument in cases:
        seconds = best_time(function, argument, repeats)
        print(f"  {name:20} {seconds * 1000:9.1f} ms  {count * per_result / seconds / 1e6:6.2f} M findings/s")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--seconds", type=float, default=2.0)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--findings", type=int, default=100_000)
    options = parser.parse_args(argv[1:])

    print(f"dadeduzevov {dadeduzevov.__version__}, Python {sys.version.split()[0]}")
    print("\ncalls per second of analyze")
    small = generate(BEAM_HEAD, BEAM_SHAPES, 50)
    print(f"  {'generated, 50 lines':40} {calls_per_second(dadeduzevov.analyze, small, options.seconds):10.0f}")
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")
    for path in sorted(glob.glob(os.path.join(root, "beam_*.py"))):
        with open(path, encoding="utf-8") as f:
            code = f.read()
        label = f"{os.path.basename(path)}, {len(code.splitlines())} lines"
        print(f"  {label:40} {calls_per_second(dadeduzevov.analyze, code, options.seconds):10.0f}")

    print(f"\nthroughput on {options.lines} generated lines (best of {options.repeats})")
    roads = [
        ("analyze", dadeduzevov.analyze, BEAM_HEAD, BEAM_SHAPES),
        ("analyze_flink", dadeduzevov.analyze_flink, FLINK_HEAD, FLINK_SHAPES),
        ("analyze_spark", dadeduzevov.analyze_spark, SPARK_HEAD, SPARK_SHAPES),
    ]
    for name, function, head, shapes in roads:
        code = generate(head, shapes, options.lines)
        seconds = best_time(function, code, options.repeats)
        size = len(code.encode("utf-8"))
        print(
            f"  {name:16} {seconds * 1000:9.1f} ms  {options.lines / seconds / 1e6:6.2f} M lines/s"
            f"  {size / seconds / 1e6:7.1f} MB/s"
        )

    print(f"\nparse_pipeline on generated Beam text (best of {options.repeats})")
    for lines in (options.lines // 4, options.lines // 2, options.lines):
        code = generate(BEAM_HEAD, BEAM_SHAPES, lines)
        pipeline = dadeduzevov.parse_pipeline(code)
        nodes = pipeline.node_count()
        del pipeline
        parse = best_time(dadeduzevov.parse_pipeline, code, options.repeats)
        read = best_time(lambda p: p.nodes, dadeduzevov.parse_pipeline(code), options.repeats)
        print(
            f"  {lines:8} lines {nodes:8} nodes  parse_pipeline {parse * 1000:8.1f} ms"
            f" {parse / nodes * 1e9:6.0f} ns/node  .nodes {read * 1000:8.1f} ms {read / nodes * 1e9:6.0f} ns/node"
        )
    result_utilities(options.findings, options.repeats)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
