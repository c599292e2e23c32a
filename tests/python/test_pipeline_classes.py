"""The pipeline and analyzer-description classes: PyTransformNode and
PyPipelineIR from parse_pipeline, PyAnalyzerInfo, PyPipelineSummary and
PyPipelineStats; their fields, methods, reprs, fresh copies on every read, and
what no class allows."""
import gc
import inspect
import re

import pytest

import dadeduzevov
from dadeduzevov import (PyAnalyzerInfo, PyPipelineIR, PyPipelineStats, PyPipelineSummary,
                         PyTransformNode)

CLASSES = [PyTransformNode, PyPipelineIR, PyAnalyzerInfo, PyPipelineSummary, PyPipelineStats]

# Line 0 holds a transform too; ids repeat (two GroupByKey nodes); a ParDo
# whose DoFn name holds "Sink" and one whose name holds "Source".
CODE = """\
raw = p | beam.io.ReadFromText('in.txt')  # import apache_beam, on the first line

first = raw | beam.GroupByKey()
# a comment
second = first | beam.GroupByKey(key)
marked = second | beam.ParDo(WriteSinkFn())
read = marked | beam.ParDo(ReadSourceFn(), beam.pvalue.AsIter(side))
marked | beam.io.WriteToText('out')
"""
PARDO = ('ParDo {{ dofn_name: "{}", is_stateful: false, has_side_inputs: {}, '
         'has_side_outputs: false }}')
NODES = [
    # id, name, node_type, outputs, line_number
    ("node_raw", "raw", 'Source { source_type: "text_file" }', ["raw"], 0),
    ("node_groupbykey", "GroupByKey", 'GroupByKey { key_expr: Some("") }', ["grouped_data"], 2),
    ("node_groupbykey", "GroupByKey", 'GroupByKey { key_expr: Some("key") }', ["grouped_data"], 4),
    ("node_pardo_writesinkfn(", "ParDo_WriteSinkFn(", PARDO.format("WriteSinkFn(", "false"),
     ["ParDo_WriteSinkFn("], 5),
    ("node_pardo_readsourcefn(", "ParDo_ReadSourceFn(", PARDO.format("ReadSourceFn(", "true"),
     ["ParDo_ReadSourceFn("], 6),
    ("node_sink", "Sink", 'Sink { sink_type: "text" }', [], 7),
]
EDGES = [
    ("node_raw", "node_groupbykey"),
    ("node_groupbykey", "node_groupbykey"),
    ("node_groupbykey", "node_pardo_writesinkfn("),
    ("node_pardo_writesinkfn(", "node_pardo_readsourcefn("),
    ("node_pardo_readsourcefn(", "node_sink"),
]


def fields(node):
    assert type(node) is PyTransformNode
    assert node.inputs == [] and node.annotations == []
    return (node.id, node.name, node.node_type, node.outputs, node.line_number)


def test_parse_pipeline_carries_the_graph():
    ir = dadeduzevov.parse_pipeline(CODE)
    assert type(ir) is PyPipelineIR
    assert re.fullmatch(r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", ir.id)
    assert ir.id != dadeduzevov.parse_pipeline(CODE).id
    assert ir.name == "beam_pipeline"
    assert [fields(n) for n in ir.nodes] == NODES
    assert ir.edges == EDGES
    assert all(type(e) is tuple for e in ir.edges)
    assert (ir.node_count(), ir.edge_count()) == (6, 5)


def test_empty_pipeline():
    ir = dadeduzevov.parse_pipeline("import apache_beam as beam\n")
    assert (ir.nodes, ir.edges, ir.node_count(), ir.edge_count()) == ([], [], 0, 0)
    assert ir.get_node("node_sink") is None
    assert ir.get_source_nodes() == [] and ir.get_sink_nodes() == []
    assert repr(ir) == "PipelineIR(name='beam_pipeline', nodes=0, edges=0)"


@pytest.mark.parametrize(
    "node_id, expected",
    [
        ("node_groupbykey", NODES[1]),  # the first of the two that bear it
        ("node_sink", NODES[5]),
        ("node_raw", NODES[0]),
        ("NODE_SINK", None),  # case-sensitive
        ("node_sink ", None),
        ("node_", None),
        ("", None),
    ],
)
def test_get_node(node_id, expected):
    ir = dadeduzevov.parse_pipeline(CODE)
    node = ir.get_node(node_id)
    assert (None if node is None else fields(node)) == expected
    node = ir.get_node(node_id=node_id)
    assert (None if node is None else fields(node)) == expected


@pytest.mark.parametrize(
    "args, kwargs, error, message, note",
    [
        ((123,), {}, TypeError, "'int' object is not an instance of 'str'", "node_id"),
        ((None,), {}, TypeError, "'None' is not an instance of 'str'", "node_id"),
        (("\ud800",), {}, UnicodeEncodeError, None, "node_id"),
        ((), {}, TypeError, "PyPipelineIR.get_node() missing 1 required positional argument: 'node_id'",
         None),
        (("a", "b"), {}, TypeError, "PyPipelineIR.get_node() takes 1 positional arguments but 2 were given",
         None),
        ((), {"id": "a"}, TypeError, "PyPipelineIR.get_node() got an unexpected keyword argument 'id'",
         None),
        (("a",), {"node_id": "a"}, TypeError,
         "PyPipelineIR.get_node() got multiple values for argument 'node_id'", None),
    ],
)
def test_get_node_argument_errors(args, kwargs, error, message, note):
    ir = dadeduzevov.parse_pipeline(CODE)
    with pytest.raises(error) as raised:
        ir.get_node(*args, **kwargs)
    if message is not None:
        assert str(raised.value) == message
    assert getattr(raised.value, "__notes__", None) == ([f"while processing '{note}'"] if note else None)


def test_source_and_sink_queries_test_the_type_text():
    ir = dadeduzevov.parse_pipeline(CODE)
    # A ParDo whose DoFn name holds "Sink" counts as a sink here, one holding
    # "Source" as a source; the summary counts by the variant instead.
    assert [fields(n) for n in ir.get_sink_nodes()] == [NODES[3], NODES[5]]
    assert [fields(n) for n in ir.get_source_nodes()] == [NODES[0], NODES[4]]
    summary = dadeduzevov.get_pipeline_summary(CODE)
    assert (summary.source_count, summary.sink_count) == (1, 1)


def test_reads_give_fresh_objects_the_caller_may_change():
    ir = dadeduzevov.parse_pipeline(CODE)
    nodes = ir.nodes
    again = ir.nodes
    assert nodes is not again and nodes[0] is not again[0]
    assert [fields(n) for n in nodes] == [fields(n) for n in again]
    nodes.append(nodes[0])
    nodes[0].outputs.append("extra")
    ir.edges.append(("a", "b"))
    ir.get_sink_nodes().clear()
    node = ir.get_node("node_raw")
    node.outputs.clear()
    assert node.outputs is not node.outputs
    assert ir.get_node("node_raw") is not node
    assert [fields(n) for n in ir.nodes] == NODES
    assert ir.edges == EDGES and ir.edges is not ir.edges
    assert (ir.node_count(), ir.edge_count()) == (6, 5)
    assert ir.get_sink_nodes()[0] is not ir.get_sink_nodes()[0]


def test_pipeline_outlives_its_source_text():
    # The pipeline keeps the graph and converts nodes on each read: the texts
    # it hands out must be its own, not views of the caller's string.
    code = "".join(CODE)  # a string of its own, dropped below
    ir = dadeduzevov.parse_pipeline(code)
    del code
    gc.collect()
    assert [fields(n) for n in ir.nodes] == NODES
    assert [fields(n) for n in ir.nodes] == NODES
    assert ir.edges == EDGES
    assert fields(ir.get_node("node_raw")) == NODES[0]


def test_node_ids_and_names_keep_odd_text():
    code = "import apache_beam\nÄ'b\tC D = x | beam.io.ReadFromPubSub('t')\n"
    node = dadeduzevov.parse_pipeline(code).nodes[0]
    assert (node.id, node.name) == ("node_ä'b\tc_d", "Ä'b\tC D")
    # Texts between single quotes are not escaped.
    assert repr(node) == (
        "TransformNode(id='node_ä'b\tc_d', name='Ä'b\tC D', type='Source { source_type: \"pubsub\" }')"
    )


# --- reprs ---------------------------------------------------------------------


def test_node_and_pipeline_reprs():
    ir = dadeduzevov.parse_pipeline(CODE)
    assert repr(ir) == "PipelineIR(name='beam_pipeline', nodes=6, edges=5)"
    assert str(ir) == repr(ir)
    assert repr(ir.nodes[3]) == (
        "TransformNode(id='node_pardo_writesinkfn(', name='ParDo_WriteSinkFn(', type='ParDo { "
        'dofn_name: "WriteSinkFn(", is_stateful: false, has_side_inputs: false, has_side_outputs: false }\')'
    )
    assert str(ir.nodes[3]) == repr(ir.nodes[3])


GROUP = "x = p | beam.GroupByKey()\n"


@pytest.mark.parametrize(
    "count, summary, stats",
    [
        (0, "PipelineSummary(name='beam_pipeline', nodes=0, edges=0, sources=0, sinks=0, complexity=0)",
         "PipelineStats(nodes=0, edges=0, sources=0, sinks=0, depth=1)"),
        (1, "PipelineSummary(name='beam_pipeline', nodes=1, edges=0, sources=0, sinks=0, complexity=1)",
         "PipelineStats(nodes=1, edges=0, sources=0, sinks=0, depth=1)"),
        (2, "PipelineSummary(name='beam_pipeline', nodes=2, edges=1, sources=0, sinks=0, complexity=2.5)",
         "PipelineStats(nodes=2, edges=1, sources=0, sinks=0, depth=1)"),
        (3, "PipelineSummary(name='beam_pipeline', nodes=3, edges=2, sources=0, sinks=0, complexity=4)",
         "PipelineStats(nodes=3, edges=2, sources=0, sinks=0, depth=2)"),
    ],
)
def test_summary_and_stats_reprs(count, summary, stats):
    code = "import apache_beam as beam\n" + GROUP * count
    assert repr(dadeduzevov.get_pipeline_summary(code)) == summary
    assert repr(dadeduzevov.get_pipeline_stats(code)) == stats


def test_summary_and_stats_reprs_with_sources_and_sinks():
    summary = dadeduzevov.get_pipeline_summary(CODE)
    assert repr(summary) == (
        "PipelineSummary(name='beam_pipeline', nodes=6, edges=5, sources=1, sinks=1, complexity=8.5)"
    )
    assert repr(dadeduzevov.get_pipeline_stats(CODE)) == (
        "PipelineStats(nodes=6, edges=5, sources=1, sinks=1, depth=5)"
    )


def test_analyzer_info():
    info = dadeduzevov.get_available_analyzers()[0]
    assert type(info) is PyAnalyzerInfo
    assert (info.name, info.version, info.priority) == ("GraphAnalyzer", "0.1.0", 1)
    assert repr(info) == str(info) == "AnalyzerInfo(name='GraphAnalyzer', version='0.1.0', priority=1)"


# --- what no class allows ---------------------------------------------------------


def samples():
    ir = dadeduzevov.parse_pipeline(CODE)
    return {
        PyTransformNode: ir.nodes[0],
        PyPipelineIR: ir,
        PyAnalyzerInfo: dadeduzevov.get_available_analyzers()[0],
        PyPipelineSummary: dadeduzevov.get_pipeline_summary(CODE),
        PyPipelineStats: dadeduzevov.get_pipeline_stats(CODE),
    }


ATTRIBUTES = {
    PyTransformNode: ["id", "name", "node_type", "inputs", "outputs", "annotations", "line_number"],
    PyPipelineIR: ["id", "name", "nodes", "edges"],
    PyAnalyzerInfo: ["name", "version", "priority"],
    PyPipelineSummary: ["name", "node_count", "edge_count", "source_count", "sink_count", "complexity"],
    PyPipelineStats: ["total_nodes", "total_edges", "source_count", "sink_count", "avg_node_inputs",
                      "avg_node_outputs", "max_depth"],
}


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_class_is_registered_final_and_not_callable(cls):
    assert getattr(dadeduzevov, cls.__name__) is cls
    assert cls.__module__ == "dadeduzevov"
    with pytest.raises(TypeError):
        type("Derived", (cls,), {})
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        object.__new__(cls)
    with pytest.raises(TypeError):
        cls.extra = 1


@pytest.mark.parametrize("cls, attribute", [(c, a) for c, names in ATTRIBUTES.items() for a in names])
def test_attributes_are_read_only(cls, attribute):
    obj = samples()[cls]
    value = getattr(obj, attribute)
    with pytest.raises(AttributeError):
        setattr(obj, attribute, value)
    with pytest.raises(AttributeError):
        delattr(obj, attribute)


@pytest.mark.parametrize("cls", CLASSES, ids=lambda c: c.__name__)
def test_instances_have_no_dict_and_identity_semantics(cls):
    obj, other = samples()[cls], samples()[cls]
    assert not hasattr(obj, "__dict__")
    with pytest.raises(AttributeError):
        obj.extra = 1
    assert obj == obj and obj != other
    assert len({obj, other}) == 2


@pytest.mark.parametrize(
    "method, signature",
    [("node_count", "($self)"), ("edge_count", "($self)"), ("get_node", "($self, node_id)"),
     ("get_source_nodes", "($self)"), ("get_sink_nodes", "($self)")],
)
def test_pipeline_method_signatures(method, signature):
    function = getattr(PyPipelineIR, method)
    assert function.__text_signature__ == signature
    assert function.__doc__ is None
    bound = getattr(dadeduzevov.parse_pipeline(CODE), method)
    assert str(inspect.signature(bound)) == signature.replace("$self, ", "").replace("$self", "")
    if signature == "($self)":
        with pytest.raises(TypeError):
            bound(1)


def test_methods_refuse_objects_of_another_class():
    with pytest.raises(TypeError):
        PyPipelineIR.get_node(dadeduzevov.get_pipeline_stats(CODE), "node_raw")
    with pytest.raises(TypeError):
        PyPipelineIR.nodes.__get__(samples()[PyTransformNode])
