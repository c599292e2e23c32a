"""The six graph functions: what each makes of a Beam text, the parse failure
(which only validate_pipeline_syntax turns into an answer) and their argument
errors."""
import pytest

import dadeduzevov

BEAM_ERROR = "No Apache Beam imports detected in code"
IMPORT_ONLY = "import apache_beam as beam\n"

# A source, two ParDo steps and a sink, with a comment and a blank line between.
FOUR = """\
import apache_beam as beam

with beam.Pipeline() as p:
    events = p | beam.io.ReadFromPubSub(topic='t')
    parsed = events | beam.ParDo(ParseFn())
    # enrich before writing
    enriched = parsed | beam.ParDo(EnrichFn())
    enriched | beam.io.WriteToBigQuery('project:dataset.table')
"""
ONE = IMPORT_ONLY + "x = p | beam.GroupByKey()\n"
# CoGroupByKey also matches the GroupByKey test: two nodes from one line.
COGROUP = IMPORT_ONLY + "grouped = pairs | beam.CoGroupByKey()\n"
TWO_GROUPS = IMPORT_ONLY + "a = x | beam.GroupByKey()\nb = y | beam.GroupByKey()\n"
# A ParDo whose DoFn name holds "Sink" is no sink by its variant.
SINK_FN = IMPORT_ONLY + "y = x | beam.ParDo(WriteSinkFn())\n"

PARDO = 'ParDo {{ dofn_name: "{}", is_stateful: false, has_side_inputs: false, has_side_outputs: false }}'

CASES = {
    # code, (nodes, edges, sources, sinks, complexity, avg inputs, avg outputs, max depth), node types
    "import only": (IMPORT_ONLY, (0, 0, 0, 0, 0.0, 0.0, 0.0, 1), {}),
    "one node": (ONE, (1, 0, 0, 0, 1.0, 0.0, 1.0, 1), {'GroupByKey { key_expr: Some("") }': 1}),
    "four": (
        FOUR,
        (4, 3, 1, 1, 5.5, 0.0, 0.75, 3),
        {
            'Source { source_type: "pubsub" }': 1,
            PARDO.format("ParseFn("): 1,
            PARDO.format("EnrichFn("): 1,
            'Sink { sink_type: "bigquery" }': 1,
        },
    ),
    "cogroup": (
        COGROUP,
        (2, 1, 0, 0, 2.5, 0.0, 1.0, 1),
        {'GroupByKey { key_expr: Some("") }': 1, "CoGroupByKey { key_expr: None }": 1},
    ),
    "two groups": (TWO_GROUPS, (2, 1, 0, 0, 2.5, 0.0, 1.0, 1), {'GroupByKey { key_expr: Some("") }': 2}),
    "sink fn": (SINK_FN, (1, 0, 0, 0, 1.0, 0.0, 1.0, 1), {PARDO.format("WriteSinkFn("): 1}),
}


@pytest.mark.parametrize("case", sorted(CASES))
def test_figures(case):
    code, (nodes, edges, sources, sinks, complexity, inputs, outputs, depth), types = CASES[case]

    summary = dadeduzevov.get_pipeline_summary(code)
    assert type(summary) is dadeduzevov.PyPipelineSummary
    assert (summary.name, summary.node_count, summary.edge_count, summary.source_count,
            summary.sink_count, summary.complexity) == ("beam_pipeline", nodes, edges, sources, sinks,
                                                        complexity)

    stats = dadeduzevov.get_pipeline_stats(code)
    assert type(stats) is dadeduzevov.PyPipelineStats
    assert (stats.total_nodes, stats.total_edges, stats.source_count, stats.sink_count,
            stats.avg_node_inputs, stats.avg_node_outputs, stats.max_depth) == (
        nodes, edges, sources, sinks, inputs, outputs, depth)

    assert dadeduzevov.get_node_types_in_pipeline(code) == types
    score = dadeduzevov.get_pipeline_complexity_score(code)
    assert type(score) is float and score == complexity
    assert dadeduzevov.validate_pipeline_syntax(code) is True

    ir = dadeduzevov.parse_pipeline(code)
    assert (ir.node_count(), ir.edge_count()) == (nodes, edges)


def test_types_of_the_figures():
    summary = dadeduzevov.get_pipeline_summary(FOUR)
    stats = dadeduzevov.get_pipeline_stats(FOUR)
    assert [type(v) for v in (summary.node_count, summary.edge_count, summary.source_count,
                              summary.sink_count, summary.complexity)] == [int] * 4 + [float]
    assert [type(v) for v in (stats.total_nodes, stats.total_edges, stats.source_count,
                              stats.sink_count, stats.avg_node_inputs, stats.avg_node_outputs,
                              stats.max_depth)] == [int] * 4 + [float] * 2 + [int]
    assert all(type(k) is str and type(v) is int
               for k, v in dadeduzevov.get_node_types_in_pipeline(FOUR).items())


def test_complexity_of_a_long_chain():
    n = 1001
    code = IMPORT_ONLY + "x = p | beam.GroupByKey()\n" * n
    assert dadeduzevov.get_pipeline_complexity_score(code) == 1.5 * n - 0.5
    assert dadeduzevov.get_pipeline_stats(code).max_depth == n - 1
    assert dadeduzevov.get_node_types_in_pipeline(code) == {'GroupByKey { key_expr: Some("") }': n}


FUNCTIONS = [
    "parse_pipeline",
    "get_pipeline_summary",
    "get_pipeline_stats",
    "get_node_types_in_pipeline",
    "get_pipeline_complexity_score",
    "validate_pipeline_syntax",
]


@pytest.mark.parametrize("name", FUNCTIONS)
@pytest.mark.parametrize("code", ["", "beam.ParDo(F())\nimport apache\n", "import Apache_Beam\n"])
def test_text_without_a_beam_import(name, code):
    function = getattr(dadeduzevov, name)
    if name == "validate_pipeline_syntax":
        assert function(code) is False
        return
    with pytest.raises(RuntimeError) as raised:
        function(code)
    assert str(raised.value) == BEAM_ERROR


@pytest.mark.parametrize("code", ["# from apache_beam\n", "s = 'import apache_beam'\n"])
def test_the_import_counts_anywhere(code):
    assert dadeduzevov.validate_pipeline_syntax(code) is True
    assert dadeduzevov.get_pipeline_summary(code).node_count == 0


@pytest.mark.parametrize("name", FUNCTIONS)
@pytest.mark.parametrize(
    "args, kwargs, message, note",
    [
        ((), {}, "{}() missing 1 required positional argument: 'code'", None),
        ((IMPORT_ONLY, IMPORT_ONLY), {}, "{}() takes 1 positional arguments but 2 were given", None),
        ((), {"text": IMPORT_ONLY}, "{}() got an unexpected keyword argument 'text'", None),
        ((IMPORT_ONLY,), {"code": IMPORT_ONLY}, "{}() got multiple values for argument 'code'", None),
        ((123,), {}, "'int' object is not an instance of 'str'", "code"),
        ((None,), {}, "'None' is not an instance of 'str'", "code"),
        ((b"import apache_beam",), {}, "'bytes' object is not an instance of 'str'", "code"),
    ],
)
def test_argument_errors(name, args, kwargs, message, note):
    with pytest.raises(TypeError) as raised:
        getattr(dadeduzevov, name)(*args, **kwargs)
    assert str(raised.value) == message.format(name)
    assert getattr(raised.value, "__notes__", None) == ([f"while processing '{note}'"] if note else None)


@pytest.mark.parametrize("name", FUNCTIONS)
def test_code_by_keyword_and_as_a_str_subclass(name):
    class Text(str):
        pass

    function = getattr(dadeduzevov, name)
    assert repr(function(code=FOUR)) == repr(function(Text(FOUR)))


@pytest.mark.parametrize("name", FUNCTIONS)
def test_lone_surrogate_raises_the_encoding_error(name):
    with pytest.raises(UnicodeEncodeError) as raised:
        getattr(dadeduzevov, name)(IMPORT_ONLY + "\udc80")
    assert raised.value.__notes__ == ["while processing 'code'"]


def test_averages_are_plain_means():
    code = IMPORT_ONLY + "x | beam.io.WriteToText('a')\n" * 2 + "y = x | beam.Flatten()\n"
    stats = dadeduzevov.get_pipeline_stats(code)
    assert stats.avg_node_outputs == 1 / 3
    assert stats.sink_count == 2
