"""The result classes: the shared severity members, the impact constructor,
findings and analysis results, and what no class allows (instantiation,
subclassing, assignment, an instance dict)."""

import inspect
import json
import math
import operator
import struct

import pytest

import dadeduzevov
from dadeduzevov import PyAnalysisResult, PyFinding, PyImpact, PyRiskSeverity

RESULT_CLASSES = [PyRiskSeverity, PyImpact, PyFinding, PyAnalysisResult]


# --- PyRiskSeverity ---------------------------------------------------------

SEVERITIES = [
    # member, ordinal, score, str, repr
    ("INFO", 0, 1, "INFO", "RiskSeverity.INFO"),
    ("LOW", 1, 2, "LOW", "RiskSeverity.LOW"),
    ("MEDIUM", 2, 3, "MEDIUM", "RiskSeverity.MEDIUM"),
    ("HIGH", 3, 4, "HIGH", "RiskSeverity.HIGH"),
    ("CRITICAL", 4, 5, "CRITICAL", "RiskSeverity.CRITICAL"),
]


@pytest.mark.parametrize("name, ordinal, score, text, representation", SEVERITIES)
def test_severity_member(name, ordinal, score, text, representation):
    member = getattr(PyRiskSeverity, name)
    assert type(member) is PyRiskSeverity
    assert int(member) == ordinal
    assert member.score() == score
    assert str(member) == text
    assert repr(member) == representation


def test_severity_members_are_shared_and_compare_by_identity():
    high = PyRiskSeverity.HIGH
    assert getattr(PyRiskSeverity, "HIGH") is high
    assert high == PyRiskSeverity.HIGH
    assert high != PyRiskSeverity.CRITICAL
    assert high != 3  # no comparison with the ordinal
    assert hash(high) == hash(PyRiskSeverity.HIGH)
    assert len({m for m in (PyRiskSeverity.HIGH, PyRiskSeverity.HIGH, PyRiskSeverity.LOW)}) == 2


@pytest.mark.parametrize("compare", [operator.lt, operator.le, operator.gt, operator.ge])
def test_severity_ordering_is_refused(compare):
    with pytest.raises(TypeError):
        compare(PyRiskSeverity.HIGH, PyRiskSeverity.LOW)


def test_severity_score_signature():
    assert PyRiskSeverity.score.__text_signature__ == "($self)"
    assert PyRiskSeverity.score.__doc__ is None
    with pytest.raises(TypeError):
        PyRiskSeverity.HIGH.score(1)


def test_severity_members_cannot_be_replaced():
    with pytest.raises(TypeError):
        PyRiskSeverity.HIGH = PyRiskSeverity.LOW
    with pytest.raises(TypeError):
        del PyRiskSeverity.HIGH
    assert repr(PyRiskSeverity.HIGH) == "RiskSeverity.HIGH"


# --- PyImpact ----------------------------------------------------------------


class Floaty:
    def __float__(self):
        return 2.25


@pytest.mark.parametrize(
    "args, kwargs, expected",
    [
        ((1.5, None, 100), {}, (1.5, None, 100.0)),
        ((None, None, None), {}, (None, None, None)),
        ((), dict(latency_multiplier=1, cost_delta_monthly=2.5, affected_records_percent=None),
         (1.0, 2.5, None)),
        ((0.0,), dict(affected_records_percent=-3, cost_delta_monthly=Floaty()), (0.0, 2.25, -3.0)),
        ((True, 10**20, float("inf")), {}, (1.0, 1e20, float("inf"))),
    ],
)
def test_impact_constructor(args, kwargs, expected):
    impact = PyImpact(*args, **kwargs)
    assert type(impact) is PyImpact
    got = (impact.latency_multiplier, impact.cost_delta_monthly, impact.affected_records_percent)
    assert got == expected
    assert all(type(v) is float for v in got if v is not None)


def test_impact_keeps_nan():
    assert math.isnan(PyImpact(float("nan"), None, None).latency_multiplier)


@pytest.mark.parametrize(
    "args, expected",
    [
        ((1.5, None, 100), "Impact(latency_multiplier=Some(1.5), cost_delta_monthly=None, "
                           "affected_records_percent=Some(100.0))"),
        ((None, None, None), "Impact(latency_multiplier=None, cost_delta_monthly=None, "
                             "affected_records_percent=None)"),
        ((1e-5, 1.5e16, -0.0), "Impact(latency_multiplier=Some(1e-5), cost_delta_monthly=Some(1.5e16), "
                               "affected_records_percent=Some(-0.0))"),
        ((0.85, float("-inf"), float("nan")), "Impact(latency_multiplier=Some(0.85), "
                                              "cost_delta_monthly=Some(-inf), "
                                              "affected_records_percent=Some(NaN))"),
    ],
)
def test_impact_constructed_repr(args, expected):
    assert repr(PyImpact(*args)) == expected
    assert str(PyImpact(*args)) == expected


IMPACT_NEW = "PyImpact.__new__()"


@pytest.mark.parametrize(
    "args, kwargs, message",
    [
        ((), {}, IMPACT_NEW + " missing 3 required positional arguments: 'latency_multiplier', "
                              "'cost_delta_monthly', and 'affected_records_percent'"),
        ((1,), {}, IMPACT_NEW + " missing 2 required positional arguments: 'cost_delta_monthly' "
                                "and 'affected_records_percent'"),
        ((1, 2), {}, IMPACT_NEW + " missing 1 required positional argument: "
                                  "'affected_records_percent'"),
        ((1, 2, 3, 4), {}, IMPACT_NEW + " takes 3 positional arguments but 4 were given"),
        ((1, 2, 3), dict(scale=1), IMPACT_NEW + " got an unexpected keyword argument 'scale'"),
        ((1, 2), dict(cost_delta_monthly=1, affected_records_percent=3),
         IMPACT_NEW + " got multiple values for argument 'cost_delta_monthly'"),
    ],
)
def test_impact_argument_errors(args, kwargs, message):
    with pytest.raises(TypeError) as info:
        PyImpact(*args, **kwargs)
    assert str(info.value) == message
    assert not getattr(info.value, "__notes__", None)


@pytest.mark.parametrize(
    "args, parameter",
    [
        (("1.5", None, None), "latency_multiplier"),
        ((None, [], None), "cost_delta_monthly"),
        ((1, 2, {}), "affected_records_percent"),
        ((b"1", object(), None), "latency_multiplier"),  # the first failure, in parameter order
    ],
)
def test_impact_value_errors_name_the_parameter(args, parameter):
    with pytest.raises(TypeError) as info:
        PyImpact(*args)
    assert info.value.__notes__ == [f"while processing '{parameter}'"]


def test_impact_value_error_from_the_float_conversion_is_kept():
    class Bad:
        def __float__(self):
            raise ValueError("no float here")

    with pytest.raises(ValueError, match="no float here") as info:
        PyImpact(None, None, Bad())
    assert info.value.__notes__ == ["while processing 'affected_records_percent'"]
    with pytest.raises(OverflowError) as info:
        PyImpact(10**400, None, None)
    assert info.value.__notes__ == ["while processing 'latency_multiplier'"]


def test_impact_signature():
    assert str(inspect.signature(PyImpact)) == (
        "(latency_multiplier, cost_delta_monthly, affected_records_percent)"
    )


def test_impact_objects_are_distinct_and_read_only():
    a, b = PyImpact(1, 2, 3), PyImpact(1, 2, 3)
    assert a != b and a == a
    with pytest.raises(AttributeError):
        a.latency_multiplier = 5
    assert not hasattr(a, "__dict__")


# --- what every result class refuses ----------------------------------------


@pytest.mark.parametrize("cls", RESULT_CLASSES, ids=lambda c: c.__name__)
def test_class_is_registered_under_its_own_name(cls):
    assert getattr(dadeduzevov, cls.__name__) is cls
    assert cls.__module__ == "dadeduzevov"


@pytest.mark.parametrize("cls", RESULT_CLASSES, ids=lambda c: c.__name__)
def test_class_cannot_be_subclassed(cls):
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})


@pytest.mark.parametrize(
    "cls", [PyRiskSeverity, PyFinding, PyAnalysisResult], ids=lambda c: c.__name__
)
def test_class_cannot_be_instantiated(cls):
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        object.__new__(cls)


@pytest.mark.parametrize("cls", RESULT_CLASSES, ids=lambda c: c.__name__)
def test_no_instance_is_made_around_the_constructor(cls):
    # An object made without the class's own constructor would hold no value.
    with pytest.raises(TypeError):
        object.__new__(cls)
    with pytest.raises(TypeError):
        PyImpact.__new__(cls, 1.0, 2.0, 3.0) if cls is not PyImpact else PyImpact.__new__(int, 1, 2, 3)


@pytest.mark.parametrize("cls", RESULT_CLASSES, ids=lambda c: c.__name__)
def test_class_is_immutable(cls):
    with pytest.raises(TypeError):
        cls.extra = 1


def test_severity_instance_has_no_dict_and_takes_no_attributes():
    member = PyRiskSeverity.LOW
    assert not hasattr(member, "__dict__")
    with pytest.raises(AttributeError):
        member.extra = 1


# --- objects from the analysis functions -------------------------------------

PIPELINES = {
    "beam": (
        "analyze",
        "import apache_beam as beam\n"
        "with beam.Pipeline() as p:\n"
        "    rows = p | 'Read' >> beam.io.ReadFromPubSub(topic='t')\n"
        "    keyed = rows | 'Key' >> beam.Map(lambda r: (r['user_id'], r))\n"
        "    keyed | 'Group' >> beam.GroupByKey()\n",
    ),
    "flink": (
        "analyze_flink",
        "from pyflink.datastream import StreamExecutionEnvironment\n"
        "env = StreamExecutionEnvironment.get_execution_environment()\n"
        "stream = env.from_collection([(1, 'a')]).key_by(lambda e: e[0])\n",
    ),
    "spark": (
        "analyze_spark",
        "from pyspark.sql import SparkSession\n"
        "spark = SparkSession.builder.getOrCreate()\n"
        "a = spark.read.parquet('a')\n"
        "a.join(spark.read.parquet('b'), 'user_id').groupBy('c').count()\n",
    ),
}


def as_float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


@pytest.mark.parametrize("road", sorted(PIPELINES))
def test_structured_objects_carry_every_field_of_the_results(road):
    name, code = PIPELINES[road]
    records = json.loads(getattr(dadeduzevov, name)(code))
    objects = getattr(dadeduzevov, name + "_structured")(code)
    assert len(objects) == len(records)
    assert records
    for obj, record in zip(objects, records):
        assert type(obj) is PyAnalysisResult
        assert (obj.analyzer_name, obj.version, obj.summary) == (
            record["analyzer_name"], record["version"], record["summary"])
        assert obj.metrics == record["metrics"]
        assert obj.confidence == as_float32(record["confidence"])
        assert obj.finding_count() == len(record["findings"])
        for f, r in zip(obj.findings, record["findings"]):
            assert type(f) is PyFinding
            assert f.severity is getattr(PyRiskSeverity, r["severity"])
            assert (f.id, f.title, f.description, f.affected_nodes, f.recommendation) == (
                r["id"], r["title"], r["description"], r["affected_nodes"], r["recommendation"])
            assert f.confidence == as_float32(r["confidence"])
            impact = f.estimated_impact
            if r["estimated_impact"] is None:
                assert impact is None
            else:
                assert type(impact) is PyImpact
                assert {k: getattr(impact, k) for k in r["estimated_impact"]} == r["estimated_impact"]


def test_graph_result_confidence_is_widened_and_shown_short():
    graph = dadeduzevov.analyze_structured(PIPELINES["beam"][1])[0]
    assert graph.analyzer_name == "GraphAnalyzer"
    assert graph.confidence == 0.8999999761581421
    assert repr(graph) == (
        f"AnalysisResult(analyzer='GraphAnalyzer', version='0.1.0', "
        f"findings={graph.finding_count()}, confidence=0.9)"
    )


# --- findings and results built from literal values --------------------------
# The test-only extension builds objects with its own copy of the classes, so
# these tests reach the classes through the objects, never through the module.


@pytest.fixture(scope="module")
def testing():
    return pytest.importorskip("_dadeduzevov_testing")


HIGH, CRITICAL, INFO, MEDIUM, LOW = 3, 4, 0, 2, 1


def finding(
    id="F1",
    severity=HIGH,
    title="Title",
    description="Description",
    nodes=(),
    recommendation=None,
    impact=None,
    confidence=0.5,
    finding_type=0,
):
    return (id, severity, title, description, list(nodes), recommendation, impact, confidence,
            finding_type)


def make(testing, findings=(), metrics=(), name="GraphAnalyzer", version="0.1.0",
         summary="Summary", confidence=0.9):
    return testing.make_result(name, version, list(findings), list(metrics), summary, confidence)


def one_finding(testing, **fields):
    return make(testing, [finding(**fields)]).findings[0]


def test_finding_getters(testing):
    f = one_finding(
        testing,
        id="GRAPH_CYCLE",
        severity=CRITICAL,
        title="Pipeline DAG contains cycles",
        description="A cycle",
        nodes=["node_a", "node_b"],
        recommendation="Break it",
        impact=(1.5, None, 100),
        confidence=0.85,
    )
    assert type(f).__name__ == "PyFinding"
    assert f.id == "GRAPH_CYCLE"
    assert f.title == "Pipeline DAG contains cycles"
    assert f.description == "A cycle"
    assert f.affected_nodes == ["node_a", "node_b"]
    assert f.recommendation == "Break it"
    assert f.confidence == 0.8500000238418579
    impact = f.estimated_impact
    assert type(impact).__name__ == "PyImpact"
    assert (impact.latency_multiplier, impact.cost_delta_monthly,
            impact.affected_records_percent) == (1.5, None, 100.0)


def test_finding_without_optional_values(testing):
    f = one_finding(testing, recommendation=None, impact=None, nodes=[])
    assert f.recommendation is None
    assert f.estimated_impact is None
    assert f.affected_nodes == []


def test_finding_confidence_is_widened_but_shown_short(testing):
    f = one_finding(testing, id="X", severity=HIGH, title="T", confidence=0.9)
    assert f.confidence == 0.8999999761581421
    assert repr(f) == "Finding(id='X', severity=HIGH, title='T', confidence=0.9)"
    assert str(f) == repr(f)


@pytest.mark.parametrize(
    "fields, expected",
    [
        (dict(id="A", severity=INFO, title="t", confidence=0.85),
         "Finding(id='A', severity=INFO, title='t', confidence=0.85)"),
        (dict(id="B", severity=CRITICAL, title="t", confidence=1.0),
         "Finding(id='B', severity=CRITICAL, title='t', confidence=1)"),
        (dict(id="C", severity=MEDIUM, title="t", confidence=0.0),
         "Finding(id='C', severity=MEDIUM, title='t', confidence=0)"),
        # never an exponent; the shortest text of the 32-bit value, not of its widening
        (dict(id="D", severity=LOW, title="t", confidence=1e-7),
         "Finding(id='D', severity=LOW, title='t', confidence=0.0000001)"),
        (dict(id="E", severity=LOW, title="t", confidence=123456789.0),
         "Finding(id='E', severity=LOW, title='t', confidence=123456790)"),
        # quotes and non-ASCII text are shown as they are
        (dict(id="it's", severity=HIGH, title="Key 'ü' is hot", confidence=0.72),
         "Finding(id='it's', severity=HIGH, title='Key 'ü' is hot', confidence=0.72)"),
    ],
)
def test_finding_repr(testing, fields, expected):
    assert repr(one_finding(testing, **fields)) == expected


@pytest.mark.parametrize("severity, name", [(0, "INFO"), (1, "LOW"), (2, "MEDIUM"), (3, "HIGH"),
                                            (4, "CRITICAL")])
def test_finding_severity_is_the_shared_member(testing, severity, name):
    f = one_finding(testing, severity=severity)
    member = f.severity
    assert member is getattr(type(member), name)
    assert f.severity is member
    assert one_finding(testing, severity=severity).severity is member
    assert type(member).__name__ == "PyRiskSeverity"


@pytest.mark.parametrize(
    "values, expected",
    [
        ((1.5, None, 100), "Some(1.5), cost_delta_monthly=None, affected_records_percent=Some(100.0)"),
        ((None, None, None), "None, cost_delta_monthly=None, affected_records_percent=None"),
        ((2.0, 0.85, -0.0), "Some(2.0), cost_delta_monthly=Some(0.85), "
                            "affected_records_percent=Some(-0.0)"),
        ((1e-5, 1.5e16, 1e-4), "Some(1e-5), cost_delta_monthly=Some(1.5e16), "
                               "affected_records_percent=Some(0.0001)"),
        ((float("nan"), float("inf"), -float("inf")), "Some(NaN), cost_delta_monthly=Some(inf), "
                                                      "affected_records_percent=Some(-inf)"),
        ((-2.5, 1e15, 0.1), "Some(-2.5), cost_delta_monthly=Some(1000000000000000.0), "
                            "affected_records_percent=Some(0.1)"),
    ],
)
def test_impact_repr(testing, values, expected):
    impact = one_finding(testing, impact=values).estimated_impact
    assert repr(impact) == "Impact(latency_multiplier=" + expected + ")"


def test_getters_return_fresh_objects(testing):
    result = make(testing, [finding(nodes=["a"], impact=(1.0, 2.0, 3.0))], [("m", 1.0)])
    assert result.findings is not result.findings
    assert result.findings[0] is not result.findings[0]
    assert result.metrics is not result.metrics
    f = result.findings[0]
    assert f.affected_nodes is not f.affected_nodes
    assert f.estimated_impact is not f.estimated_impact

    result.findings.append("x")
    result.findings[0].affected_nodes.append("b")
    result.metrics["other"] = 2.0
    f.affected_nodes.clear()
    assert result.finding_count() == 1
    assert result.findings[0].affected_nodes == ["a"]
    assert f.affected_nodes == ["a"]
    assert result.metrics == {"m": 1.0}


def test_result_getters(testing):
    result = make(
        testing,
        [finding(id="A"), finding(id="B")],
        [("node_count", 3.0), ("avg", 2.5)],
        name="ShuffleAnalyzer",
        version="0.1.0",
        summary="Detected 1 shuffle operation(s) across 1 stage(s)",
        confidence=0.85,
    )
    assert type(result).__name__ == "PyAnalysisResult"
    assert result.analyzer_name == "ShuffleAnalyzer"
    assert result.version == "0.1.0"
    assert [f.id for f in result.findings] == ["A", "B"]
    assert result.metrics == {"node_count": 3.0, "avg": 2.5}
    assert result.summary == "Detected 1 shuffle operation(s) across 1 stage(s)"
    assert result.confidence == 0.8500000238418579
    assert repr(result) == (
        "AnalysisResult(analyzer='ShuffleAnalyzer', version='0.1.0', findings=2, confidence=0.85)"
    )


def test_result_methods(testing):
    result = make(testing, [finding(id="h1", severity=HIGH), finding(id="c1", severity=CRITICAL),
                            finding(id="h2", severity=HIGH), finding(id="i1", severity=INFO)])
    assert result.total_score() == 4 + 5 + 4 + 1
    assert result.finding_count() == 4
    assert [f.id for f in result.high_findings()] == ["h1", "h2"]
    assert [f.id for f in result.critical_findings()] == ["c1"]
    assert result.high_findings() is not result.high_findings()


def test_result_without_findings(testing):
    result = make(testing, [], confidence=0.95)
    assert result.total_score() == 0
    assert result.finding_count() == 0
    assert result.findings == []
    assert result.high_findings() == [] and result.critical_findings() == []
    assert repr(result) == (
        "AnalysisResult(analyzer='GraphAnalyzer', version='0.1.0', findings=0, confidence=0.95)"
    )


@pytest.mark.parametrize("method", ["critical_findings", "high_findings", "total_score",
                                    "finding_count"])
def test_result_method_signatures(testing, method):
    cls = type(make(testing))
    assert getattr(cls, method).__text_signature__ == "($self)"
    assert getattr(cls, method).__doc__ is None
    with pytest.raises(TypeError):
        getattr(make(testing), method)(1)


FINDING_ATTRIBUTES = ["id", "severity", "title", "description", "affected_nodes", "recommendation",
                      "estimated_impact", "confidence"]
RESULT_ATTRIBUTES = ["analyzer_name", "version", "findings", "metrics", "summary", "confidence"]
IMPACT_ATTRIBUTES = ["latency_multiplier", "cost_delta_monthly", "affected_records_percent"]


def sample_objects(testing):
    result = make(testing, [finding(impact=(1.0, None, None))])
    f = result.findings[0]
    return {"result": result, "finding": f, "impact": f.estimated_impact}


@pytest.mark.parametrize(
    "kind, attribute",
    [("finding", a) for a in FINDING_ATTRIBUTES]
    + [("result", a) for a in RESULT_ATTRIBUTES]
    + [("impact", a) for a in IMPACT_ATTRIBUTES],
)
def test_attributes_are_read_only(testing, kind, attribute):
    obj = sample_objects(testing)[kind]
    before = getattr(obj, attribute)
    with pytest.raises(AttributeError):
        setattr(obj, attribute, before)
    with pytest.raises(AttributeError):
        delattr(obj, attribute)


@pytest.mark.parametrize("kind", ["result", "finding", "impact"])
def test_instances_have_no_dict_and_identity_semantics(testing, kind):
    obj = sample_objects(testing)[kind]
    other = sample_objects(testing)[kind]
    assert not hasattr(obj, "__dict__")
    with pytest.raises(AttributeError):
        obj.extra = 1
    assert obj == obj and obj != other
    assert hash(obj) == hash(obj)
    assert len({obj, other}) == 2


def test_texts_that_are_not_utf8_raise_instead_of_crashing(testing):
    result = make(testing, [finding(id=b"bad\xff", title=b"\xc3")], name=b"\xe2\x82")
    with pytest.raises(UnicodeDecodeError):
        result.analyzer_name
    with pytest.raises(UnicodeDecodeError):
        repr(result)
    f = result.findings[0]
    with pytest.raises(UnicodeDecodeError):
        f.id
    with pytest.raises(UnicodeDecodeError):
        repr(f)
    assert f.description == "Description"


def test_texts_with_nul_bytes_survive(testing):
    f = one_finding(testing, id="a\x00b", nodes=["x\x00"])
    assert f.id == "a\x00b"
    assert f.affected_nodes == ["x\x00"]


def test_finding_type_is_not_carried_into_python(testing):
    result = make(testing, [finding(finding_type=5), finding(finding_type=2)])
    assert testing.finding_types(result) == [0, 0]


# --- the `results` conversion ------------------------------------------------


class ResultSequence:
    """A sequence by protocol only (not registered as collections.abc.Sequence)."""

    def __init__(self, items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, index):
        return self.items[index]


def two_results(testing):
    return [make(testing, [finding(id="a")], name="A"), make(testing, [], name="B")]


@pytest.mark.parametrize("wrap", [list, tuple, ResultSequence], ids=["list", "tuple", "sequence"])
def test_results_accepts_any_sequence(testing, wrap):
    originals = two_results(testing)
    copies = testing.round_trip(wrap(originals))
    assert type(copies) is list
    assert [repr(c) for c in copies] == [repr(o) for o in originals]
    assert all(c is not o for c, o in zip(copies, originals))
    assert copies[0].findings[0].id == "a"


def test_results_accepts_an_empty_sequence(testing):
    assert testing.round_trip([]) == []
    assert testing.round_trip(()) == []


def test_results_copies_every_field(testing):
    original = make(
        testing,
        [finding(id="x", severity=CRITICAL, nodes=["n"], recommendation="r", impact=(1.0, None, 3.0),
                 confidence=0.9)],
        [("a", 1.0), ("b", 2.0)],
        summary="s",
        confidence=0.72,
    )
    (copy,) = testing.round_trip([original])
    for name in RESULT_ATTRIBUTES:
        if name != "findings":
            assert getattr(copy, name) == getattr(original, name)
    (f,), (g,) = original.findings, copy.findings
    for name in FINDING_ATTRIBUTES:
        if name != "estimated_impact":
            assert getattr(f, name) == getattr(g, name)
    assert repr(f.estimated_impact) == repr(g.estimated_impact)


@pytest.mark.parametrize(
    "value, message",
    [
        ("abc", "Can't extract `str` to `Vec`"),
        ("", "Can't extract `str` to `Vec`"),
        (type("Text", (str,), {})("abc"), "Can't extract `str` to `Vec`"),
        (set(), "'set' object is not an instance of 'Sequence'"),
        ({}, "'dict' object is not an instance of 'Sequence'"),
        ((x for x in []), "'generator' object is not an instance of 'Sequence'"),
        (None, "'NoneType' object is not an instance of 'Sequence'"),
        (12, "'int' object is not an instance of 'Sequence'"),
        ([{}], "'dict' object is not an instance of 'PyAnalysisResult'"),
        ([1, {}], "'int' object is not an instance of 'PyAnalysisResult'"),
        (["abc"], "'str' object is not an instance of 'PyAnalysisResult'"),
        (range(3), "'int' object is not an instance of 'PyAnalysisResult'"),
        (b"ab", "'int' object is not an instance of 'PyAnalysisResult'"),
    ],
)
def test_results_refusals(testing, value, message):
    with pytest.raises(TypeError) as info:
        testing.round_trip(value)
    assert str(info.value) == message


def test_results_refuses_a_lone_result_and_a_bad_element_after_good_ones(testing):
    result = make(testing, [finding()])
    with pytest.raises(TypeError) as info:
        testing.round_trip(result)
    assert str(info.value) == "'PyAnalysisResult' object is not an instance of 'Sequence'"
    with pytest.raises(TypeError) as info:
        testing.round_trip([result, result, result.findings[0]])
    assert str(info.value) == "'PyFinding' object is not an instance of 'PyAnalysisResult'"


def test_results_qualified_type_name_in_message(testing):
    class Outer:
        class Inner:
            pass

    with pytest.raises(TypeError) as info:
        testing.round_trip([Outer.Inner()])
    assert str(info.value) == (
        "'test_results_qualified_type_name_in_message.<locals>.Outer.Inner' object is not an "
        "instance of 'PyAnalysisResult'"
    )


def test_results_passes_on_an_error_raised_while_iterating(testing):
    class Broken(ResultSequence):
        def __getitem__(self, index):
            if index == 1:
                raise ValueError("broken element")
            return super().__getitem__(index)

    with pytest.raises(ValueError, match="broken element"):
        testing.round_trip(Broken(two_results(testing)))


# --- no references are kept or lost ------------------------------------------


def test_reading_and_dropping_objects_keeps_reference_counts_flat(testing):
    import sys

    result = make(testing, [finding(severity=HIGH, impact=(1.0, 2.0, None), nodes=["a"])],
                  [("m", 1.0)])
    member = result.findings[0].severity
    classes = [type(result), type(result.findings[0]), type(member),
               type(result.findings[0].estimated_impact)]

    def churn():
        for _ in range(200):
            for f in result.findings:
                f.severity, f.estimated_impact, f.affected_nodes, repr(f)
            result.metrics, result.high_findings(), repr(result)
            testing.round_trip([result, result])
            try:
                testing.round_trip([result, 1])
            except TypeError:
                pass

    churn()
    before = [sys.getrefcount(member)] + [sys.getrefcount(c) for c in classes]
    churn()
    after = [sys.getrefcount(member)] + [sys.getrefcount(c) for c in classes]
    assert after == before


def test_impact_constructor_keeps_reference_counts_flat():
    import sys

    value = 12345.5
    args = (value, None, value)

    def churn():
        for _ in range(300):
            impact = PyImpact(*args)
            impact.latency_multiplier, repr(impact)
            for bad in [(value, "x", None), (value,), (value, value, value, value)]:
                try:
                    PyImpact(*bad)
                except TypeError:
                    pass

    churn()
    before = (sys.getrefcount(PyImpact), sys.getrefcount(value))
    churn()
    assert (sys.getrefcount(PyImpact), sys.getrefcount(value)) == before
