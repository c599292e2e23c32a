"""The twelve whole-set analysis functions, end to end: their errors in the
order they are checked, and what they return for Beam, Flink and Spark code."""
import json
import re

import pytest

import dadeduzevov

BEAM = """\
import apache_beam as beam
from apache_beam.transforms import window

with beam.Pipeline() as p:
    events = p | 'Read' >> beam.io.ReadFromPubSub(topic='projects/p/topics/events')
    keyed = events | 'Key' >> beam.Map(lambda e: (e['user_id'], e))
    windowed = keyed | beam.WindowInto(window.FixedWindows(60))
    grouped = windowed | 'Group' >> beam.GroupByKey()
    grouped | 'Write' >> beam.io.WriteToBigQuery('project:dataset.table')
"""

FLINK = """\
from pyflink.datastream import StreamExecutionEnvironment, CheckpointingMode
env = StreamExecutionEnvironment.get_execution_environment()
env.enable_checkpointing(60000, CheckpointingMode.EXACTLY_ONCE)
stream = env.from_collection([(1, 'a')])
keyed = stream.key_by(lambda e: e[0])
windowed = keyed.window(TumblingEventTimeWindows.of(Time.seconds(30)))
"""

SPARK = """\
from pyspark.sql import SparkSession
spark = SparkSession.builder.appName('orders').getOrCreate()
orders = spark.read.parquet('s3://bucket/orders')
users = spark.read.parquet('s3://bucket/users')
joined = orders.join(users, 'user_id')
joined.groupBy('country').count().write.parquet('s3://bucket/out')
"""

BEAM_NAMES = [
    "GraphAnalyzer",
    "HotKeyAnalyzer",
    "ShuffleAnalyzer",
    "WindowingAnalyzer",
    "StateAnalyzer",
    "CostAnalyzer",
    "ReliabilityAnalyzer",
    "BestPracticesAnalyzer",
    "DeploymentAnalyzer",
    "SynthesisEngine",
]
FLINK_NAMES = ["FlinkCheckpointAnalyzer", "FlinkStateAnalyzer", "FlinkWatermarkAnalyzer"]
SPARK_NAMES = ["SparkShuffleAnalyzer", "SparkJoinAnalyzer", "SparkStreamingAnalyzer"]

# Texts past the bounds that keep one call from growing with hostile text.
# Sources with distinct names, each read twice around a shared GroupByKey and
# Flatten (620 KB): measuring the pipeline depth exactly would take minutes.
ENTANGLED = "import apache_beam as beam\n" + "".join(
    f"s{i} = p | beam.io.ReadFromText('f')\ng = x | beam.GroupByKey()\n"
    f"s{i} = p | beam.io.ReadFromText('f')\nf = y | beam.Flatten()\n"
    for i in range(5000)
)
# 224 GroupByKey lines share one id, so each pairs with all: 100,352 entries
# of consecutive shuffles, past the 100,000 that a finding lists.
REPEATED_GROUPS = "import apache_beam as beam\n" + "x = p | beam.GroupByKey()\n" * 224
DEPTH_CUT = " (depth walk stopped at its budget; the true depth may be larger)"

BEAM_ERROR = "No Apache Beam imports detected in code"
FLINK_ERROR = (
    "No Flink DataStream/Table API constructs (pyflink import or StreamExecutionEnvironment) "
    "detected in code"
)
SPARK_ERROR = "No PySpark constructs (pyspark import, SparkSession, or SparkContext) detected in code"

# (function, framework code, analyzer names, parse error, takes rules)
ROADS = {
    "beam": (BEAM, BEAM_NAMES, BEAM_ERROR, True),
    "flink": (FLINK, FLINK_NAMES, FLINK_ERROR, False),
    "spark": (SPARK, SPARK_NAMES, SPARK_ERROR, True),
}
FUNCTIONS = [
    ("analyze", "beam", "json"),
    ("analyze_structured", "beam", "structured"),
    ("get_json_report", "beam", "json_report"),
    ("get_text_report", "beam", "text_report"),
    ("analyze_flink", "flink", "json"),
    ("analyze_flink_structured", "flink", "structured"),
    ("get_flink_json_report", "flink", "json_report"),
    ("get_flink_text_report", "flink", "text_report"),
    ("analyze_spark", "spark", "json"),
    ("analyze_spark_structured", "spark", "structured"),
    ("get_spark_json_report", "spark", "json_report"),
    ("get_spark_text_report", "spark", "text_report"),
]
FUNCTION_IDS = [name for name, _, _ in FUNCTIONS]

BAD_RULES = "cost: [1, 2]"
PROFILE_PREFIX = "Invalid data profile JSON: "
RULES_PREFIX = "Invalid rules YAML: "


def call(name, *args, **kwargs):
    return getattr(dadeduzevov, name)(*args, **kwargs)


@pytest.mark.parametrize("name,road,output", FUNCTIONS, ids=FUNCTION_IDS)
def test_code_that_does_not_parse_raises_the_parser_message(name, road, output):
    for code in ["", "print('hello')\n"]:
        with pytest.raises(RuntimeError) as info:
            call(name, code)
        assert str(info.value) == ROADS[road][2]
        assert type(info.value) is RuntimeError


@pytest.mark.parametrize("name,road,output", FUNCTIONS, ids=FUNCTION_IDS)
@pytest.mark.parametrize("profile", ["", "null", "[1, 2]", '"text"', "{", '{"key_cardinality": -1}', "{} x"])
def test_bad_profile_raises_value_error(name, road, output, profile):
    with pytest.raises(ValueError) as info:
        call(name, ROADS[road][0], profile)
    message = str(info.value)
    assert message.startswith(PROFILE_PREFIX)
    assert len(message) > len(PROFILE_PREFIX)
    assert type(info.value) is ValueError


@pytest.mark.parametrize("name,road,output", [f for f in FUNCTIONS if ROADS[f[1]][3]], ids=lambda v: v)
def test_error_order_profile_then_rules_then_parse(name, road, output):
    code = ROADS[road][0]
    # A bad profile is reported before bad rules.
    with pytest.raises(ValueError, match="^" + PROFILE_PREFIX):
        call(name, code, "", BAD_RULES)
    # Bad rules are reported before the code is parsed.
    with pytest.raises(ValueError) as info:
        call(name, "no pipeline here", "{}", BAD_RULES)
    assert str(info.value).startswith(RULES_PREFIX)
    assert len(str(info.value)) > len(RULES_PREFIX)
    # A bad profile is reported before the code is parsed, too.
    with pytest.raises(ValueError, match="^" + PROFILE_PREFIX):
        call(name, "no pipeline here", "")


def test_profile_error_carries_the_reader_message():
    with pytest.raises(ValueError) as info:
        dadeduzevov.analyze(BEAM, '{"key_cardinality": 1, "key_cardinality": 1}')
    assert "key_cardinality" in str(info.value)


def assert_registry_order(found, names):
    """Results come in registry order. The Beam set fills up as its analyzers
    are built, so for Beam this checks order and membership (the set's
    contents are the registry's own tests); the Flink and Spark sets are
    whole."""
    if names is BEAM_NAMES:
        assert found == [n for n in names if n in found]
        assert len(set(found)) == len(found)
    else:
        assert found == names


@pytest.mark.parametrize("name,road,output", FUNCTIONS, ids=FUNCTION_IDS)
def test_each_function_returns_its_form(name, road, output):
    code, names, _, _ = ROADS[road]
    value = call(name, code)
    if output == "json":
        assert isinstance(value, str)
        assert_registry_order([r["analyzer_name"] for r in json.loads(value)], names)
        # Compact: no white space between tokens, only inside strings.
        assert not any(c.isspace() for c in re.sub(r'"(?:[^"\\]|\\.)*"', "", value))
    elif output == "structured":
        assert isinstance(value, list)
        assert all(type(r).__name__ == "PyAnalysisResult" for r in value)
        assert_registry_order([r.analyzer_name for r in value], names)
    elif output == "json_report":
        found = [r["analyzer_name"] for r in json.loads(value)]
        assert_registry_order(found, names)
        if found:
            assert value.startswith('[\n  {\n    "analyzer_name": "' + found[0] + '",\n')
            assert value.endswith("\n  }\n]")
        else:
            assert value == "[]"
    else:
        assert value.startswith("=== DaDeduzevov Analysis Report ===\n\nOverall Risk Score: ")
        assert "=== Analysis Metrics ===\n\n" in value
        metrics = value.split("=== Analysis Metrics ===\n\n", 1)[1]
        found = [line.split(":", 1)[0] for line in metrics.splitlines() if line and not line.startswith(" ")]
        assert_registry_order(found, names)


def test_beam_pipeline_runs_the_beam_set():
    assert json.loads(dadeduzevov.analyze(BEAM))[0]["analyzer_name"] == "GraphAnalyzer"


@pytest.mark.parametrize("road", ["beam", "flink", "spark"])
def test_json_structured_and_report_agree(road):
    code = ROADS[road][0]
    prefix = {"beam": "", "flink": "flink_", "spark": "spark_"}[road]
    analyze = getattr(dadeduzevov, "analyze" + ("_" + road if road != "beam" else ""))
    structured = getattr(dadeduzevov, "analyze" + ("_" + road if road != "beam" else "") + "_structured")
    compact = json.loads(analyze(code))
    pretty = json.loads(getattr(dadeduzevov, f"get_{prefix}json_report")(code))
    assert compact == pretty
    objects = structured(code)
    assert len(objects) == len(compact)
    for obj, record in zip(objects, compact):
        assert obj.analyzer_name == record["analyzer_name"]
        assert obj.version == record["version"] == "0.1.0"
        assert obj.summary == record["summary"]
        assert [f.id for f in obj.findings] == [f["id"] for f in record["findings"]]
        assert set(obj.metrics) == set(record["metrics"])


@pytest.mark.parametrize("name,road,output", FUNCTIONS, ids=FUNCTION_IDS)
def test_calls_are_repeatable(name, road, output):
    code = ROADS[road][0]
    first, second = call(name, code, "{}"), call(name, code, "{}")
    if output == "structured":
        first = [(r.analyzer_name, r.summary, [f.id for f in r.findings]) for r in first]
        second = [(r.analyzer_name, r.summary, [f.id for f in r.findings]) for r in second]
    assert first == second


def test_empty_object_profile_and_empty_rules_are_accepted():
    # Empty rules are the default rules; an empty profile is a profile.
    with_profile = json.loads(dadeduzevov.analyze(BEAM, "{}", ""))
    assert with_profile == json.loads(dadeduzevov.analyze(BEAM, "{}"))
    without = json.loads(dadeduzevov.analyze(BEAM))
    assert [r["analyzer_name"] for r in with_profile] == [r["analyzer_name"] for r in without]
    # No Spark analyzer tells a present profile without values from none.
    spark = dadeduzevov.analyze_spark(SPARK, " { } ", "# only a comment\n")
    assert json.loads(spark) == json.loads(dadeduzevov.analyze_spark(SPARK))


@pytest.mark.parametrize(
    "profile,suffix,confidence",
    [
        (None, " | rough heuristic (no data profile supplied)", 0.55),
        ("{}", " | informed by data profile", 0.75),
        ("[null, null, null, null]", " | informed by data profile", 0.75),
    ],
)
def test_a_profile_without_values_is_still_a_profile(profile, suffix, confidence):
    cost = result_of("CostAnalyzer", json.loads(dadeduzevov.analyze(BEAM, profile)))
    assert cost["summary"].endswith(suffix)
    assert cost["confidence"] == confidence


def result_of(analyzer, results):
    for result in results:
        if result["analyzer_name"] == analyzer:
            return result
    pytest.skip(f"{analyzer} is not built yet")


def test_rules_reach_the_analyzers():
    default = result_of("CostAnalyzer", json.loads(dadeduzevov.analyze(BEAM)))
    pricier = result_of(
        "CostAnalyzer",
        json.loads(dadeduzevov.analyze(BEAM, None, "cost:\n  worker_machine_cost_per_hour: 35.0\n")),
    )
    assert default["metrics"] != pricier["metrics"]


def test_profile_reaches_the_analyzers():
    without = json.loads(dadeduzevov.analyze(BEAM))
    result_of("StateAnalyzer", without)
    with_profile = json.loads(
        dadeduzevov.analyze(
            BEAM,
            '{"estimated_throughput_per_sec": 500000, "average_element_size_bytes": 2048,'
            ' "key_cardinality": 10, "estimated_state_size_gb": 900.0}',
        )
    )
    assert without != with_profile


@pytest.mark.parametrize(
    "profile,rules",
    [
        ("[" * 100000, None),
        ('{"a":' * 100000, None),
        (None, "[" * 100000),
        (None, "a:\n" + "".join(" " * i + "b:\n" for i in range(1, 2000))),
    ],
    ids=["profile-arrays", "profile-objects", "rules-flow", "rules-block"],
)
def test_deep_nesting_is_refused_cleanly(profile, rules):
    with pytest.raises(ValueError) as info:
        dadeduzevov.analyze(BEAM, profile, rules)
    assert str(info.value).startswith(PROFILE_PREFIX if profile else RULES_PREFIX)


def test_nul_bytes_and_odd_unicode_in_code_are_plain_text():
    code = BEAM.replace("'Key'", "'K\x00y \u0130\u03a3 \U0001f600'")
    results = json.loads(dadeduzevov.analyze(code))
    assert results and results[0]["analyzer_name"] == "GraphAnalyzer"


def test_large_output_beyond_ascii_is_decoded_whole():
    # Past a few megabytes a text holding "✗" is decoded in pieces and
    # joined; every string must come through as the structured objects hold it.
    body = BEAM.split("\n", 2)[2]
    code = BEAM + body * 8000
    text = dadeduzevov.analyze(code)
    assert len(text.encode()) > 8 << 20
    assert "✗" in text and "\ufffd" not in text
    records = json.loads(text)
    objects = dadeduzevov.analyze_structured(code)
    assert [o.summary for o in objects] == [r["summary"] for r in records]
    for obj, record in zip(objects, records):
        assert [(f.id, f.title, f.description, f.affected_nodes) for f in obj.findings] == [
            (f["id"], f["title"], f["description"], f["affected_nodes"]) for f in record["findings"]
        ]


@pytest.mark.parametrize("code", [ENTANGLED, REPEATED_GROUPS], ids=["entangled", "repeated-groups"])
def test_texts_past_the_bounds_give_every_result(code):
    compact = json.loads(dadeduzevov.analyze(code))
    assert [r["analyzer_name"] for r in compact] == BEAM_NAMES
    assert [r.analyzer_name for r in dadeduzevov.analyze_structured(code)] == BEAM_NAMES
    assert json.loads(dadeduzevov.get_json_report(code)) == compact
    text = dadeduzevov.get_text_report(code)
    for name in BEAM_NAMES:
        assert f"\n{name}: " in text


def test_entangled_graph_gives_the_depth_found_within_the_budget():
    graph = json.loads(dadeduzevov.analyze(ENTANGLED))[0]
    assert graph["metrics"] == {
        "pipeline_depth": 6.0, "max_fan_in": 5000.0, "max_fan_out": 5000.0,
        "complexity_score": graph["metrics"]["complexity_score"], "node_count": 20000.0, "edge_count": 19999.0,
    }
    assert graph["metrics"]["complexity_score"] == pytest.approx((20000 + 19999 + 1.5 * 6 + 5000) / 20001 * 100)
    assert graph["summary"] == "Pipeline has 20000 nodes, 19999 edges, complexity score 225.0, depth 6" + DEPTH_CUT
    assert [f["id"] for f in graph["findings"]] == ["GRAPH_CYCLE"]
