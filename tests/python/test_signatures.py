"""Registration order and the published signature of every function."""
import inspect

import pytest

import dadeduzevov

CLASSES = [
    "PyRiskSeverity",
    "PyImpact",
    "PyFinding",
    "PyAnalysisResult",
    "PyTransformNode",
    "PyPipelineIR",
    "PyAnalyzerInfo",
    "PyPipelineSummary",
    "PyPipelineStats",
    "PySeveritySummary",
    "PyResultComparison",
    "PyAnalyzerRanking",
    "PyFindingRecommendation",
    "PyAnalyzerPerformance",
    "PyPrioritizedFinding",
    "PyResultSnapshot",
]

SIGNATURES = [
    ("analyze", "(code, data_profile=None, rules_yaml=None)"),
    ("analyze_structured", "(code, data_profile=None, rules_yaml=None)"),
    ("parse_pipeline", "(code)"),
    ("analyze_flink", "(code, data_profile=None)"),
    ("analyze_flink_structured", "(code, data_profile=None)"),
    ("analyze_spark", "(code, data_profile=None, rules_yaml=None)"),
    ("analyze_spark_structured", "(code, data_profile=None, rules_yaml=None)"),
    ("get_available_analyzers", "()"),
    ("analyze_with_analyzers", "(code, analyzer_names, data_profile=None, rules_yaml=None)"),
    ("get_json_report", "(code, data_profile=None, rules_yaml=None)"),
    ("get_text_report", "(code, data_profile=None, rules_yaml=None)"),
    (
        "analyze_and_format",
        "(code, analyzer_names, report_format='json', data_profile=None, rules_yaml=None)",
    ),
    ("get_flink_json_report", "(code, data_profile=None)"),
    ("get_flink_text_report", "(code, data_profile=None)"),
    ("get_spark_json_report", "(code, data_profile=None, rules_yaml=None)"),
    ("get_spark_text_report", "(code, data_profile=None, rules_yaml=None)"),
    ("get_pipeline_complexity_score", "(code)"),
    ("get_pipeline_summary", "(code)"),
    ("filter_findings_by_severity", "(results, min_severity)"),
    ("get_node_types_in_pipeline", "(code)"),
    ("validate_pipeline_syntax", "(code)"),
    ("get_pipeline_stats", "(code)"),
    ("get_severity_summary", "(results)"),
    ("deduplicate_findings", "(results)"),
    ("compare_results", "(old_results, new_results)"),
    ("rank_analyzers_by_impact", "(results)"),
    ("search_findings", "(results, query)"),
    ("merge_results", "(result_sets)"),
    ("calculate_risk_score", "(results)"),
    ("get_fix_recommendations", "(results)"),
    ("get_analyzer_performance", "(results)"),
    ("calculate_quality_score", "(results)"),
    ("prioritize_findings", "(results)"),
    ("create_result_snapshot", "(results)"),
]
FUNCTIONS = [name for name, _ in SIGNATURES]

# Every function and class is registered, each in its place.
BUILT_FUNCTIONS = FUNCTIONS
BUILT_CLASSES = CLASSES

REGISTERED = FUNCTIONS


def test_namespace_holds_version_then_classes_then_functions_in_order():
    names = list(vars(dadeduzevov))
    own = [n for n in names if not (n.startswith("__") and n.endswith("__"))]
    expected_order = CLASSES + FUNCTIONS
    assert set(own) <= set(expected_order), "nothing else is registered"
    assert own == [n for n in expected_order if n in own]
    if own:
        assert names.index("__version__") < names.index(own[0])
    for name in BUILT_CLASSES + BUILT_FUNCTIONS:
        assert name in own


@pytest.mark.parametrize("name,signature", [s for s in SIGNATURES if s[0] in REGISTERED])
def test_text_signature(name, signature):
    function = getattr(dadeduzevov, name)
    assert str(inspect.signature(function)) == signature
    assert function.__doc__ is None
    assert function.__name__ == name
    assert function.__module__ == "dadeduzevov"
    for parameter in inspect.signature(function).parameters.values():
        assert parameter.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD


def test_get_available_analyzers_takes_no_arguments():
    with pytest.raises(TypeError):
        dadeduzevov.get_available_analyzers(1)
    assert dadeduzevov.get_available_analyzers.__text_signature__ == "()"


def test_functions_are_builtins_bound_to_the_module():
    for name in REGISTERED:
        function = getattr(dadeduzevov, name)
        assert inspect.isbuiltin(function)
        assert function.__self__ is dadeduzevov
