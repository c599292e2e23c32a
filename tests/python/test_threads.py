"""Every function called from eight threads at once gives each caller the
answer a serial call gives. The module holds the interpreter lock for a whole
call and keeps no state between calls, so nothing may leak from one call into
another, whatever the interleaving."""
import math
import sys
import threading

import dadeduzevov as d
from result_lists import analysed
from test_analysis import BEAM, FLINK, SPARK

PROFILE = '{"estimated_throughput_per_sec": 5000.0, "average_element_size_bytes": 512, "key_cardinality": 50}'
RULES = "cost:\n  worker_machine_cost_per_hour: 1.5\nspark_join:\n  low_cardinality_threshold: 10\n"
NAMES = ["SynthesisEngine", "GraphAnalyzer", "CostAnalyzer"]
RESULTS = analysed(25) + d.analyze_structured(BEAM, PROFILE, RULES)
OTHER = d.analyze_spark_structured(SPARK) + analysed(2)

# One call of every function, with arguments that reach its main path, and a
# few that raise: (function name, arguments).
CALLS = [
    ("analyze", (BEAM, PROFILE, RULES)),
    ("analyze_structured", (BEAM, PROFILE)),
    ("parse_pipeline", (BEAM,)),
    ("analyze_flink", (FLINK, PROFILE)),
    ("analyze_flink_structured", (FLINK,)),
    ("analyze_spark", (SPARK, PROFILE, RULES)),
    ("analyze_spark_structured", (SPARK,)),
    ("get_available_analyzers", ()),
    ("analyze_with_analyzers", (BEAM, NAMES, PROFILE)),
    ("get_json_report", (BEAM,)),
    ("get_text_report", (BEAM, PROFILE, RULES)),
    ("analyze_and_format", (BEAM, NAMES, "text")),
    ("get_flink_json_report", (FLINK,)),
    ("get_flink_text_report", (FLINK, PROFILE)),
    ("get_spark_json_report", (SPARK,)),
    ("get_spark_text_report", (SPARK, None, RULES)),
    ("get_pipeline_complexity_score", (BEAM,)),
    ("get_pipeline_summary", (BEAM,)),
    ("filter_findings_by_severity", (RESULTS, 2)),
    ("get_node_types_in_pipeline", (BEAM,)),
    ("validate_pipeline_syntax", (BEAM,)),
    ("get_pipeline_stats", (BEAM,)),
    ("get_severity_summary", (RESULTS,)),
    ("deduplicate_findings", (RESULTS + RESULTS,)),
    ("compare_results", (RESULTS, OTHER)),
    ("rank_analyzers_by_impact", (RESULTS,)),
    ("search_findings", (RESULTS, "fusion")),
    ("merge_results", ([RESULTS, OTHER],)),
    ("calculate_risk_score", (RESULTS,)),
    ("get_fix_recommendations", (RESULTS,)),
    ("get_analyzer_performance", (RESULTS,)),
    ("calculate_quality_score", (RESULTS,)),
    ("prioritize_findings", (RESULTS,)),
    ("create_result_snapshot", (RESULTS,)),
    # Error paths: the same exception and message in every thread.
    ("analyze", ("no pipeline",)),
    ("analyze", (BEAM, "{")),
    ("analyze_spark", (SPARK, None, "cost: [1]")),
    ("analyze_with_analyzers", (BEAM, ["Nope"])),
    ("filter_findings_by_severity", (RESULTS, 2**40)),
]

# Attributes whose value differs between two calls by design: a fresh random
# pipeline id, and the clock.
VARYING = {"id": "PyPipelineIR", "timestamp_unix": "PyResultSnapshot"}


def plain(value):
    """A comparable form of what a function returned: records become the
    values of their attributes, read through their getters."""
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dict):
        return sorted((k, plain(v)) for k, v in value.items())
    if isinstance(value, float):
        return "nan" if math.isnan(value) else value
    if value is None or isinstance(value, (str, int, bool)):
        return value
    kind = type(value).__name__
    fields = [(name, plain(getattr(value, name))) for name, attribute in vars(type(value)).items()
              if type(attribute).__name__ == "getset_descriptor" and VARYING.get(name) != kind]
    return (kind, repr(value) if kind not in VARYING.values() else None, fields)


def outcome(name, args):
    try:
        return "ok", plain(getattr(d, name)(*args))
    except Exception as error:  # every error is compared, type and message
        return type(error).__name__, str(error), getattr(error, "__notes__", None)


def test_the_table_reaches_every_function():
    functions = {name for name, value in vars(d).items() if callable(value) and not isinstance(value, type)}
    assert {name for name, _ in CALLS} == functions


def test_eight_threads_at_once_get_the_serial_answers():
    expected = [outcome(name, args) for name, args in CALLS]
    assert sum(e[0] == "ok" for e in expected) == 34
    rounds = 15
    start = threading.Barrier(8)
    mismatches = []

    def worker(offset):
        start.wait()
        for r in range(rounds):
            # Each thread walks the table from its own place, so that
            # different functions overlap.
            for i in range(len(CALLS)):
                k = (i + offset * 5 + r) % len(CALLS)
                got = outcome(*CALLS[k])
                if got != expected[k]:
                    mismatches.append((CALLS[k][0], got, expected[k]))

    threads = [threading.Thread(target=worker, args=(t,)) for t in range(8)]
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-5)  # hand the lock over between calls as often as possible
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(interval)
    assert mismatches == []
