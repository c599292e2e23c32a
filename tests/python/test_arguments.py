"""Argument matching and conversion: the TypeError texts, the argument note,
and the order in which arguments are checked."""
import pytest

import dadeduzevov

# (function, parameter names after `code`); every parameter but `code`
# defaults to None.
WITH_RULES = ["data_profile", "rules_yaml"]
WITHOUT_RULES = ["data_profile"]
FUNCTIONS = [
    ("analyze", WITH_RULES),
    ("analyze_structured", WITH_RULES),
    ("analyze_flink", WITHOUT_RULES),
    ("analyze_flink_structured", WITHOUT_RULES),
    ("analyze_spark", WITH_RULES),
    ("analyze_spark_structured", WITH_RULES),
    ("get_json_report", WITH_RULES),
    ("get_text_report", WITH_RULES),
    ("get_flink_json_report", WITHOUT_RULES),
    ("get_flink_text_report", WITHOUT_RULES),
    ("get_spark_json_report", WITH_RULES),
    ("get_spark_text_report", WITH_RULES),
]


class Outer:
    class Inner:
        pass


class Text(str):
    pass


def matching_cases():
    """(function, call, expected TypeError text) over every function."""
    for name, optional in FUNCTIONS:
        total = 1 + len(optional)
        over = total + 1
        yield name, lambda f: f(), (
            f"{name}() missing 1 required positional argument: 'code'"
        )
        yield name, lambda f, n=over: f(*["x"] * n), (
            f"{name}() takes from 1 to {total} positional arguments but {over} were given"
        )
        yield name, lambda f: f("x", bogus=1), (
            f"{name}() got an unexpected keyword argument 'bogus'"
        )
        yield name, lambda f: f("x", code="y"), (
            f"{name}() got multiple values for argument 'code'"
        )
        yield name, lambda f: f("x", None, data_profile=None), (
            f"{name}() got multiple values for argument 'data_profile'"
        )
        yield name, lambda f: f(data_profile=None), (
            f"{name}() missing 1 required positional argument: 'code'"
        )
        # Checked in this order: the positional count, each keyword as the
        # call spells them, then what is missing.
        yield name, lambda f, n=over: f(*["x"] * n, bogus=1), (
            f"{name}() takes from 1 to {total} positional arguments but {over} were given"
        )
        yield name, lambda f: f(bogus=1), (
            f"{name}() got an unexpected keyword argument 'bogus'"
        )
        yield name, lambda f: f("x", code="y", bogus=1), (
            f"{name}() got multiple values for argument 'code'"
        )
        yield name, lambda f: f("x", bogus=1, code="y"), (
            f"{name}() got an unexpected keyword argument 'bogus'"
        )
        yield name, lambda f: f("x", Code="y"), (
            f"{name}() got an unexpected keyword argument 'Code'"
        )
        if "rules_yaml" not in optional:
            yield name, lambda f: f("x", rules_yaml=""), (
                f"{name}() got an unexpected keyword argument 'rules_yaml'"
            )


@pytest.mark.parametrize("name,call,message", list(matching_cases()))
def test_matching_errors(name, call, message):
    with pytest.raises(TypeError) as info:
        call(getattr(dadeduzevov, name))
    assert str(info.value) == message
    assert not hasattr(info.value, "__notes__")


def conversion_cases():
    """(function, args, kwargs, expected TypeError text, parameter named)."""
    for name, optional in FUNCTIONS:
        yield name, (123,), {}, "'int' object is not an instance of 'str'", "code"
        yield name, (None,), {}, "'None' is not an instance of 'str'", "code"
        yield name, (b"import apache_beam",), {}, "'bytes' object is not an instance of 'str'", "code"
        yield name, (Outer.Inner(),), {}, "'Outer.Inner' object is not an instance of 'str'", "code"
        yield name, ("x",), {"data_profile": {}}, "'dict' object is not an instance of 'str'", "data_profile"
        yield name, ("x", 1.5), {}, "'float' object is not an instance of 'str'", "data_profile"
        # Parameter order decides, not the order the call spells them in.
        yield name, (), {"data_profile": {}, "code": 7}, "'int' object is not an instance of 'str'", "code"
        if "rules_yaml" in optional:
            yield name, ("x",), {"rules_yaml": ["a"]}, "'list' object is not an instance of 'str'", "rules_yaml"
            yield name, ("x", {}, []), {}, "'dict' object is not an instance of 'str'", "data_profile"


@pytest.mark.parametrize("name,args,kwargs,message,parameter", list(conversion_cases()))
def test_conversion_errors_carry_the_parameter_note(name, args, kwargs, message, parameter):
    with pytest.raises(TypeError) as info:
        getattr(dadeduzevov, name)(*args, **kwargs)
    assert str(info.value) == message
    assert info.value.__notes__ == [f"while processing '{parameter}'"]


@pytest.mark.parametrize("name", [name for name, _ in FUNCTIONS])
@pytest.mark.parametrize("parameter", ["code", "data_profile", "rules_yaml"])
def test_lone_surrogate_raises_unicode_encode_error_with_note(name, parameter):
    optional = dict(FUNCTIONS)[name]
    if parameter != "code" and parameter not in optional:
        pytest.skip("the function has no such parameter")
    kwargs = {"code": "import apache_beam as beam\n", parameter: "ok \udc80 end"}
    with pytest.raises(UnicodeEncodeError) as info:
        getattr(dadeduzevov, name)(**kwargs)
    assert "surrogates not allowed" in str(info.value)
    assert info.value.__notes__ == [f"while processing '{parameter}'"]


def test_str_subclass_is_accepted_for_every_text():
    with pytest.raises(RuntimeError, match="^No Apache Beam imports detected in code$"):
        dadeduzevov.analyze(Text("x = 1"), Text("{}"), Text(""))


def test_keywords_in_any_order():
    beam = "import apache_beam as beam\np | beam.Create([1])\n"
    assert dadeduzevov.analyze(rules_yaml=None, data_profile=None, code=beam) == dadeduzevov.analyze(beam)


def test_none_and_omitted_optional_arguments_are_alike():
    code = "import apache_beam as beam\np | beam.Create([1])\n"
    assert dadeduzevov.analyze(code, None, None) == dadeduzevov.analyze(code)


def test_keyword_with_a_lone_surrogate_is_unexpected():
    with pytest.raises(TypeError) as info:
        dadeduzevov.analyze("x", **{"code\udc80": 1})
    assert str(info.value) == "analyze() got an unexpected keyword argument 'code\udc80'"


@pytest.mark.parametrize(
    "args,message",
    [
        ((), "PyImpact.__new__() missing 3 required positional arguments: "
             "'latency_multiplier', 'cost_delta_monthly', and 'affected_records_percent'"),
        ((1.0,), "PyImpact.__new__() missing 2 required positional arguments: "
                 "'cost_delta_monthly' and 'affected_records_percent'"),
        ((1.0, 2.0, 3.0, 4.0), "PyImpact.__new__() takes 3 positional arguments but 4 were given"),
    ],
)
def test_missing_lists_and_counts_without_defaults(args, message):
    if not hasattr(dadeduzevov, "PyImpact"):
        pytest.skip("PyImpact is not built yet")
    with pytest.raises(TypeError) as info:
        dadeduzevov.PyImpact(*args)
    assert str(info.value) == message
