"""Result scoring and ranking: the scores in their arithmetic width, the
ordered work lists with their ties, and the record classes they return."""
import inspect
import math
import time

import pytest

import dadeduzevov
from result_lists import analysed, finding, result

RECORD_CLASSES = {
    "PySeveritySummary": ["critical_count", "high_count", "medium_count", "low_count", "info_count"],
    "PyResultComparison": ["findings_added", "findings_removed", "findings_unchanged",
                           "severity_changed"],
    "PyAnalyzerRanking": ["analyzer_name", "finding_count", "avg_confidence"],
    "PyFindingRecommendation": ["finding_id", "recommendation", "priority", "estimated_effort_hours"],
    "PyAnalyzerPerformance": ["analyzer_name", "finding_count", "avg_confidence",
                              "total_impact_score"],
    "PyPrioritizedFinding": ["finding_id", "priority_score", "recommendation"],
    "PyResultSnapshot": ["timestamp_unix", "total_findings", "critical_count", "analyzer_count",
                         "overall_risk_score"],
}


def scores(severities):
    """One result holding a finding of each severity given."""
    return [result("A", [finding(f"F{i}", s) for i, s in enumerate(severities)])]


def fields(record):
    return tuple(getattr(record, name) for name in RECORD_CLASSES[type(record).__name__])


# --- empty lists and results without findings ---------------------------------


def test_empty_list():
    before = int(time.time())
    snapshot = dadeduzevov.create_result_snapshot([])
    assert before <= snapshot.timestamp_unix <= int(time.time())
    assert fields(snapshot)[1:] == (0, 0, 0, 0.0)
    assert dadeduzevov.prioritize_findings([]) == []
    assert dadeduzevov.calculate_risk_score([]) == 0.0
    assert fields(dadeduzevov.get_severity_summary([])) == (0, 0, 0, 0, 0)
    assert dadeduzevov.calculate_quality_score([]) == 0.0
    assert dadeduzevov.get_fix_recommendations([]) == []
    assert dadeduzevov.get_analyzer_performance([]) == []
    assert dadeduzevov.rank_analyzers_by_impact([]) == []


def test_results_without_findings():
    empty = analysed(1) + [result("B"), result("C")]
    assert dadeduzevov.calculate_risk_score(empty) == 0.0
    assert dadeduzevov.calculate_quality_score(empty) == 100.0
    assert fields(dadeduzevov.create_result_snapshot(empty))[1:] == (0, 0, 3, 0.0)
    assert dadeduzevov.get_analyzer_performance(empty) == []
    assert dadeduzevov.rank_analyzers_by_impact(empty) == []


# --- the scores ---------------------------------------------------------------


@pytest.mark.parametrize("severities, risk, snapshot_risk", [
    (["CRITICAL"], 100.0, 100.0),
    (["INFO", "INFO"], 20.0, 20.0),
    (["CRITICAL", "INFO", "INFO"], 46.666666666666664, 46.666664123535156),
    (["CRITICAL", "LOW", "LOW", "INFO", "INFO"], 44.00000000000001, 44.0),
])
def test_the_two_risk_scores_differ_in_width(severities, risk, snapshot_risk):
    results = scores(severities)
    assert dadeduzevov.calculate_risk_score(results) == risk
    assert dadeduzevov.create_result_snapshot(results).overall_risk_score == snapshot_risk


def test_risk_counts_over_every_result():
    results = scores(["CRITICAL"]) + [result("B", [finding("X", "INFO")]), result("C")]
    assert dadeduzevov.calculate_risk_score(results) == 60.0


@pytest.mark.parametrize("confidences, quality", [
    ([0.5, 0.75], 62.5),
    ([0.1, 0.2], 15.000000953674316),  # summed and divided in 32 bits
    ([0.9], 90.0),
])
def test_quality_is_the_mean_confidence_in_32_bits(confidences, quality):
    results = [result("A", [finding(f"F{i}", "LOW", confidence=c) for i, c in enumerate(confidences)])]
    assert dadeduzevov.calculate_quality_score(results) == quality


def test_quality_on_a_real_analysis():
    assert dadeduzevov.calculate_quality_score(analysed(25)) == 72.5


def test_severity_summary_counts_every_result():
    results = scores(["HIGH", "CRITICAL", "HIGH", "INFO"]) + [result("B", [finding("X", "LOW")])]
    summary = dadeduzevov.get_severity_summary(results)
    assert fields(summary) == (1, 2, 0, 1, 1)
    assert repr(summary) == str(summary) == "SeveritySummary(critical=1, high=2, medium=0, low=1, info=1)"


def test_snapshot_counts_results_not_names():
    results = scores(["CRITICAL", "INFO", "INFO"]) + [result("A"), result("A", [finding("C", "CRITICAL")])]
    before = int(time.time())
    snapshot = dadeduzevov.create_result_snapshot(results)
    assert before <= snapshot.timestamp_unix <= int(time.time())
    assert fields(snapshot)[1:] == (4, 2, 3, 60.000003814697266)  # 12 / 4 / 5 * 100 in 32 bits
    assert repr(snapshot) == "ResultSnapshot(findings=4, critical=2, risk=60.0)"


# --- prioritize_findings --------------------------------------------------------


def test_prioritized_scores_in_32_bits_highest_first():
    results = [
        result("A", [finding("INFO_HALF", "INFO", confidence=0.5, title="info title"),
                     finding("HIGH", "HIGH", confidence=0.7, recommendation="fix it")]),
        result("B", [finding("CRIT", "CRITICAL", confidence=0.95)]),
        result("C", [finding("ODD", "INFO", confidence=0.1)]),
    ]
    prioritized = dadeduzevov.prioritize_findings(results)
    assert [(p.finding_id, p.priority_score, p.recommendation) for p in prioritized] == [
        ("CRIT", 98.0, "title"),
        ("HIGH", 76.0, "fix it"),
        ("INFO_HALF", 32.0, "info title"),
        ("ODD", 16.000001907348633, "title"),
    ]
    assert repr(prioritized[1]) == "PrioritizedFinding(id='HIGH', score=76.00)"
    assert repr(prioritized[3]) == "PrioritizedFinding(id='ODD', score=16.00)"


def test_equal_priority_scores_keep_their_input_order():
    results = [
        result("A", [finding("A1", "LOW"), finding("A2", "HIGH"), finding("A3", "LOW")]),
        result("B", [finding("B1", "HIGH"), finding("B2", "LOW")]),
    ]
    assert [p.finding_id for p in dadeduzevov.prioritize_findings(results)] == [
        "A2", "B1", "A1", "A3", "B2"]


def test_a_nan_confidence_counts_as_equal_to_every_score():
    results = [result("A", [
        finding("FIRST", "CRITICAL", confidence=0.9),
        finding("NAN", "HIGH", confidence=math.nan),
        finding("LAST", "INFO", confidence=0.1),
    ])]
    prioritized = dadeduzevov.prioritize_findings(results)
    assert [p.finding_id for p in prioritized] == ["FIRST", "NAN", "LAST"]
    assert math.isnan(prioritized[1].priority_score)
    assert repr(prioritized[1]) == "PrioritizedFinding(id='NAN', score=NaN)"


def test_many_nan_scores_give_every_finding_once_and_the_same_order_each_time():
    severities = ["INFO", "LOW", "MEDIUM", "HIGH", "CRITICAL"]
    results = [result("A", [
        finding(f"F{i}", severities[i % 5], confidence=math.nan if i % 3 == 0 else (i % 7) / 7)
        for i in range(200)
    ])]
    first = [p.finding_id for p in dadeduzevov.prioritize_findings(results)]
    assert sorted(first) == sorted(f"F{i}" for i in range(200))
    assert [p.finding_id for p in dadeduzevov.prioritize_findings(results)] == first


def test_prioritized_real_analysis():
    prioritized = dadeduzevov.prioritize_findings(analysed(25))
    assert [(p.finding_id, p.priority_score) for p in prioritized] == [
        ("GRAPH_DEPTH_HIGH", 66.0), ("GRAPH_FUSION_OPPORTUNITY", 52.0)]


# --- get_fix_recommendations ----------------------------------------------------


def test_fix_recommendations_by_priority_with_effort():
    results = [
        result("CostAnalyzer", [finding("LOW1", "LOW", title="Idle workers"),
                                finding("CRIT", "CRITICAL", recommendation="Fix the cycle")]),
        result("GraphAnalyzer", [finding("LOW2", "LOW", recommendation="Fuse"),
                                 finding("INFO", "INFO", title="Note")]),
    ]
    recommendations = dadeduzevov.get_fix_recommendations(results)
    assert [fields(r) for r in recommendations] == [
        ("CRIT", "Fix the cycle", 5, 4.0),
        ("LOW1", "Address CostAnalyzer issue: Idle workers", 2, 1.0),
        ("LOW2", "Fuse", 2, 1.0),
        ("INFO", "Address GraphAnalyzer issue: Note", 1, 0.5),
    ]
    assert [repr(r) for r in recommendations] == [
        "FindingRecommendation(id='CRIT', priority=5, effort=4h)",
        "FindingRecommendation(id='LOW1', priority=2, effort=1h)",
        "FindingRecommendation(id='LOW2', priority=2, effort=1h)",
        "FindingRecommendation(id='INFO', priority=1, effort=0.5h)",
    ]


def test_a_finding_without_recommendation_in_both_lists():
    results = [result("A", [finding("T", "HIGH", title="T")])]
    assert dadeduzevov.get_fix_recommendations(results)[0].recommendation == "Address A issue: T"
    assert dadeduzevov.prioritize_findings(results)[0].recommendation == "T"


@pytest.mark.parametrize("severity, effort", [
    ("INFO", 0.5), ("LOW", 1.0), ("MEDIUM", 2.0), ("HIGH", 3.0), ("CRITICAL", 4.0)])
def test_effort_per_severity(severity, effort):
    (recommendation,) = dadeduzevov.get_fix_recommendations(scores([severity]))
    assert recommendation.estimated_effort_hours == effort


# --- get_analyzer_performance and rank_analyzers_by_impact -----------------------


@pytest.fixture
def analyzers():
    return [
        result("Critical", [finding("C", "CRITICAL", confidence=0.95)]),
        result("Empty"),
        result("TwoHigh", [finding("H1", "HIGH", confidence=0.7), finding("H2", "HIGH", confidence=0.9)]),
        result("Critical", [finding("C2", "CRITICAL", confidence=0.85)]),
        result("ThreeInfo", [finding(f"I{i}", "INFO", confidence=c) for i, c in enumerate([0.95, 0.7, 0.85])]),
    ]


def test_performance_orders_by_impact_not_count(analyzers):
    performance = dadeduzevov.get_analyzer_performance(analyzers)
    assert [fields(p) for p in performance] == [
        ("TwoHigh", 2, 0.7999999523162842, 8),
        ("Critical", 1, 0.949999988079071, 5),
        ("Critical", 1, 0.8500000238418579, 5),
        ("ThreeInfo", 3, 0.8333333134651184, 3),
    ]
    assert repr(performance[0]) == "AnalyzerPerformance(analyzer='TwoHigh', findings=2, confidence=0.80)"


def test_ranking_orders_by_count(analyzers):
    ranking = dadeduzevov.rank_analyzers_by_impact(analyzers)
    assert [fields(r) for r in ranking] == [
        ("ThreeInfo", 3, 0.8333333134651184),
        ("TwoHigh", 2, 0.7999999523162842),
        ("Critical", 1, 0.949999988079071),
        ("Critical", 1, 0.8500000238418579),
    ]
    assert repr(ranking[0]) == "AnalyzerRanking(analyzer='ThreeInfo', findings=3, confidence=0.8333333)"
    assert repr(ranking[1]) == "AnalyzerRanking(analyzer='TwoHigh', findings=2, confidence=0.79999995)"


def test_performance_and_ranking_of_real_analyses():
    results = analysed(2) + analysed(25)
    assert [fields(p) for p in dadeduzevov.get_analyzer_performance(results)] == [
        ("GraphAnalyzer", 2, 0.7250000238418579, 5),
        ("GraphAnalyzer", 1, 0.699999988079071, 2),
    ]
    assert [fields(r)[:2] for r in dadeduzevov.rank_analyzers_by_impact(results)] == [
        ("GraphAnalyzer", 2), ("GraphAnalyzer", 1)]


# --- the record classes ----------------------------------------------------------


def records():
    """One record of each class, made by the functions."""
    results = [result("GraphAnalyzer", [finding("GRAPH_CYCLE_FINDING", "CRITICAL", confidence=0.85)])]
    return [
        dadeduzevov.get_severity_summary(results),
        dadeduzevov.compare_results(results, []),
        dadeduzevov.rank_analyzers_by_impact(results)[0],
        dadeduzevov.get_fix_recommendations(results)[0],
        dadeduzevov.get_analyzer_performance(results)[0],
        dadeduzevov.prioritize_findings(results)[0],
        dadeduzevov.create_result_snapshot(results),
    ]


def test_record_classes_are_registered_in_order():
    names = list(vars(dadeduzevov))
    assert [n for n in names if n in RECORD_CLASSES] == list(RECORD_CLASSES)
    for record in records():
        assert getattr(dadeduzevov, type(record).__name__) is type(record)
        assert type(record).__module__ == "dadeduzevov"


@pytest.mark.parametrize("name", list(RECORD_CLASSES))
def test_record_class_refuses_calls_subclasses_and_changes(name):
    cls = getattr(dadeduzevov, name)
    (record,) = [r for r in records() if type(r) is cls]
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    for attribute in RECORD_CLASSES[name]:
        with pytest.raises(AttributeError):
            setattr(record, attribute, getattr(record, attribute))
        with pytest.raises(AttributeError):
            delattr(record, attribute)
    with pytest.raises(AttributeError):
        record.extra = 1
    assert not hasattr(record, "__dict__")
    assert cls.__doc__ is None
    assert [n for n, v in vars(cls).items() if inspect.isgetsetdescriptor(v)] == RECORD_CLASSES[name]


@pytest.mark.parametrize("name", list(RECORD_CLASSES))
def test_record_reads_are_fresh_and_compare_by_identity(name):
    (record,) = [r for r in records() if type(r) is getattr(dadeduzevov, name)]
    (again,) = [r for r in records() if type(r) is getattr(dadeduzevov, name)]
    assert record != again and record == record
    assert hash(record) != hash(again)
    assert str(record) == repr(record)
    for attribute in RECORD_CLASSES[name]:
        value = getattr(record, attribute)
        assert type(value) in (int, float, str)
        if type(value) is str or type(value) is float:
            assert getattr(record, attribute) is not value


def test_record_values_and_reprs():
    summary, comparison, ranking, recommendation, performance, prioritized, snapshot = records()
    assert fields(comparison) == (0, 1, 0, 0)
    assert fields(ranking) == ("GraphAnalyzer", 1, 0.8500000238418579)
    assert repr(ranking) == "AnalyzerRanking(analyzer='GraphAnalyzer', findings=1, confidence=0.85)"
    assert fields(recommendation) == ("GRAPH_CYCLE_FINDING", "Address GraphAnalyzer issue: title", 5, 4.0)
    assert repr(performance) == "AnalyzerPerformance(analyzer='GraphAnalyzer', findings=1, confidence=0.85)"
    assert performance.total_impact_score == 5
    assert fields(prioritized)[0] == "GRAPH_CYCLE_FINDING"
    assert repr(prioritized) == "PrioritizedFinding(id='GRAPH_CYCLE_FINDING', score=94.00)"
    assert repr(snapshot) == "ResultSnapshot(findings=1, critical=1, risk=100.0)"
    assert type(snapshot.timestamp_unix) is int


def test_reprs_insert_texts_unchanged():
    results = [result("It's {}", [finding("a'b", "LOW", title="x")])]
    assert repr(dadeduzevov.rank_analyzers_by_impact(results)[0]) == (
        "AnalyzerRanking(analyzer='It's {}', findings=1, confidence=0.5)")
    assert repr(dadeduzevov.prioritize_findings(results)[0]) == "PrioritizedFinding(id='a'b', score=44.00)"


def test_snapshot_risk_repr_has_one_decimal():
    results = scores(["CRITICAL"] + ["LOW"] * 7 + ["INFO"] * 2)  # 21 / 10 / 5 * 100
    snapshot = dadeduzevov.create_result_snapshot(results)
    assert snapshot.overall_risk_score == 42.0
    assert repr(snapshot) == "ResultSnapshot(findings=10, critical=1, risk=42.0)"
