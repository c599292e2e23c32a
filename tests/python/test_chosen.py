"""The chosen-analyzer functions: the list of Beam analyzers, runs of the named
ones in registry order, the order in which their errors are checked, and a run
that stops at the first failing analyzer.

The Beam set grows analyzer by analyzer; the tests read which analyzers exist
from the module and hold what must be true for any such set."""
import json

import pytest

import dadeduzevov
from test_analysis import BEAM, BEAM_ERROR, BEAM_NAMES, ENTANGLED, REPEATED_GROUPS

PROFILE = '{"key_cardinality": 50, "estimated_state_size_gb": 2.5}'
RULES = "cost:\n  worker_machine_cost_per_hour: 1.5\n"
AVAILABLE_TEXT = (
    ". Available: GraphAnalyzer, HotKeyAnalyzer, ShuffleAnalyzer, WindowingAnalyzer, StateAnalyzer, "
    "CostAnalyzer, ReliabilityAnalyzer, BestPracticesAnalyzer, DeploymentAnalyzer, SynthesisEngine"
)


def available():
    return [info.name for info in dadeduzevov.get_available_analyzers()]


def as_data(result):
    return (result.analyzer_name, result.version, result.summary, result.confidence, result.metrics,
            [repr(f) for f in result.findings])


# --- get_available_analyzers -----------------------------------------------------


def test_available_analyzers_follow_the_registry():
    infos = dadeduzevov.get_available_analyzers()
    assert type(infos) is list and infos is not dadeduzevov.get_available_analyzers()
    assert (infos[0].name, infos[0].version, infos[0].priority) == ("GraphAnalyzer", "0.1.0", 1)
    names = [i.name for i in infos]
    assert names == [n for n in BEAM_NAMES if n in names], "registry order, each once"
    assert [i.priority for i in infos] == [BEAM_NAMES.index(n) + 1 for n in names]
    assert {i.version for i in infos} == {"0.1.0"}
    # The same set as a whole-set run: the list is read from the registry.
    assert names == [r.analyzer_name for r in dadeduzevov.analyze_structured(BEAM)]


def test_fixed_list_of_available_names_is_the_beam_set():
    # The names after "Available:" are fixed text, not read from the registry:
    # an analyzer added to the Beam set fails here until someone decides
    # whether the message names it.
    with pytest.raises(ValueError) as raised:
        dadeduzevov.analyze_with_analyzers(BEAM, [])
    listed = str(raised.value).split(". Available: ", 1)[1].split(", ")
    assert listed == available()


@pytest.mark.parametrize("args, kwargs", [((1,), {}), ((), {"code": BEAM}), ((None,), {})])
def test_available_analyzers_take_no_arguments(args, kwargs):
    with pytest.raises(TypeError):
        dadeduzevov.get_available_analyzers(*args, **kwargs)


# --- selection ------------------------------------------------------------------


@pytest.mark.parametrize(
    "names",
    [
        ["SynthesisEngine", "GraphAnalyzer"],
        ("SynthesisEngine", "GraphAnalyzer"),
        ["GraphAnalyzer", "GraphAnalyzer", "Nope"],
        ["CostAnalyzer", "CostAnalyzer", "GraphAnalyzer", "graphanalyzer", " GraphAnalyzer"],
        ["FlinkStateAnalyzer", "SparkJoinAnalyzer", "GraphAnalyzer"],
        "reversed registry",
    ],
)
def test_selection_runs_in_registry_order_each_once(names):
    if names == "reversed registry":
        names = list(reversed(BEAM_NAMES))
    expected = [n for n in available() if n in names]
    assert "GraphAnalyzer" in expected
    results = dadeduzevov.analyze_with_analyzers(BEAM, names)
    assert type(results) is list
    assert [r.analyzer_name for r in results] == expected
    whole = {r.analyzer_name: as_data(r) for r in dadeduzevov.analyze_structured(BEAM)}
    assert [as_data(r) for r in results] == [whole[n] for n in expected]


def test_profile_and_rules_reach_the_analyzers():
    names = list(reversed(available()))
    chosen = dadeduzevov.analyze_with_analyzers(BEAM, names, PROFILE, RULES)
    whole = dadeduzevov.analyze_structured(BEAM, PROFILE, RULES)
    assert [as_data(r) for r in chosen] == [as_data(r) for r in whole]
    chosen = dadeduzevov.analyze_with_analyzers(
        rules_yaml=RULES, data_profile=PROFILE, analyzer_names=names, code=BEAM)
    assert [as_data(r) for r in chosen] == [as_data(r) for r in whole]


@pytest.mark.parametrize(
    "report_format, whole",
    [(None, dadeduzevov.get_json_report), ("json", dadeduzevov.get_json_report),
     ("text", dadeduzevov.get_text_report)],
)
def test_reports_of_the_chosen_analyzers(report_format, whole):
    names = list(reversed(available()))
    args = (BEAM, names) if report_format is None else (BEAM, names, report_format)
    assert dadeduzevov.analyze_and_format(*args) == whole(BEAM)
    with_inputs = dadeduzevov.analyze_and_format(*args, data_profile=PROFILE, rules_yaml=RULES)
    assert with_inputs == whole(BEAM, PROFILE, RULES)


def test_json_report_of_one_analyzer():
    report = dadeduzevov.analyze_and_format(BEAM, ["GraphAnalyzer"])
    data = json.loads(report)
    assert [r["analyzer_name"] for r in data] == ["GraphAnalyzer"]
    assert report.startswith('[\n  {\n    "analyzer_name": "GraphAnalyzer",\n')
    text = dadeduzevov.analyze_and_format(BEAM, ["GraphAnalyzer"], "text")
    assert text.startswith("=== DaDeduzevov Analysis Report ===\n")
    assert "GraphAnalyzer: " in text


@pytest.mark.parametrize(
    "code, name", [(ENTANGLED, "GraphAnalyzer"), (REPEATED_GROUPS, "ShuffleAnalyzer")],
    ids=["entangled", "repeated-groups"])
def test_analyzers_past_their_bounds_give_their_result(code, name):
    whole = {r.analyzer_name: as_data(r) for r in dadeduzevov.analyze_structured(code)}
    chosen = dadeduzevov.analyze_with_analyzers(code, [name])
    assert [as_data(r) for r in chosen] == [whole[name]]
    report = json.loads(dadeduzevov.analyze_and_format(code, [name]))
    assert report == [r for r in json.loads(dadeduzevov.analyze(code)) if r["analyzer_name"] == name]


# --- errors, in the order they are checked -----------------------------------------

WITH = "analyze_with_analyzers"
FORMAT = "analyze_and_format"


def no_match(rendered, function):
    return f"No analyzers matched: {rendered}" + (AVAILABLE_TEXT if function == WITH else "")


ERRORS = [
    # function(s), args, kwargs, exception, message (None: the interpreter's), note
    ((WITH, FORMAT), (BEAM, []), {}, ValueError, "[]", None),
    ((WITH, FORMAT), (BEAM, ["FlinkStateAnalyzer"]), {}, ValueError, '["FlinkStateAnalyzer"]', None),
    ((WITH, FORMAT), (BEAM, ("graphanalyzer", "Foo")), {}, ValueError, '["graphanalyzer", "Foo"]', None),
    ((WITH, FORMAT), (BEAM, ['a"b\\c', "t\tn\nr\r0\0", "\x01\x7f\u200b", "it's é ü"]), {}, ValueError,
     '["a\\"b\\\\c", "t\\tn\\nr\\r0\\0", "\\u{1}\\u{7f}\\u{200b}", "it\'s é ü"]', None),
    ((FORMAT,), (BEAM, [], "xml"), {}, ValueError, "[]", None),
    ((FORMAT,), (BEAM, ["GraphAnalyzer"], "xml"), {}, ValueError,
     "Unknown format 'xml'. Use 'json' or 'text'", None),
    ((FORMAT,), (BEAM, ["GraphAnalyzer"], "JSON"), {}, ValueError,
     "Unknown format 'JSON'. Use 'json' or 'text'", None),
    ((FORMAT,), (BEAM, ["GraphAnalyzer"], "json "), {}, ValueError,
     "Unknown format 'json '. Use 'json' or 'text'", None),
    ((FORMAT,), (BEAM, ["GraphAnalyzer"], ""), {}, ValueError, "Unknown format ''. Use 'json' or 'text'", None),
    ((FORMAT,), (BEAM, ["GraphAnalyzer"], None), {}, TypeError, "'None' is not an instance of 'str'",
     "report_format"),
    ((FORMAT,), (BEAM, ["GraphAnalyzer"]), {"report_format": 1}, TypeError,
     "'int' object is not an instance of 'str'", "report_format"),
    # A parse error comes before an empty selection, a bad format after both.
    ((WITH, FORMAT), ("import beam\n", []), {}, RuntimeError, BEAM_ERROR, None),
    ((FORMAT,), ("", ["GraphAnalyzer"], "xml"), {}, RuntimeError, BEAM_ERROR, None),
    ((WITH, FORMAT), ("", []), {"rules_yaml": "cost: [1]"}, ValueError, "Invalid rules YAML: ", None),
    ((WITH, FORMAT), ("", []), {"data_profile": "{", "rules_yaml": "cost: [1]"}, ValueError,
     "Invalid data profile JSON: ", None),
    # Arguments are converted in parameter order.
    ((WITH, FORMAT), (123, "GraphAnalyzer"), {}, TypeError, "'int' object is not an instance of 'str'", "code"),
    ((WITH, FORMAT), (BEAM, "GraphAnalyzer"), {"data_profile": 1}, TypeError, "Can't extract `str` to `Vec`",
     "analyzer_names"),
    ((FORMAT,), (BEAM, ["GraphAnalyzer"], 1), {"data_profile": 1}, TypeError,
     "'int' object is not an instance of 'str'", "report_format"),
    ((WITH, FORMAT), (BEAM, {"GraphAnalyzer"}), {}, TypeError, "'set' object is not an instance of 'Sequence'",
     "analyzer_names"),
    ((WITH, FORMAT), (BEAM, {"GraphAnalyzer": 1}), {}, TypeError,
     "'dict' object is not an instance of 'Sequence'", "analyzer_names"),
    ((WITH, FORMAT), (BEAM, (n for n in ["GraphAnalyzer"])), {}, TypeError,
     "'generator' object is not an instance of 'Sequence'", "analyzer_names"),
    ((WITH, FORMAT), (BEAM, None), {}, TypeError, "'NoneType' object is not an instance of 'Sequence'",
     "analyzer_names"),
    ((WITH, FORMAT), (BEAM, ["GraphAnalyzer", 1]), {}, TypeError, "'int' object is not an instance of 'str'",
     "analyzer_names"),
    ((WITH, FORMAT), (BEAM, b"GraphAnalyzer"), {}, TypeError, "'int' object is not an instance of 'str'",
     "analyzer_names"),
    ((WITH, FORMAT), (BEAM, ["\udc80"]), {}, UnicodeEncodeError, None, "analyzer_names"),
    ((WITH,), (BEAM, ["GraphAnalyzer"], None, {}), {}, TypeError,
     "'dict' object is not an instance of 'str'", "rules_yaml"),
    ((FORMAT,), (BEAM, ["GraphAnalyzer"], "json", {}), {}, TypeError,
     "'dict' object is not an instance of 'str'", "data_profile"),
    ((WITH,), (BEAM,), {}, TypeError,
     "analyze_with_analyzers() missing 1 required positional argument: 'analyzer_names'", None),
    ((FORMAT,), (), {}, TypeError,
     "analyze_and_format() missing 2 required positional arguments: 'code' and 'analyzer_names'", None),
    ((FORMAT,), (BEAM, [], "json", None, None, None), {}, TypeError,
     "analyze_and_format() takes from 2 to 5 positional arguments but 6 were given", None),
    ((WITH,), (BEAM, []), {"report_format": "json"}, TypeError,
     "analyze_with_analyzers() got an unexpected keyword argument 'report_format'", None),
]
CASES = [(f, *rest) for functions, *rest in ERRORS for f in functions]


@pytest.mark.parametrize("function, args, kwargs, error, message, note", CASES)
def test_errors(function, args, kwargs, error, message, note):
    with pytest.raises(error) as raised:
        getattr(dadeduzevov, function)(*args, **kwargs)
    text = str(raised.value)
    if message is None:
        pass  # the interpreter's own wording
    elif message.startswith("[") and error is ValueError:
        assert text == no_match(message, function)
    elif message.endswith(": "):
        assert text.startswith(message)
    else:
        assert text == message
    assert getattr(raised.value, "__notes__", None) == ([f"while processing '{note}'"] if note else None)


# --- a run that stops at the first failing analyzer -------------------------------


@pytest.fixture(scope="module")
def testing():
    return pytest.importorskip("_dadeduzevov_testing")


STEPS = [("A", False), ("B", True), ("C", False), ("D", True)]


@pytest.mark.parametrize("named, message", [(True, "Analyzer B failed: B broke"),
                                            (False, "Analyzer failed: B broke")])
def test_run_stops_at_the_first_failing_analyzer(testing, named, message):
    ran = []
    with pytest.raises(RuntimeError) as raised:
        testing.run_chosen(STEPS, named, ran)
    assert str(raised.value) == message
    assert ran == ["A", "B"]


def test_run_of_analyzers_that_all_succeed(testing):
    ran = []
    assert testing.run_chosen([("A", False), ("B", False)], True, ran) == ["A", "B"]
    assert ran == ["A", "B"]
    assert testing.run_chosen([], False, ran) == []
