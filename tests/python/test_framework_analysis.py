"""Flink and Spark jobs end to end: each fixture job through the entry
functions, compared with its reviewed report (tests/golden) as whole text."""
import json
import pathlib

import pytest

import dadeduzevov

TESTS = pathlib.Path(__file__).resolve().parent.parent

# (framework, fixture name, data profile)
JOBS = [
    ("flink", "risky_settings", None),
    ("flink", "stateful_unprotected", '{"key_cardinality": 40}'),
    ("flink", "hourly_checkpoints", None),
    ("flink", "rocksdb_full_snapshots", None),
    ("spark", "batch_orders", None),
    ("spark", "stream_unconfigured", '{"key_cardinality": 12}'),
    ("spark", "stream_configured", None),
]
IDS = [f"{framework}-{name}" for framework, name, _ in JOBS]


def read(path):
    return (TESTS / path).read_text(encoding="utf-8")


@pytest.mark.parametrize("framework,name,profile", JOBS, ids=IDS)
def test_json_of_every_entry_function_is_the_reviewed_report(framework, name, profile):
    code = read(f"fixtures/{framework}/{name}.py")
    golden = read(f"golden/{framework}_{name}.json")
    assert getattr(dadeduzevov, f"get_{framework}_json_report")(code, profile) == golden
    # The compact form holds the same tokens without white space between them.
    compact = json.dumps(json.loads(golden), separators=(",", ":"), ensure_ascii=False)
    assert getattr(dadeduzevov, f"analyze_{framework}")(code, profile) == compact


@pytest.mark.parametrize("framework,name", [("flink", "risky_settings"), ("spark", "batch_orders")])
def test_text_report_is_the_reviewed_report(framework, name):
    code = read(f"fixtures/{framework}/{name}.py")
    assert getattr(dadeduzevov, f"get_{framework}_text_report")(code) == read(f"golden/{framework}_{name}.txt")


def test_spark_join_rules_come_from_the_rules_text():
    code = read("fixtures/spark/batch_orders.py")
    default = json.loads(dadeduzevov.analyze_spark(code))[1]
    assert [f["id"] for f in default["findings"]] == [
        "SPARK_BROADCAST_THRESHOLD_DISABLED", "SPARK_JOIN_HIGH_RISK_KEY", "SPARK_EXPLICIT_BROADCAST_USED"]
    # Only the spark_join section reaches the join analyzer.
    rules = "hotkey:\n  high_risk_patterns: [customer]\nspark_join:\n  high_risk_patterns: [country]\n"
    tuned = json.loads(dadeduzevov.analyze_spark(code, None, rules))[1]
    assert [f["id"] for f in tuned["findings"]] == [
        "SPARK_BROADCAST_THRESHOLD_DISABLED", "SPARK_EXPLICIT_BROADCAST_USED"]


def test_flink_analyzers_take_no_rules_and_read_the_profile():
    code = read("fixtures/flink/risky_settings.py")
    state = json.loads(dadeduzevov.analyze_flink(code, '{"key_cardinality": 250000}'))[1]
    hot_key = state["findings"][1]
    assert (hot_key["id"], hot_key["severity"], hot_key["confidence"]) == (
        "FLINK_KEYED_STATE_HOT_KEY_RISK", "MEDIUM", 0.85)
