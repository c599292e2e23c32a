"""The result classes: the shared severity members, the impact constructor,
findings and analysis results, and what no class allows (instantiation,
subclassing, assignment, an instance dict)."""

import operator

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
def test_class_is_immutable(cls):
    with pytest.raises(TypeError):
        cls.extra = 1


def test_severity_instance_has_no_dict_and_takes_no_attributes():
    member = PyRiskSeverity.LOW
    assert not hasattr(member, "__dict__")
    with pytest.raises(AttributeError):
        member.extra = 1
