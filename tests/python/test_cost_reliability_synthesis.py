"""Cost, reliability, best-practice, deployment and synthesis results of small
Beam sources, end to end through `analyze` and `get_text_report`. Each result
is picked by its analyzer's name, and each text section by its heading line,
so the other analyzers of the set may come and go around them."""
import json

import pytest

import dadeduzevov

EMPTY = "import apache_beam as beam\n"

# Eight nodes: a Pub/Sub source, two ParDos (one parsing, one with a side
# input), GroupByKey, CombinePerKey, GroupByKey and CoGroupByKey from the
# CoGroupByKey line, and a sink.
PIPELINE = """\
import apache_beam as beam

with beam.Pipeline() as p:
    lines = p | beam.io.ReadFromPubSub(topic='t')
    parsed = lines | beam.ParDo(ParseJson())
    keyed = parsed | beam.ParDo(KeyFn(), beam.pvalue.AsSingleton(side))
    grouped = keyed | beam.GroupByKey()
    totals = grouped | beam.CombinePerKey(sum)
    joined = totals | beam.CoGroupByKey()
    joined | beam.io.WriteToBigQuery('p:d.t')
"""

NO_CONFIG = {
    "id": "DEPLOY_NO_CONFIG",
    "severity": "MEDIUM",
    "finding_type": "ConfigurationIssue",
    "title": "No deployment configuration provided",
    "description": "Pipeline deployment settings (worker type, autoscaling, region) not specified. "
    "Will use Dataflow defaults.",
    "affected_nodes": [],
    "recommendation": "Provide deployment config: worker_machine_type, min/max_workers, region, "
    "streaming_engine setting",
    "estimated_impact": None,
    "confidence": 0.8,
}
DEPLOYMENT = {
    "analyzer_name": "DeploymentAnalyzer",
    "version": "0.1.0",
    "findings": [NO_CONFIG],
    "metrics": {},
    "summary": "Found 1 deployment configuration issue(s)",
    "confidence": 0.8,
}
MULTIPLE_SHUFFLES = {
    "id": "COST_MULTIPLE_SHUFFLES",
    "severity": "HIGH",
    "finding_type": "CostRisk",
    "title": "Multiple shuffle operations (4) detected",
    "description": "Each shuffle is expensive. Multiple shuffles multiply the cost.",
    "affected_nodes": [],
    "recommendation": "Reorganize the pipeline to minimize shuffles. Pre-aggregate before joins when possible.",
    "estimated_impact": {"latency_multiplier": None, "cost_delta_monthly": 24.0, "affected_records_percent": None},
    "confidence": 0.8,
}
NO_ERROR_HANDLING_RECOMMENDATION = (
    "Implement one of:\n1. Try-catch with side output for failed records\n"
    "2. Dead-letter queue pattern\n3. Graceful fallback value"
)

EXPECTED = {
    "empty": {
        "CostAnalyzer": {
            "analyzer_name": "CostAnalyzer",
            "version": "0.1.0",
            "findings": [],
            "metrics": {
                "estimated_compute_cost_per_month": 0.0,
                "estimated_shuffle_cost_per_month": 0.0,
                "estimated_state_cost_per_month": 0.0,
                "estimated_total_cost_per_month": 0.0,
            },
            "summary": "Estimated monthly cost: $0 (low) | Compute: $0 | Shuffle: $0 | State: $0 | "
            "rough heuristic (no data profile supplied)",
            "confidence": 0.55,
        },
        "ReliabilityAnalyzer": {
            "analyzer_name": "ReliabilityAnalyzer",
            "version": "0.1.0",
            "findings": [
                {
                    "id": "RELIABILITY_NO_SINK",
                    "severity": "CRITICAL",
                    "finding_type": "ReliabilityRisk",
                    "title": "Pipeline has no sink/output",
                    "description": "The pipeline processes data but has no output. All data is discarded.",
                    "affected_nodes": [],
                    "recommendation": "Add a sink operation (WriteToBigQuery, WriteToPubSub, etc.)",
                    "estimated_impact": {
                        "latency_multiplier": None,
                        "cost_delta_monthly": None,
                        "affected_records_percent": 100.0,
                    },
                    "confidence": 0.99,
                }
            ],
            "metrics": {
                "has_error_handling": 0.0,
                "has_dead_letter_queue": 0.0,
                "has_side_outputs": 0.0,
                "reliability_score": 55.0,
            },
            "summary": "Reliability score: 55/100 | Error handling: \u2717 | DLQ: \u2717 | Sinks: 0",
            "confidence": 0.75,
        },
        "BestPracticesAnalyzer": {
            "analyzer_name": "BestPracticesAnalyzer",
            "version": "0.1.0",
            "findings": [],
            "metrics": {
                "groupbykey_count": 0.0,
                "combineperkey_count": 0.0,
                "side_input_count": 0.0,
                "shuffle_operation_count": 0.0,
                "rule_violations": 0.0,
            },
            "summary": "Found 0 best practice violation(s). Potential savings: $500-$2,000/month",
            "confidence": 0.8,
        },
        "DeploymentAnalyzer": DEPLOYMENT,
        "SynthesisEngine": {
            "analyzer_name": "SynthesisEngine",
            "version": "0.1.0",
            "findings": [
                {
                    "id": "SYNTHESIS_EXECUTIVE_SUMMARY",
                    "severity": "INFO",
                    "finding_type": "ConfigurationIssue",
                    "title": "DaDeduzevov Analysis Complete",
                    "description": "Risk Score Breakdown:\n- Performance: 100/100\n- Reliability: 50/100\n"
                    "- Cost Efficiency: 100/100",
                    "affected_nodes": [],
                    "recommendation": "Pipeline appears ready for production. Monitor metrics after deployment.",
                    "estimated_impact": None,
                    "confidence": 0.9,
                }
            ],
            "metrics": {
                "overall_risk_score": 82.5,
                "performance_score": 100.0,
                "reliability_score": 50.0,
                "cost_efficiency_score": 100.0,
            },
            "summary": "DaDeduzevov Executive Summary: Overall Risk Score 82/100 (EXCELLENT - Production Ready) | "
            "Performance 100 | Reliability 50 | Cost Efficiency 100",
            "confidence": 0.9,
        },
    },
    "pipeline": {
        "CostAnalyzer": {
            "analyzer_name": "CostAnalyzer",
            "version": "0.1.0",
            "findings": [MULTIPLE_SHUFFLES],
            "metrics": {
                "estimated_compute_cost_per_month": 28.0,
                "estimated_shuffle_cost_per_month": 60.0,
                "estimated_state_cost_per_month": 0.0,
                "estimated_total_cost_per_month": 88.0,
            },
            "summary": "Estimated monthly cost: $88 (low) | Compute: $28 | Shuffle: $60 | State: $0 | "
            "rough heuristic (no data profile supplied)",
            "confidence": 0.55,
        },
        "ReliabilityAnalyzer": {
            "analyzer_name": "ReliabilityAnalyzer",
            "version": "0.1.0",
            "findings": [
                {
                    "id": "RELIABILITY_NO_ERROR_HANDLING",
                    "severity": "HIGH",
                    "finding_type": "ReliabilityRisk",
                    "title": "'ParseJson(' lacks error handling",
                    "description": "Transform 'ParseJson(' performs parsing/decoding but has no visible error "
                    "handling. Malformed input will cause silent failures or exceptions.",
                    "affected_nodes": ["node_pardo_parsejson("],
                    "recommendation": NO_ERROR_HANDLING_RECOMMENDATION,
                    "estimated_impact": {
                        "latency_multiplier": None,
                        "cost_delta_monthly": None,
                        "affected_records_percent": 0.1,
                    },
                    "confidence": 0.85,
                }
            ],
            "metrics": {
                "has_error_handling": 0.0,
                "has_dead_letter_queue": 0.0,
                "has_side_outputs": 0.0,
                "reliability_score": 55.0,
            },
            "summary": "Reliability score: 55/100 | Error handling: \u2717 | DLQ: \u2717 | Sinks: 1",
            "confidence": 0.75,
        },
        "BestPracticesAnalyzer": {
            "analyzer_name": "BestPracticesAnalyzer",
            "version": "0.1.0",
            "findings": [
                {
                    "id": "BESTPRAC_PREFER_COMBINEPERKEY",
                    "severity": "MEDIUM",
                    "finding_type": "PerformanceRisk",
                    "title": "Use CombinePerKey instead of GroupByKey",
                    "description": "Found 2 GroupByKey operations vs 1 CombinePerKey. For associative, "
                    "commutative operations (sum, count, max, min), CombinePerKey is 20-30% faster and "
                    "parallelizable.",
                    "affected_nodes": ["node_groupbykey", "node_groupbykey"],
                    "recommendation": "Analyze GroupByKey operations. Replace with CombinePerKey where "
                    "applicable: beam.CombinePerKey(SumFn()) instead of GroupByKey().CombineValues(sum)",
                    "estimated_impact": {
                        "latency_multiplier": 0.75,
                        "cost_delta_monthly": -300.0,
                        "affected_records_percent": None,
                    },
                    "confidence": 0.85,
                },
                {
                    "id": "BESTPRAC_SIDE_INPUT_SIZE",
                    "severity": "LOW",
                    "finding_type": "PerformanceRisk",
                    "title": "Found 1 side input(s)",
                    "description": "Side inputs are broadcast to all workers. Large objects increase network "
                    "overhead.",
                    "affected_nodes": [],
                    "recommendation": "If side inputs >100MB, consider using BigTable, BigQuery, or external "
                    "lookup instead of broadcasting.",
                    "estimated_impact": {
                        "latency_multiplier": 1.1,
                        "cost_delta_monthly": 100.0,
                        "affected_records_percent": None,
                    },
                    "confidence": 0.65,
                },
                {
                    "id": "BESTPRAC_EXCESSIVE_RESHUFFLING",
                    "severity": "HIGH",
                    "finding_type": "CostRisk",
                    "title": "Excessive reshuffling (4 shuffle operations)",
                    "description": "Multiple shuffles dramatically increase cost. Each shuffle writes data to "
                    "shuffle storage.",
                    "affected_nodes": ["node_groupbykey", "node_combineperkey", "node_groupbykey",
                                       "node_cogroupbykey"],
                    "recommendation": "Reorganize pipeline to minimize shuffles. Group related aggregations "
                    "together. Use pre-aggregation before joins.",
                    "estimated_impact": {
                        "latency_multiplier": 2.5,
                        "cost_delta_monthly": 1500.0,
                        "affected_records_percent": None,
                    },
                    "confidence": 0.8,
                },
            ],
            "metrics": {
                "groupbykey_count": 2.0,
                "combineperkey_count": 1.0,
                "side_input_count": 1.0,
                "shuffle_operation_count": 4.0,
                "rule_violations": 3.0,
            },
            "summary": "Found 3 best practice violation(s). Potential savings: $500-$2,000/month",
            "confidence": 0.8,
        },
        "DeploymentAnalyzer": DEPLOYMENT,
        # p = 100 - 40 (shuffles) - 15 (size) + 10 (combine) - 15 (GroupByKey);
        # r = 100 - 10 (parsing) - 20 (Pub/Sub without window); c = 100 - 60.
        # 50.5 rounds to the even 50.
        "SynthesisEngine": {
            "analyzer_name": "SynthesisEngine",
            "version": "0.1.0",
            "findings": [
                {
                    "id": "SYNTHESIS_EXECUTIVE_SUMMARY",
                    "severity": "MEDIUM",
                    "finding_type": "ConfigurationIssue",
                    "title": "DaDeduzevov Analysis Complete",
                    "description": "Risk Score Breakdown:\n- Performance: 40/100\n- Reliability: 70/100\n"
                    "- Cost Efficiency: 40/100",
                    "affected_nodes": [],
                    "recommendation": "Address critical findings before deploying to production.",
                    "estimated_impact": None,
                    "confidence": 0.9,
                }
            ],
            "metrics": {
                "overall_risk_score": 50.5,
                "performance_score": 40.0,
                "reliability_score": 70.0,
                "cost_efficiency_score": 40.0,
            },
            "summary": "DaDeduzevov Executive Summary: Overall Risk Score 50/100 (WARNING - Address Before "
            "Production) | Performance 40 | Reliability 70 | Cost Efficiency 40",
            "confidence": 0.9,
        },
    },
}
SOURCES = {"empty": EMPTY, "pipeline": PIPELINE}
CASES = [(source, name) for source in EXPECTED for name in EXPECTED[source]]


def result_of(name, results):
    matching = [r for r in results if r["analyzer_name"] == name]
    assert len(matching) == 1, name
    return matching[0]


def test_the_five_close_the_beam_set_in_order():
    names = [r["analyzer_name"] for r in json.loads(dadeduzevov.analyze(EMPTY))]
    assert names[-5:] == [
        "CostAnalyzer",
        "ReliabilityAnalyzer",
        "BestPracticesAnalyzer",
        "DeploymentAnalyzer",
        "SynthesisEngine",
    ]


@pytest.mark.parametrize("source,name", CASES)
def test_whole_result(source, name):
    results = json.loads(dadeduzevov.analyze(SOURCES[source]))
    assert result_of(name, results) == EXPECTED[source][name]


def metric_sections(report):
    """Analyzer name -> (summary, set of metric lines) of the text report."""
    sections = {}
    for block in report.split("=== Analysis Metrics ===\n\n", 1)[1].split("\n\n"):
        if block:
            heading, *metrics = block.split("\n")
            name, summary = heading.split(": ", 1)
            sections[name] = (summary, set(metrics))
    return sections


@pytest.mark.parametrize("source,name", CASES)
def test_text_report_section(source, name):
    expected = EXPECTED[source][name]
    section = metric_sections(dadeduzevov.get_text_report(SOURCES[source]))[name]
    metric_lines = {f"  {key}: {value:.2f}" for key, value in expected["metrics"].items()}
    assert section == (expected["summary"], metric_lines)


def test_text_report_lists_high_findings_with_their_recommendations():
    report = dadeduzevov.get_text_report(PIPELINE)
    high = report.split("\U0001f7e0 HIGH PRIORITY ISSUES\n", 1)[1].split("\n\n", 2)[1]
    for title, recommendation in [
        (MULTIPLE_SHUFFLES["title"], MULTIPLE_SHUFFLES["recommendation"]),
        ("'ParseJson(' lacks error handling", NO_ERROR_HANDLING_RECOMMENDATION),
        (
            "Excessive reshuffling (4 shuffle operations)",
            "Reorganize pipeline to minimize shuffles. Group related aggregations together. "
            "Use pre-aggregation before joins.",
        ),
    ]:
        assert f"  \u2022 {title}\n    \u2192 {recommendation}\n" in high + "\n"


def test_profile_and_rules_price_the_measured_volume():
    # 1000 elements/s of 1 KiB for 30 days is 2471.923828125 GiB per shuffle.
    profile = (
        '{"estimated_throughput_per_sec": 1000, "average_element_size_bytes": 1024, '
        '"estimated_state_size_gb": 5.0}'
    )
    rules = "cost:\n  dataflow_shuffle_cost_per_gb: 0.1\n"
    cost = result_of("CostAnalyzer", json.loads(dadeduzevov.analyze(PIPELINE, profile, rules)))
    assert cost["metrics"] == {
        "estimated_compute_cost_per_month": 28.0,
        "estimated_shuffle_cost_per_month": 988.76953125,
        "estimated_state_cost_per_month": 0.2,
        "estimated_total_cost_per_month": 1016.96953125,
    }
    assert cost["findings"] == [
        dict(MULTIPLE_SHUFFLES, estimated_impact={
            "latency_multiplier": None, "cost_delta_monthly": 395.5078125, "affected_records_percent": None})
    ]
    assert cost["summary"] == (
        "Estimated monthly cost: $1017 (high) | Compute: $28 | Shuffle: $989 | State: $0 | "
        "informed by data profile"
    )
    assert cost["confidence"] == 0.75

