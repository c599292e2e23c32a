"""The result set operations (filter by severity, de-duplicate, compare,
search, merge) and the `results` argument conversion that all thirteen
result utilities share."""
import collections.abc
import math

import pytest

import dadeduzevov
from result_lists import analysed, contents, finding, ids, result


@pytest.fixture
def mixed():
    """One result with findings of severities INFO, HIGH, CRITICAL, MEDIUM
    and one with a LOW finding."""
    return [
        result("GraphAnalyzer", [
            finding("F_INFO", "INFO"), finding("F_HIGH", "HIGH"),
            finding("F_CRIT", "CRITICAL"), finding("F_MED", "MEDIUM"),
        ], metrics=[("depth", 4.0)], summary="graph", confidence=0.8),
        result("CostAnalyzer", [finding("F_LOW", "LOW")]),
    ]


# --- filter_findings_by_severity ---------------------------------------------


@pytest.mark.parametrize("min_severity, expected", [
    (0, [["F_INFO", "F_HIGH", "F_CRIT", "F_MED"], ["F_LOW"]]),
    (1, [["F_INFO", "F_HIGH", "F_CRIT", "F_MED"], ["F_LOW"]]),
    (3, [["F_HIGH", "F_CRIT", "F_MED"], []]),
    (4, [["F_HIGH", "F_CRIT"], []]),
    (5, [["F_CRIT"], []]),
    (6, [[], []]),
    (2**32 - 1, [[], []]),
    (True, [["F_INFO", "F_HIGH", "F_CRIT", "F_MED"], ["F_LOW"]]),
])
def test_filter_keeps_findings_at_or_above_the_score(mixed, min_severity, expected):
    filtered = dadeduzevov.filter_findings_by_severity(mixed, min_severity)
    assert ids(filtered) == expected
    before, after = contents(mixed), contents(filtered)
    for old, new in zip(before, after):
        assert old[:2] == new[:2] and old[3:] == new[3:]  # all but the findings


def test_filter_by_keyword_and_on_a_real_analysis():
    results = analysed(25)
    assert ids(results) == [["GRAPH_DEPTH_HIGH", "GRAPH_FUSION_OPPORTUNITY"]]
    filtered = dadeduzevov.filter_findings_by_severity(min_severity=3, results=results)
    assert ids(filtered) == [["GRAPH_DEPTH_HIGH"]]
    assert filtered[0].summary == results[0].summary
    assert filtered[0].metrics == results[0].metrics


@pytest.mark.parametrize("value, error, message", [
    (-1, OverflowError, "out of range integral type conversion attempted"),
    (2**32, OverflowError, "out of range integral type conversion attempted"),
    (2**63 - 1, OverflowError, "out of range integral type conversion attempted"),
    (2**63, OverflowError, None),  # the interpreter's own
    (-(2**70), OverflowError, None),
    (1.5, TypeError, None),
    ("3", TypeError, None),
    (None, TypeError, None),
])
def test_filter_refuses_a_min_severity_out_of_range(mixed, value, error, message):
    with pytest.raises(error) as caught:
        dadeduzevov.filter_findings_by_severity(mixed, value)
    assert type(caught.value) is error
    if message is not None:
        assert str(caught.value) == message
    assert caught.value.__notes__ == ["while processing 'min_severity'"]


def test_filter_reads_an_integer_conversion():
    class Index:
        def __index__(self):
            return 5

    assert ids(dadeduzevov.filter_findings_by_severity(analysed(25), Index())) == [[]]


def test_filter_converts_results_before_min_severity():
    with pytest.raises(TypeError) as caught:
        dadeduzevov.filter_findings_by_severity("abc", -1)
    assert caught.value.__notes__ == ["while processing 'results'"]


# --- deduplicate_findings ----------------------------------------------------


def test_deduplicate_keeps_the_first_occurrence_across_results():
    results = [
        result("GraphAnalyzer", [finding("GRAPH_CYCLE", "CRITICAL", title="first"),
                                 finding("X", "LOW"), finding("X", "HIGH"), finding("x", "LOW")]),
        result("Other", [finding("GRAPH_CYCLE", "CRITICAL", title="second"), finding("Y", "LOW")]),
        result("Empty", []),
        result("Again", [finding("Y", "INFO")]),
    ]
    deduplicated = dadeduzevov.deduplicate_findings(results)
    assert ids(deduplicated) == [["GRAPH_CYCLE", "X", "x"], ["Y"], [], []]
    assert deduplicated[0].findings[0].title == "first"
    assert str(deduplicated[0].findings[1].severity) == "LOW"
    assert [r.analyzer_name for r in deduplicated] == ["GraphAnalyzer", "Other", "Empty", "Again"]


def test_deduplicate_merged_real_analyses():
    twice = dadeduzevov.merge_results([analysed(25), analysed(2)])
    assert ids(twice) == [["GRAPH_DEPTH_HIGH", "GRAPH_FUSION_OPPORTUNITY", "GRAPH_FUSION_OPPORTUNITY"]]
    once = dadeduzevov.deduplicate_findings(twice)
    assert ids(once) == [["GRAPH_DEPTH_HIGH", "GRAPH_FUSION_OPPORTUNITY"]]
    assert once[0].findings[1].title == "Found 24 fusion opportunities"


# --- compare_results ---------------------------------------------------------


def test_compare_counts_distinct_ids():
    old = [result("A", [finding("A", "LOW"), finding("A", "LOW")]), result("B", [finding("B", "LOW")])]
    new = [result("A", [finding("B", "CRITICAL"), finding("C", "LOW")])]
    comparison = dadeduzevov.compare_results(old, new)
    assert (comparison.findings_added, comparison.findings_removed,
            comparison.findings_unchanged, comparison.severity_changed) == (1, 1, 1, 0)
    assert repr(comparison) == "ResultComparison(added=1, removed=1, unchanged=1, severity_changed=0)"


@pytest.mark.parametrize("old, new, expected", [
    ("real", "real", (0, 0, 2, 0)),
    ([], "real", (2, 0, 0, 0)),
    ("real", [], (0, 2, 0, 0)),
    ([], [], (0, 0, 0, 0)),
])
def test_compare_same_and_empty_lists(old, new, expected):
    real = analysed(25)
    comparison = dadeduzevov.compare_results(real if old == "real" else old,
                                             new_results=real if new == "real" else new)
    assert (comparison.findings_added, comparison.findings_removed,
            comparison.findings_unchanged, comparison.severity_changed) == expected


def test_compare_ignores_severity_and_analyzer():
    old = [result("A", [finding("ID", "LOW")])]
    new = [result("B", [finding("ID", "CRITICAL")])]
    comparison = dadeduzevov.compare_results(old, new)
    assert (comparison.findings_unchanged, comparison.severity_changed) == (1, 0)


# --- search_findings ---------------------------------------------------------

SEARCHED = [
    ("HOT", "High-cardinality state detected", "State grows with keys."),
    ("BOTH", "Shuffle heavy", "A shuffle stage"),
    ("DESC", "Unrelated", "mentions HIGH-CARDINALITY keys"),
    ("NONE", "Nothing", "here"),
    ("GREEK", "ΟΔΟΣ", "ΑΣ"),
    ("TURKISH", "İstanbul", ""),
    ("EMPTY", "", ""),
]


@pytest.fixture
def searched():
    return [
        result("A", [finding(i, "LOW", title=t, description=d) for i, t, d in SEARCHED[:4]]),
        result("B", [finding(i, "HIGH", title=t, description=d) for i, t, d in SEARCHED[4:]]),
    ]


@pytest.mark.parametrize("query, expected", [
    ("HIGH-CARDINALITY", ["HOT", "DESC"]),
    ("shuffle", ["BOTH"]),
    ("", ["HOT", "BOTH", "DESC", "NONE", "GREEK", "TURKISH", "EMPTY"]),
    ("ΟΣ", ["GREEK"]),  # full lower-casing: the final sigma of the title matches
    ("Σ", []),          # a lone capital sigma lowers to σ, not to the final ς
    ("İST", ["TURKISH"]),
    ("ist", []),        # İ lowers to i and a combining dot
    ("\x00", []),
    ("absent", []),
])
def test_search_matches_lowered_title_then_description(searched, query, expected):
    hits = dadeduzevov.search_findings(searched, query)
    assert [f.id for f in hits] == expected
    assert all(type(f) is dadeduzevov.PyFinding for f in hits)


def test_search_returns_copies_of_the_whole_finding():
    results = [result("A", [finding("F", "HIGH", title="Hot key", recommendation="fix",
                                    confidence=0.85, nodes=["n1"], impact=(1.5, None, 2.0))])]
    (hit,) = dadeduzevov.search_findings(results, query="hot")
    assert (hit.id, str(hit.severity), hit.recommendation, hit.affected_nodes, hit.confidence) == (
        "F", "HIGH", "fix", ["n1"], 0.8500000238418579)
    assert repr(hit.estimated_impact) == (
        "Impact(latency_multiplier=Some(1.5), cost_delta_monthly=None, "
        "affected_records_percent=Some(2.0))")


def test_search_on_a_real_analysis():
    hits = dadeduzevov.search_findings(analysed(25), "FUSION")
    assert [f.title for f in hits] == ["Found 24 fusion opportunities"]


@pytest.mark.parametrize("query, error", [(None, TypeError), (3, TypeError),
                                          (b"x", TypeError), ("\ud800", UnicodeEncodeError)])
def test_search_refuses_a_query_that_is_not_text(query, error):
    with pytest.raises(error) as caught:
        dadeduzevov.search_findings([], query)
    assert caught.value.__notes__ == ["while processing 'query'"]


# --- merge_results -----------------------------------------------------------


def test_merge_groups_by_name_with_the_first_result_fields():
    first = result("GraphAnalyzer", [finding("F1", "LOW"), finding("F2", "HIGH")], version="1",
                   metrics=[("depth", 3.0)], summary="first", confidence=0.5)
    later = result("GraphAnalyzer", [finding("F3", "INFO")], version="2",
                   metrics=[("other", 1.0)], summary="later", confidence=0.25)
    cost = result("CostAnalyzer", [finding("F4", "MEDIUM")])
    merged = dadeduzevov.merge_results([[first], (later, cost)])
    assert [r.analyzer_name for r in merged] == ["CostAnalyzer", "GraphAnalyzer"]
    assert ids(merged) == [["F4"], ["F1", "F2", "F3"]]
    graph = merged[1]
    assert (graph.version, graph.metrics, graph.summary, graph.confidence) == (
        "1", {"depth": 3.0}, "first", 0.5)


def test_merge_sorts_names_by_bytes():
    names = ["b", "É", "B", "a", "", "ab", "A"]
    merged = dadeduzevov.merge_results([[result(n) for n in names]])
    assert [r.analyzer_name for r in merged] == ["", "A", "B", "a", "ab", "b", "É"]


@pytest.mark.parametrize("sets", [[], [[], []], ()])
def test_merge_of_nothing_is_empty(sets):
    assert dadeduzevov.merge_results(sets) == []


def test_merge_of_one_real_result_is_a_copy():
    (original,) = analysed(25)
    (merged,) = dadeduzevov.merge_results([[original]])
    assert merged is not original
    assert contents([merged]) == contents([original])


@pytest.mark.parametrize("sets, message", [
    (["abc"], "Can't extract `str` to `Vec`"),
    ("abc", "Can't extract `str` to `Vec`"),
    ([[], 5], "'int' object is not an instance of 'Sequence'"),
    ([[{}]], "'dict' object is not an instance of 'PyAnalysisResult'"),
    ({1: 2}, "'dict' object is not an instance of 'Sequence'"),
])
def test_merge_refuses_what_is_not_a_list_of_result_lists(sets, message):
    with pytest.raises(TypeError) as caught:
        dadeduzevov.merge_results(sets)
    assert str(caught.value) == message
    assert caught.value.__notes__ == ["while processing 'result_sets'"]


# --- what every utility shares -----------------------------------------------

# Each utility with its arguments around one `results` list.
CALLS = {
    "filter_findings_by_severity": lambda f, r: f(r, 2),
    "deduplicate_findings": lambda f, r: f(r),
    "compare_results": lambda f, r: f(r, r),
    "search_findings": lambda f, r: f(r, "a"),
    "merge_results": lambda f, r: f([r, r]),
    "get_severity_summary": lambda f, r: f(r),
    "rank_analyzers_by_impact": lambda f, r: f(r),
    "calculate_risk_score": lambda f, r: f(r),
    "get_fix_recommendations": lambda f, r: f(r),
    "get_analyzer_performance": lambda f, r: f(r),
    "calculate_quality_score": lambda f, r: f(r),
    "prioritize_findings": lambda f, r: f(r),
    "create_result_snapshot": lambda f, r: f(r),
}
RESULT_PARAMETER = {"compare_results": "old_results", "merge_results": "result_sets"}


def rich():
    return [
        result("GraphAnalyzer", [finding("A", "HIGH", title="a hot key", confidence=0.7),
                                 finding("B", "LOW", recommendation="do b", nodes=["n"],
                                         impact=(None, 3.0, None))]),
        result("CostAnalyzer", [finding("A", "CRITICAL", description="has a")]),
        result("Empty", []),
    ] + analysed(25)


@pytest.mark.parametrize("name", sorted(CALLS))
def test_inputs_stay_unchanged_and_outputs_are_new(name):
    results = rich()
    before = contents(results)
    identities = [id(r) for r in results]
    first = CALLS[name](getattr(dadeduzevov, name), results)
    second = CALLS[name](getattr(dadeduzevov, name), results)
    assert contents(results) == before
    assert [id(r) for r in results] == identities
    if isinstance(first, list):
        assert all(item not in results for item in first)
        assert [repr(x) for x in first] == [repr(x) for x in second]
        first.clear()  # changing an output leaves the input alone
        assert contents(results) == before
    elif name != "create_result_snapshot":
        assert repr(first) == repr(second)


@pytest.mark.parametrize("name", sorted(CALLS))
@pytest.mark.parametrize("value, message", [
    ("abc", "Can't extract `str` to `Vec`"),
    ({"a"}, "'set' object is not an instance of 'Sequence'"),
    ((x for x in []), "'generator' object is not an instance of 'Sequence'"),
    (dadeduzevov.PyRiskSeverity.HIGH, "'PyRiskSeverity' object is not an instance of 'Sequence'"),
    ([{}], "'dict' object is not an instance of 'PyAnalysisResult'"),
    ((3,), "'int' object is not an instance of 'PyAnalysisResult'"),
])
def test_results_argument_errors(name, value, message):
    with pytest.raises(TypeError) as caught:
        CALLS[name](getattr(dadeduzevov, name), value)  # merge_results: one level down
    assert str(caught.value) == message
    parameter = RESULT_PARAMETER.get(name, "results")
    assert caught.value.__notes__ == [f"while processing '{parameter}'"]


D = dadeduzevov


@pytest.mark.parametrize("call, message", [
    (lambda: D.filter_findings_by_severity(),
     "filter_findings_by_severity() missing 2 required positional arguments: 'results' and 'min_severity'"),
    (lambda: D.filter_findings_by_severity([]),
     "filter_findings_by_severity() missing 1 required positional argument: 'min_severity'"),
    (lambda: D.merge_results([], []), "merge_results() takes 1 positional arguments but 2 were given"),
    (lambda: D.compare_results([], [], []),
     "compare_results() takes 2 positional arguments but 3 were given"),
    (lambda: D.search_findings([], query="a", results=[]),
     "search_findings() got multiple values for argument 'results'"),
    (lambda: D.prioritize_findings(result=[]),
     "prioritize_findings() got an unexpected keyword argument 'result'"),
    (lambda: D.calculate_risk_score(), "calculate_risk_score() missing 1 required positional argument: 'results'"),
])
def test_argument_matching_errors(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message
    assert not hasattr(caught.value, "__notes__")


def test_a_result_outside_a_list_is_refused():
    (single,) = analysed(2)
    with pytest.raises(TypeError) as caught:
        dadeduzevov.calculate_risk_score(single)
    assert str(caught.value) == "'PyAnalysisResult' object is not an instance of 'Sequence'"


def test_the_second_result_list_is_named_in_its_note():
    with pytest.raises(TypeError) as caught:
        dadeduzevov.compare_results([], "abc")
    assert caught.value.__notes__ == ["while processing 'new_results'"]


class Findings(collections.abc.Sequence):
    """A sequence by the abstract base class, not a list or tuple."""

    def __init__(self, items):
        self.items = items

    def __getitem__(self, index):
        return self.items[index]

    def __len__(self):
        return len(self.items)


class Registered:
    """Registered as a Sequence without the sequence protocol, only iterable."""

    def __init__(self, items):
        self.items = items

    def __iter__(self):
        return iter(self.items)


collections.abc.Sequence.register(Registered)


@pytest.mark.parametrize("wrap", [list, tuple, Findings, Registered])
def test_any_sequence_of_results_is_accepted(wrap):
    results = rich()
    assert dadeduzevov.calculate_risk_score(wrap(results)) == dadeduzevov.calculate_risk_score(results)
    merged = dadeduzevov.merge_results(wrap([wrap(results)]))
    assert [r.analyzer_name for r in merged] == ["CostAnalyzer", "Empty", "GraphAnalyzer"]


def test_an_iteration_failure_is_raised_with_the_note():
    class Broken(collections.abc.Sequence):
        def __getitem__(self, index):
            raise ValueError("broken item")

        def __len__(self):
            return 1

    with pytest.raises(ValueError, match="broken item") as caught:
        dadeduzevov.prioritize_findings(Broken())
    assert caught.value.__notes__ == ["while processing 'results'"]


def test_nan_and_odd_values_pass_through_the_copies():
    results = [result("A", [finding("N", "HIGH", confidence=math.nan)], confidence=math.inf,
                      metrics=[("x", math.nan)])]
    (copy,) = dadeduzevov.deduplicate_findings(results)
    assert math.isnan(copy.findings[0].confidence) and copy.confidence == math.inf
    assert math.isnan(copy.metrics["x"])
