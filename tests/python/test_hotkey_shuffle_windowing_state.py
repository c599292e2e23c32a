"""The hot-key, shuffle, windowing and state analyzers end to end: small Beam
sources through `analyze`, each of these analyzers' results compared whole.
Results are picked by analyzer name, so the checks hold however many other
analyzers run beside them."""
import json

import pytest

import dadeduzevov

PIPELINE = """\
import apache_beam as beam
from apache_beam.transforms import window

with beam.Pipeline() as p:
    events = p | 'Read' >> beam.io.ReadFromPubSub(topic='projects/p/topics/events')
    counted = events | 'Count' >> beam.ParDo(UserCountFn(), state=StateSpec('n'))
    windowed = counted | beam.WindowInto(window.FixedWindows(Duration(seconds(60))), allowed_lateness(90000))
    grouped = windowed | 'ByCustomer' >> beam.GroupByKey(customer_id)
    totals = grouped | beam.CombinePerKey(sum)
    totals | beam.io.WriteToBigQuery('project:dataset.table')
"""

PROFILE = '{"key_cardinality": 500, "estimated_state_size_gb": 750.0}'

SHARDING = (
    "Apply key sharding strategy: append a UUID or hash to distribute load. "
    "Example: sharded_key = (customer_id, hash(data) % num_shards)"
)

HOTKEY_HIGH = {
    "id": "HOTKEY_HIGH_RISK",
    "severity": "HIGH",
    "finding_type": "PerformanceRisk",
    "title": "High hot-key probability on 'customer_id'",
    "description": "Aggregating by 'customer_id' likely creates key skew. This key domain has high "
    "cardinality variance (e.g., some customers generate 100x more data than others), creating worker "
    "imbalance.",
    "affected_nodes": [],
    "recommendation": SHARDING,
    "estimated_impact": {"latency_multiplier": 3.0, "cost_delta_monthly": 500.0, "affected_records_percent": 5.0},
    "confidence": 0.82,
}

HOTKEY_MEASURED_LOW = {
    "id": "HOTKEY_LOW_CARDINALITY_MEASURED",
    "severity": "CRITICAL",
    "finding_type": "PerformanceRisk",
    "title": "Measured key cardinality (500) on 'customer_id' is dangerously low",
    "description": "The supplied data profile reports only 500 distinct key(s) for 'customer_id'. With this "
    "few partitions, traffic concentrates on a handful of workers regardless of what the key expression "
    "looks like.",
    "affected_nodes": [],
    "recommendation": "Add a synthetic sharding dimension (e.g., hash(payload) % N) to fan this key out "
    "across more partitions before aggregating.",
    "estimated_impact": {"latency_multiplier": 4.0, "cost_delta_monthly": 800.0, "affected_records_percent": 100.0},
    "confidence": 0.9,
}


def hotkey(findings, metrics, confidence):
    return {
        "analyzer_name": "HotKeyAnalyzer",
        "version": "0.1.0",
        "findings": findings,
        "metrics": {"groupbykey_count": 1.0, "cogroupbykey_count": 0.0, **metrics},
        "summary": f"Found {len(findings)} potential hot key risk(s)" if findings
        else "No obvious hot key risks detected",
        "confidence": confidence,
    }


SHUFFLE = {
    "analyzer_name": "ShuffleAnalyzer",
    "version": "0.1.0",
    "findings": [
        {
            "id": "SHUFFLE_GROUPBYKEY_1",
            "severity": "MEDIUM",
            "finding_type": "PerformanceRisk",
            "title": "Stage 1: GroupByKey shuffle operation",
            "description": "Transform 'GroupByKey' uses GroupByKey, which triggers a full shuffle. This is "
            "expensive and should be used carefully.",
            "affected_nodes": ["node_groupbykey"],
            "recommendation": "Consider using CombinePerKey instead if you're computing an associative, "
            "commutative operation (sum, count, max, etc.)",
            "estimated_impact": {"latency_multiplier": 1.8, "cost_delta_monthly": 300.0,
                                 "affected_records_percent": None},
            "confidence": 0.85,
        },
        {
            "id": "SHUFFLE_COMBINEPERKEY_2",
            "severity": "LOW",
            "finding_type": "PerformanceRisk",
            "title": "Stage 2: CombinePerKey operation (optimized)",
            "description": "Transform 'CombinePerKey' uses CombinePerKey, which is more efficient than "
            "GroupByKey for associative operations.",
            "affected_nodes": ["node_combineperkey"],
            "recommendation": None,
            "estimated_impact": None,
            "confidence": 0.9,
        },
        {
            "id": "SHUFFLE_CONSECUTIVE",
            "severity": "HIGH",
            "finding_type": "CostRisk",
            "title": "Multiple consecutive shuffle operations detected (2 stages)",
            "description": "Multiple shuffles in sequence dramatically increase cost and latency.",
            "affected_nodes": ["node_groupbykey", "node_combineperkey"],
            "recommendation": "Consider reorganizing the pipeline to minimize reshuffles. If possible, push "
            "aggregations before joins.",
            "estimated_impact": {"latency_multiplier": 3.5, "cost_delta_monthly": 1200.0,
                                 "affected_records_percent": None},
            "confidence": 0.8,
        },
    ],
    "metrics": {"shuffle_operation_count": 2.0},
    "summary": "Detected 2 shuffle operation(s) across 2 stage(s)",
    "confidence": 0.85,
}

WINDOWING = {
    "analyzer_name": "WindowingAnalyzer",
    "version": "0.1.0",
    "findings": [
        {
            "id": "WINDOWING_LONG_LATENESS",
            "severity": "MEDIUM",
            "finding_type": "CostRisk",
            "title": "Very long allowed lateness (90000 seconds)",
            "description": "Long allowed lateness causes state to be retained for days. This increases "
            "memory/disk costs significantly.",
            "affected_nodes": ["node_windowing"],
            "recommendation": "Reduce allowed lateness to match your SLA (typically 1-3 hours). Balance "
            "correctness against state cost.",
            "estimated_impact": {"latency_multiplier": None, "cost_delta_monthly": 500.0,
                                 "affected_records_percent": None},
            "confidence": 0.8,
        }
    ],
    "metrics": {"windowing_operation_count": 1.0},
    "summary": "Streaming pipeline with 1 windowing operation(s)",
    "confidence": 0.85,
}

STATEFUL = "node_pardo_usercountfn("
STATE_FINDINGS = [
    {
        "id": "STATE_UNBOUNDED_GROWTH",
        "severity": "HIGH",
        "finding_type": "ReliabilityRisk",
        "title": "Stateful ParDo detected: 'UserCountFn('",
        "description": "Stateful processing uses memory/disk. Without proper cleanup, state can grow "
        "unbounded and exhaust worker resources.",
        "affected_nodes": [STATEFUL],
        "recommendation": "Ensure state has explicit expiration logic:\n1. Set state TTL (e.g., 30 days)\n"
        "2. Implement timer-based cleanup\n3. Verify window expiration will clear state",
        "estimated_impact": {"latency_multiplier": None, "cost_delta_monthly": 1000.0,
                             "affected_records_percent": 100.0},
        "confidence": 0.85,
    },
    {
        "id": "STATE_LIFECYCLE_CHECK",
        "severity": "MEDIUM",
        "finding_type": "ReliabilityRisk",
        "title": "State lifecycle validation required",
        "description": "Verify that state cleanup aligns with window expiration and allowed lateness.",
        "affected_nodes": [STATEFUL],
        "recommendation": "Review the state spec to confirm:\n- TimerSpec is used for cleanup\n"
        "- Window expiration (+ allowed lateness) > state TTL\n- Timers are actually fired (not dead code)",
        "estimated_impact": None,
        "confidence": 0.75,
    },
    {
        "id": "STATE_HIGH_CARDINALITY",
        "severity": "HIGH",
        "finding_type": "ScalabilityRisk",
        "title": "High-cardinality state detected",
        "description": "State is keyed by a high-cardinality dimension (users, customers, etc.). This may "
        "not scale to millions of keys.",
        "affected_nodes": [STATEFUL],
        "recommendation": "For millions of unique keys, consider:\n1. Sampling approach (process subset of "
        "data)\n2. Approximate algorithms (HyperLogLog for cardinality)\n3. Tiered storage (hot keys in "
        "memory, cold in Persistent Disk)",
        "estimated_impact": {"latency_multiplier": 2.0, "cost_delta_monthly": 2000.0,
                             "affected_records_percent": None},
        "confidence": 0.7,
    },
]
STATE_CRITICAL = {
    "id": "STATE_SIZE_MEASURED_CRITICAL",
    "severity": "CRITICAL",
    "finding_type": "ScalabilityRisk",
    "title": "Measured state size (750GB) is dangerously large for 1 stateful operation(s)",
    "description": "The supplied data profile reports 750GB of state. At this size, missing TTL/cleanup "
    "logic or an unexpectedly long allowed-lateness window doesn't just add cost -- it risks checkpoint "
    "timeouts, slow restores, and worker disk pressure.",
    "affected_nodes": [STATEFUL],
    "recommendation": "Audit every stateful operation for an explicit TTL/timer-based cleanup path, and "
    "confirm allowed lateness isn't retaining state far longer than the business logic requires. Consider "
    "partitioning state across more workers if a single key's state is the dominant contributor.",
    "estimated_impact": {"latency_multiplier": None, "cost_delta_monthly": 30.0, "affected_records_percent": None},
    "confidence": 0.8,
}


def state(findings, metrics):
    return {
        "analyzer_name": "StateAnalyzer",
        "version": "0.1.0",
        "findings": findings,
        "metrics": {"stateful_operation_count": 1.0, **metrics},
        "summary": "Found 1 stateful operation(s); state management requires careful review",
        "confidence": 0.8,
    }


OURS = ["HotKeyAnalyzer", "ShuffleAnalyzer", "WindowingAnalyzer", "StateAnalyzer"]


def results_by_name(text):
    results = json.loads(text)
    names = [r["analyzer_name"] for r in results]
    assert len(set(names)) == len(names)
    return {r["analyzer_name"]: r for r in results}, names


CASES = {
    "defaults": (None, None, [
        hotkey([HOTKEY_HIGH], {}, 0.75), SHUFFLE, WINDOWING, state(STATE_FINDINGS, {}),
    ]),
    "profile": (PROFILE, None, [
        hotkey([HOTKEY_MEASURED_LOW], {"data_profile_key_cardinality": 500.0}, 0.85),
        SHUFFLE,
        WINDOWING,
        state(STATE_FINDINGS + [STATE_CRITICAL], {"data_profile_state_size_gb": 750.0}),
    ]),
    "rules": (
        '{"key_cardinality": 100000, "estimated_state_size_gb": 750.0}',
        "hotkey:\n  high_cardinality_downgrade_threshold: 200000\nstate:\n  large_measured_state_size_gb: 750.0\n",
        [
            hotkey([dict(HOTKEY_HIGH, confidence=0.88)], {"data_profile_key_cardinality": 100000.0}, 0.85),
            SHUFFLE,
            WINDOWING,
            state(STATE_FINDINGS, {"data_profile_state_size_gb": 750.0}),
        ],
    ),
}


@pytest.mark.parametrize("case", sorted(CASES))
def test_results_of_the_four_analyzers_whole(case):
    profile, rules, expected = CASES[case]
    results, names = results_by_name(dadeduzevov.analyze(PIPELINE, profile, rules))
    # Registry order: right after GraphAnalyzer.
    assert names[:5] == ["GraphAnalyzer"] + OURS
    for want in expected:
        assert results[want["analyzer_name"]] == want


def test_downgraded_hot_key_quotes_the_measured_cardinality():
    results, _ = results_by_name(dadeduzevov.analyze(PIPELINE, '{"key_cardinality": 100000}'))
    [finding] = results["HotKeyAnalyzer"]["findings"]
    assert (finding["severity"], finding["confidence"]) == ("MEDIUM", 0.88)
    assert finding["description"] == (
        "Aggregating by 'customer_id' matches a high-risk key pattern, but the supplied data profile "
        "measured a large key cardinality (100000), which reduces the likelihood of a small number of keys "
        "dominating traffic."
    )


BATCH = """\
import apache_beam as beam
lines = p | beam.io.ReadFromText('gs://bucket/in.txt')
words = lines | beam.ParDo(SplitFn())
lines | beam.io.WriteToText('gs://bucket/out')
"""


def test_batch_pipeline_without_grouping_or_state():
    results, _ = results_by_name(dadeduzevov.analyze(BATCH, '{"estimated_state_size_gb": 900.0}'))
    assert results["HotKeyAnalyzer"] == hotkey([], {}, 0.75) | {
        "metrics": {"groupbykey_count": 0.0, "cogroupbykey_count": 0.0}}
    assert results["ShuffleAnalyzer"] == {
        "analyzer_name": "ShuffleAnalyzer", "version": "0.1.0", "findings": [],
        "metrics": {"shuffle_operation_count": 0.0}, "summary": "No shuffle operations detected",
        "confidence": 0.95,
    }
    assert results["WindowingAnalyzer"] == {
        "analyzer_name": "WindowingAnalyzer", "version": "0.1.0", "findings": [],
        "metrics": {"windowing_operation_count": 0.0},
        "summary": "Batch pipeline detected; windowing not applicable", "confidence": 0.9,
    }
    assert results["StateAnalyzer"] == {
        "analyzer_name": "StateAnalyzer", "version": "0.1.0", "findings": [],
        "metrics": {"stateful_operation_count": 0.0}, "summary": "No stateful operations detected",
        "confidence": 0.95,
    }


def test_text_report_carries_the_four_summaries():
    report = dadeduzevov.get_text_report(PIPELINE)
    for section in [
        "HotKeyAnalyzer: Found 1 potential hot key risk(s)\n  groupbykey_count: 1.00\n  cogroupbykey_count: 0.00\n\n",
        "ShuffleAnalyzer: Detected 2 shuffle operation(s) across 2 stage(s)\n  shuffle_operation_count: 2.00\n\n",
        "WindowingAnalyzer: Streaming pipeline with 1 windowing operation(s)\n  windowing_operation_count: 1.00\n\n",
        "StateAnalyzer: Found 1 stateful operation(s); state management requires careful review\n"
        "  stateful_operation_count: 1.00\n\n",
    ]:
        assert section in report


CONSECUTIVE_DESCRIPTION = "Multiple shuffles in sequence dramatically increase cost and latency."


@pytest.mark.parametrize(
    "lines, entries, description",
    [
        (223, 99458, CONSECUTIVE_DESCRIPTION),
        (224, 100352, CONSECUTIVE_DESCRIPTION + " The affected nodes list the first 100000 entries; 352 more are "
         "left out."),
        (2000, 8000000, CONSECUTIVE_DESCRIPTION + " The affected nodes list the first 100000 entries; 7900000 more "
         "are left out."),
    ],
)
def test_consecutive_shuffles_past_the_bound_are_counted_and_listed_in_part(lines, entries, description):
    # Adjacent GroupByKey lines share one id, so each pairs with every one:
    # 2 * lines * lines entries.
    code = "import apache_beam as beam\n" + "g = x | beam.GroupByKey()\n" * lines
    results, names = results_by_name(dadeduzevov.analyze(code))
    assert len(names) == 10
    shuffle = results["ShuffleAnalyzer"]
    assert shuffle["summary"] == f"Detected {lines} shuffle operation(s) across {lines} stage(s)"
    consecutive = shuffle["findings"][-1]
    assert consecutive["id"] == "SHUFFLE_CONSECUTIVE"
    assert consecutive["title"] == f"Multiple consecutive shuffle operations detected ({entries} stages)"
    assert consecutive["description"] == description
    assert consecutive["affected_nodes"] == ["node_groupbykey"] * min(entries, 100000)
