"""Arbitrary input at every function and class of the module: odd text (lone
surrogates, NUL, huge lines, deep brackets), objects of every kind and any
shape of call. Only the documented exceptions may come out, each where the
argument rules say it must, and whatever comes back is readable in full."""
import importlib.util
import inspect
import json
import math

import pytest
from hypothesis import HealthCheck, example, given, settings
from hypothesis import strategies as st

import dadeduzevov
from dadeduzevov import (PyAnalysisResult, PyAnalyzerInfo, PyFinding, PyImpact, PyPipelineIR,
                         PyPipelineStats, PyPipelineSummary, PyRiskSeverity, PyTransformNode)
from result_lists import SEVERITY, analysed, finding, result
from test_analysis import BEAM, FLINK, SPARK

# The module's functions with what each returns: compact JSON, result
# objects, a report, findings, records or a float. A new function joins here
# when it is registered.
FUNCTIONS = {
    "analyze": "json",
    "analyze_structured": "structured",
    "analyze_flink": "json",
    "analyze_flink_structured": "structured",
    "analyze_spark": "json",
    "analyze_spark_structured": "structured",
    "get_json_report": "json",
    "get_text_report": "text",
    "get_flink_json_report": "json",
    "get_flink_text_report": "text",
    "get_spark_json_report": "json",
    "get_spark_text_report": "text",
    "parse_pipeline": "pipeline",
    "get_pipeline_summary": "summary",
    "get_pipeline_stats": "stats",
    "get_node_types_in_pipeline": "node types",
    "get_pipeline_complexity_score": "float",
    "validate_pipeline_syntax": "bool",
    "get_available_analyzers": "analyzers",
    "analyze_with_analyzers": "structured",
    "analyze_and_format": "report",
    "filter_findings_by_severity": "structured",
    "get_severity_summary": "record",
    "deduplicate_findings": "structured",
    "compare_results": "record",
    "rank_analyzers_by_impact": "records",
    "search_findings": "findings",
    "merge_results": "structured",
    "calculate_risk_score": "float",
    "get_fix_recommendations": "records",
    "get_analyzer_performance": "records",
    "calculate_quality_score": "float",
    "prioritize_findings": "records",
    "create_result_snapshot": "record",
}

FUZZ = settings(
    max_examples=40,
    deadline=None,
    database=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large],
)

# Any code point, lone surrogates and control characters included.
any_text = st.text(st.characters(exclude_categories=()), max_size=40)

LINES = [line + "\n" for code in (BEAM, FLINK, SPARK) for line in code.splitlines()]
NASTY = [
    "\x00", "\ud800", "\udfff", "\r\n", "\r", "#", "'", '"', "\\", ">>", "|",
    "(" * 3000, "[" * 3000, "{" * 3000, ")" * 3000, "\u0130\u03a3\U0001f600", "\u200b",
    "'" + "\u00e9" * 300 + "'", "beam.Map(" * 500,
]
# Steps named with any text, so that odd names reach findings and reports.
named_step = st.builds(
    lambda name, transform: f"x = p | '{name}' >> beam.{transform}\n",
    any_text,
    st.sampled_from(["GroupByKey()", "ParDo(F())", "Map(f)", "CombinePerKey(sum)",
                     "io.WriteToBigQuery('t')", "io.ReadFromPubSub(topic='t')"]),
)
fragment = st.one_of(st.sampled_from(LINES), named_step, st.sampled_from(NASTY), any_text)
HEADERS = {
    "beam": LINES[0],
    "flink": "from pyflink.datastream import StreamExecutionEnvironment\n",
    "spark": "from pyspark.sql import SparkSession\n",
}


def code_text(road):
    """Source text that mostly opens as the function's framework expects."""
    return st.builds(
        lambda head, parts, times: head + "".join(parts) * times,
        st.sampled_from([HEADERS[road]] * 4 + [""] + list(HEADERS.values())),
        st.lists(fragment, max_size=12),
        st.sampled_from([1, 1, 1, 2, 50]),
    )


profile_text = st.one_of(
    st.sampled_from(["{}", "null", "", "[1000.0, 512, 50, 2.5]", '{"key_cardinality": 5}',
                     '{"estimated_state_size_gb": 1e308}', "[" * 5000, '{"a":' * 5000]),
    any_text,
)
rules_text = st.one_of(
    st.sampled_from(["", "cost:\n  worker_machine_cost_per_hour: 2\n", "cost: [1]", "a: &x [*x]",
                     "- " * 3000, "{" * 5000, "hotkey:\n  skew_threshold: .nan\n"]),
    any_text,
)


class Floaty:
    def __float__(self):
        return 0.25


class Text(str):
    pass


objects = st.one_of(
    st.none(), st.booleans(), st.integers(), st.floats(), st.binary(max_size=8),
    st.complex_numbers(), st.just(object()), st.just(Floaty()), st.just(PyRiskSeverity.HIGH),
    st.builds(Text, any_text), st.lists(st.integers(), max_size=3),
    st.dictionaries(any_text, st.integers(), max_size=2), st.sets(st.integers(), max_size=2),
)

KEYWORDS = ["code", "data_profile", "rules_yaml", "analyzer_names", "report_format", "bogus", "Code",
            "code\udc80", "results", "min_severity", "query", "result_sets", "old_results"]
BEAM_NAMES = ["GraphAnalyzer", "HotKeyAnalyzer", "ShuffleAnalyzer", "WindowingAnalyzer", "StateAnalyzer",
              "CostAnalyzer", "ReliabilityAnalyzer", "BestPracticesAnalyzer", "DeploymentAnalyzer",
              "SynthesisEngine", "FlinkStateAnalyzer"]
analyzer_name = st.one_of(st.sampled_from(BEAM_NAMES), any_text)
analyzer_names = st.one_of(st.lists(analyzer_name, max_size=5), st.lists(analyzer_name, max_size=5).map(tuple),
                           st.lists(st.one_of(analyzer_name, objects), max_size=3))
report_format = st.sampled_from(["json", "text", "xml", "JSON", "", "\udc80"])
# Result lists: from real analyses, and with any texts, severities and
# confidences when the test-only extension is there to build them.
REAL_RESULTS = analysed(25) + analysed(2) + dadeduzevov.analyze_structured(BEAM)
valid_text = st.text(st.characters(exclude_categories=("Cs",)), max_size=20)
literal_finding = st.builds(
    finding, st.sampled_from(["A", "B", "GRAPH_CYCLE"]) | valid_text, st.sampled_from(list(SEVERITY)),
    title=valid_text, description=valid_text, recommendation=st.none() | valid_text,
    confidence=st.floats(width=32),
)
literal_result = st.builds(
    lambda name, findings: result(name, findings),
    st.sampled_from(["GraphAnalyzer", "CostAnalyzer", "B", "a"]) | valid_text,
    st.lists(literal_finding, max_size=5),
)
if importlib.util.find_spec("_dadeduzevov_testing") is None:
    any_result = st.sampled_from(REAL_RESULTS)
else:
    any_result = st.sampled_from(REAL_RESULTS) | literal_result
result_list = st.lists(any_result, max_size=5) | st.lists(any_result, max_size=5).map(tuple)


def mostly(common, rare):
    """`common` four times in five. (one_of would weigh each of the rare
    strategy's own branches like the common one.)"""
    return st.integers(0, 4).flatmap(lambda i: rare if i == 0 else common)


def parameter_values(name):
    """Plausible values most of the time, so that calls get past their arguments."""
    road = "flink" if "flink" in name else "spark" if "spark" in name else "beam"
    return {
        "code": mostly(code_text(road), objects),
        "data_profile": mostly(st.none(), mostly(profile_text, objects)),
        "rules_yaml": mostly(st.none(), mostly(rules_text, objects)),
        "analyzer_names": mostly(analyzer_names, st.one_of(objects, any_text)),
        "report_format": mostly(report_format, objects),
        "results": mostly(result_list, objects),
        "old_results": mostly(result_list, objects),
        "new_results": mostly(result_list, objects),
        "result_sets": mostly(st.lists(mostly(result_list, objects), max_size=3), objects),
        "min_severity": mostly(st.integers(-1, 7), st.one_of(st.integers(), objects)),
        "query": mostly(st.sampled_from(["", "fusion", "A", "Σ"]) | any_text, objects),
    }


@st.composite
def call_shapes(draw, name, params):
    """Positional values and keywords in any shape, mostly a valid one."""
    values = parameter_values(name)
    if draw(st.integers(0, 5)) == 0:
        count = draw(st.integers(0, len(params) + 2))
        positional = [draw(values.get(p, objects)) for p in (params + ["code"] * 2)[:count]]
        names = draw(st.lists(st.sampled_from(KEYWORDS), unique=True, max_size=3))
        return positional, {n: draw(values.get(n, objects)) for n in names}
    if not params:
        return [], {}
    split = draw(st.integers(1, len(params)))
    given_ = draw(st.lists(st.booleans(), min_size=len(params), max_size=len(params)))
    positional = [draw(values[p]) for p in params[:split]]
    keywords = {p: draw(values[p]) for p, g in zip(params[split:], given_[split:]) if g}
    return positional, keywords


def text_problem(value):
    """The exception a text parameter must raise for `value`, or None."""
    if not isinstance(value, str):
        return TypeError
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        return UnicodeEncodeError
    return None


def names_problem(value):
    """The exception an `analyzer_names` argument must raise, or None."""
    if isinstance(value, str) or not isinstance(value, (list, tuple, bytes)):
        return TypeError  # a str, or no sequence of the kinds drawn here
    for element in value:
        problem = text_problem(element)
        if problem is not None:
            return problem
    return None


def read_pipeline_object(value):
    """Every getter, method and repr of the graph functions' objects."""
    repr(value)
    kind = type(value).__name__
    if kind == "PyPipelineIR":
        nodes = value.nodes
        assert len(nodes) == value.node_count() and len(value.edges) == value.edge_count()
        assert value.edge_count() == max(len(nodes) - 1, 0)
        for node in nodes:
            read_pipeline_object(node)
        assert all(type(a) is str and type(b) is str for a, b in value.edges)
        if nodes:
            assert value.get_node(nodes[-1].id).id == nodes[-1].id
        value.get_source_nodes(), value.get_sink_nodes()
    elif kind == "PyTransformNode":
        assert all(type(t) is str for t in (value.id, value.name, value.node_type))
        value.inputs, value.outputs, value.annotations, value.line_number
    else:
        assert kind in ("PyPipelineSummary", "PyPipelineStats", "PyAnalyzerInfo"), kind


def results_problem(value):
    """The exception a `results` parameter must raise for `value`, or None."""
    if isinstance(value, str) or not isinstance(value, (list, tuple, bytes)):
        return TypeError
    if not all(isinstance(item, PyAnalysisResult) for item in value):
        return TypeError
    return None


def result_sets_problem(value):
    if isinstance(value, str) or not isinstance(value, (list, tuple, bytes)):
        return TypeError
    return next((p for p in map(results_problem, value) if p is not None), None)


def severity_problem(value):
    if not isinstance(value, int):
        return TypeError
    return None if 0 <= value < 2**32 else OverflowError


def optional_text_problem(value):
    return None if value is None else text_problem(value)


PROBLEMS = {
    "code": text_problem,
    "query": text_problem,
    "data_profile": optional_text_problem,
    "rules_yaml": optional_text_problem,
    "results": results_problem,
    "old_results": results_problem,
    "new_results": results_problem,
    "result_sets": result_sets_problem,
    "min_severity": severity_problem,
    "analyzer_names": names_problem,
    "report_format": text_problem,
}


def argument_problem(parameter, arguments):
    """The exception the argument given for `parameter` must raise, or None."""
    if parameter not in arguments:
        return None  # its default
    return PROBLEMS[parameter](arguments[parameter])


def read_finding(finding_):
    assert type(finding_).__name__ == "PyFinding"
    repr(finding_)
    assert type(finding_.severity).__name__ == "PyRiskSeverity"
    finding_.id, finding_.title, finding_.description, finding_.recommendation, finding_.confidence
    assert all(type(n) is str for n in finding_.affected_nodes)
    impact = finding_.estimated_impact
    if impact is not None:
        repr(impact)


def read_record(record):
    """The repr and every attribute of a record."""
    assert type(record).__module__ == "dadeduzevov"
    assert str(record) == repr(record)
    for name, attribute in vars(type(record)).items():
        if inspect.isgetsetdescriptor(attribute):
            assert type(getattr(record, name)) in (int, float, str)


def read_everything(result):
    """Every getter, method and repr of a result and what it holds."""
    # By name: objects of the test-only extension belong to its own classes.
    assert type(result).__name__ == "PyAnalysisResult"
    repr(result)
    assert isinstance(result.analyzer_name, str) and isinstance(result.summary, str)
    assert all(type(k) is str and type(v) is float for k, v in result.metrics.items())
    assert result.finding_count() == len(result.findings)
    assert result.total_score() == sum(f.severity.score() for f in result.findings)
    result.high_findings(), result.critical_findings(), result.version, result.confidence
    for finding_ in result.findings:
        read_finding(finding_)


def check_call(name, args, kwargs):
    function = getattr(dadeduzevov, name)
    signature = inspect.signature(function)
    try:
        bound = signature.bind(*args, **kwargs)
    except TypeError:
        bound = None
    try:
        value = function(*args, **kwargs)
    except BaseException as error:  # noqa: B036 -- anything else is the failure under test
        kind = type(error)
        assert kind in (TypeError, ValueError, RuntimeError, UnicodeEncodeError, OverflowError), \
            repr(error)
        if bound is None:
            assert kind is TypeError and not hasattr(error, "__notes__")
            # The interpreter refuses arguments to a function without
            # parameters itself and names the function with its module.
            prefix = "dadeduzevov." if not signature.parameters else ""
            assert str(error).startswith(f"{prefix}{name}() "), str(error)
            return
        for parameter in signature.parameters:
            problem = argument_problem(parameter, bound.arguments)
            if problem is not None:
                assert kind is problem, repr(error)
                assert error.__notes__ == [f"while processing '{parameter}'"]
                return
        assert not hasattr(error, "__notes__")
        if kind is ValueError:
            message = str(error)
            if message.startswith("Invalid data profile JSON: "):
                assert bound.arguments.get("data_profile") is not None
            elif message.startswith("No analyzers matched: "):
                assert "analyzer_names" in bound.arguments
            elif message.startswith("Unknown format '"):
                assert bound.arguments.get("report_format") not in ("json", "text")
            else:
                assert message.startswith("Invalid rules YAML: "), message
                assert bound.arguments.get("rules_yaml") is not None
        else:
            assert kind is RuntimeError and str(error), repr(error)
        return
    assert bound is not None, "a call the signature refuses was accepted"
    output = FUNCTIONS[name]
    if output == "report":
        output = "text" if bound.arguments.get("report_format") == "text" else "json"
    if output == "json":
        assert isinstance(json.loads(value), list)
    elif output == "text":
        assert isinstance(value, str)
    elif output in ("pipeline", "summary", "stats"):
        read_pipeline_object(value)
    elif output == "node types":
        assert type(value) is dict and all(type(k) is str and type(v) is int for k, v in value.items())
    elif output == "float":
        assert type(value) is float
    elif output == "bool":
        assert type(value) is bool
    elif output == "analyzers":
        assert [type(v).__name__ for v in value] == ["PyAnalyzerInfo"] * len(value) and value
    elif output == "record":
        read_record(value)
    else:
        assert type(value) is list
        read = {"structured": read_everything, "findings": read_finding, "records": read_record}[output]
        for item in value:
            read(item)


@pytest.mark.parametrize("name", sorted(FUNCTIONS))
def test_every_function_raises_only_documented_errors(name):
    params = list(inspect.signature(getattr(dadeduzevov, name)).parameters)

    @FUZZ
    @given(call_shapes(name, params))
    @example(([BEAM + "x = '" + "y" * 2_000_000 + "'\n"], {}))
    @example(([LINES[0] + "(" * 200_000 + "\n" + "[" * 200_000], {}))
    @example(([LINES[0] + "p | 'A\x00B' >> beam.Map(f)\n\ud800"], {}))
    @example(([BEAM, "[" * 200_000], {}))
    def run(shape):
        check_call(name, *shape)

    run()


def test_every_registered_function_is_fuzzed():
    registered = [n for n, v in vars(dadeduzevov).items() if callable(v) and not isinstance(v, type)]
    assert sorted(registered) == sorted(FUNCTIONS)


# --- classes -----------------------------------------------------------------


def float_outcome(value):
    """What the impact constructor must make of one value: a float, None, or
    the exception type of a failed float conversion."""
    if value is None:
        return None
    if isinstance(value, (int, float)) or hasattr(type(value), "__float__"):
        try:
            return float(value)
        except OverflowError:
            return OverflowError
    return TypeError


@FUZZ
@given(
    st.lists(objects, max_size=4),
    st.dictionaries(st.sampled_from(["latency_multiplier", "cost_delta_monthly",
                                     "affected_records_percent", "scale"]), objects, max_size=3),
)
def test_impact_constructor_with_anything(args, kwargs):
    try:
        bound = inspect.signature(PyImpact).bind(*args, **kwargs)
    except TypeError:
        bound = None
    try:
        impact = PyImpact(*args, **kwargs)
    except (TypeError, OverflowError) as error:
        if bound is None:
            assert type(error) is TypeError and str(error).startswith("PyImpact.__new__() ")
            return
        for parameter, value in bound.arguments.items():
            outcome = float_outcome(value)
            if isinstance(outcome, type):
                assert type(error) is outcome
                assert error.__notes__ == [f"while processing '{parameter}'"]
                return
        raise
    assert bound is not None
    repr(impact)
    for parameter, value in bound.arguments.items():
        got, want = getattr(impact, parameter), float_outcome(value)
        assert got == want or (math.isnan(got) and math.isnan(want))


CLASS_ATTRIBUTES = {
    PyRiskSeverity: ["score"],
    PyImpact: ["latency_multiplier", "cost_delta_monthly", "affected_records_percent"],
    PyFinding: ["id", "severity", "title", "description", "affected_nodes", "recommendation",
                "estimated_impact", "confidence"],
    PyAnalysisResult: ["analyzer_name", "version", "findings", "metrics", "summary", "confidence",
                       "critical_findings", "high_findings", "total_score", "finding_count"],
    PyTransformNode: ["id", "name", "node_type", "inputs", "outputs", "annotations", "line_number"],
    PyPipelineIR: ["id", "name", "nodes", "edges", "node_count", "edge_count", "get_node",
                   "get_source_nodes", "get_sink_nodes"],
    PyAnalyzerInfo: ["name", "version", "priority"],
    PyPipelineSummary: ["name", "node_count", "edge_count", "source_count", "sink_count", "complexity"],
    PyPipelineStats: ["total_nodes", "total_edges", "source_count", "sink_count", "avg_node_inputs",
                      "avg_node_outputs", "max_depth"],
    dadeduzevov.PySeveritySummary: ["critical_count", "high_count", "medium_count", "low_count",
                                    "info_count"],
    dadeduzevov.PyResultComparison: ["findings_added", "findings_removed", "findings_unchanged",
                                     "severity_changed"],
    dadeduzevov.PyAnalyzerRanking: ["analyzer_name", "finding_count", "avg_confidence"],
    dadeduzevov.PyFindingRecommendation: ["finding_id", "recommendation", "priority",
                                          "estimated_effort_hours"],
    dadeduzevov.PyAnalyzerPerformance: ["analyzer_name", "finding_count", "avg_confidence",
                                        "total_impact_score"],
    dadeduzevov.PyPrioritizedFinding: ["finding_id", "priority_score", "recommendation"],
    dadeduzevov.PyResultSnapshot: ["timestamp_unix", "total_findings", "critical_count",
                                   "analyzer_count", "overall_risk_score"],
}
DESCRIPTORS = [(cls, name) for cls, names in CLASS_ATTRIBUTES.items() for name in names]


@FUZZ
@given(st.sampled_from(DESCRIPTORS), objects, st.lists(objects, max_size=2))
def test_class_attributes_on_foreign_objects(descriptor, obj, args):
    """Getters and methods reached through the class with an object of another
    kind are refused by the interpreter, never read as if they were ours."""
    cls, name = descriptor
    attribute = inspect.getattr_static(cls, name)
    if isinstance(obj, cls) or obj is None:  # None asks a getter for itself
        return
    with pytest.raises(TypeError):
        if hasattr(attribute, "__get__") and not callable(attribute):
            attribute.__get__(obj, cls)
        elif callable(attribute):
            attribute(obj, *args)
        else:
            raise TypeError("a class attribute holds no code")


@FUZZ
@given(st.sampled_from(sorted(CLASS_ATTRIBUTES, key=lambda c: c.__name__)), st.lists(objects, max_size=3),
       any_text, objects)
def test_classes_refuse_calls_and_changes(cls, args, name, value):
    if cls is not PyImpact:
        with pytest.raises(TypeError):
            cls(*args)
    member = PyRiskSeverity.MEDIUM
    with pytest.raises((AttributeError, TypeError)):
        setattr(member, name, value)
    with pytest.raises(TypeError):
        setattr(cls, name, value)
    assert repr(member) == "RiskSeverity.MEDIUM" and member is PyRiskSeverity.MEDIUM


# --- the `results` conversion, through the test-only extension ----------------


@pytest.fixture(scope="module")
def testing():
    return pytest.importorskip("_dadeduzevov_testing")


def test_results_conversion_with_anything(testing):
    result = testing.make_result("A", "0.1.0", [], [("m", 1.0)], "s", 0.5)
    element = st.one_of(objects, st.just(result))
    argument = st.one_of(
        objects, any_text, st.just(result),
        st.lists(element, max_size=4), st.lists(element, max_size=4).map(tuple),
        st.lists(st.just(result), max_size=4),
    )

    @FUZZ
    @given(argument)
    def run(value):
        try:
            copies = testing.round_trip(value)
        except TypeError as error:
            message = str(error)
            if isinstance(value, str):
                assert message == "Can't extract `str` to `Vec`"
            elif message.endswith("is not an instance of 'Sequence'"):
                assert not isinstance(value, (list, tuple, bytes))
            else:
                assert message.endswith("object is not an instance of 'PyAnalysisResult'"), message
            return
        assert type(copies) is list and len(copies) == len(value)
        for copy in copies:
            read_everything(copy)

    run()
