// PyTransformNode and PyPipelineIR: a parsed pipeline, read-only. Every read
// of `nodes` or of a node query hands out new node objects, so nothing a
// caller does to them reaches the pipeline. Node ids repeat in Beam graphs:
// `get_node` takes the first node that bears the id.
#include <fmt/format.h>

#include <string>
#include <utility>

#include "core/ir/transform_type.h"
#include "python/args.h"
#include "python/classes/pipeline_classes.h"
#include "python/classes/record_type.h"

namespace dadeduzevov::py {
namespace {

// Builds owned strings from the list's texts, keeping their order.
std::vector<std::string> copy_texts(TextList list) { return {list.begin(), list.end()}; }

// The node's texts live in its graph; the Python value owns copies.
TransformNodeValue convert_node(const TransformNode& node) {
  // node_type is the debug text of the variant, the same text convert_pipeline searches for
  // "Source" and "Sink".
  return TransformNodeValue{
      .id = std::string(node.id),
      .name = std::string(node.name),
      .node_type = debug_text(node.node_type),
      .inputs = copy_texts(node.inputs),
      .outputs = copy_texts(node.outputs),
      .annotations = copy_texts(node.annotations),
      .line_number = node.line_number,
  };
}

// --- PyTransformNode ---------------------------------------------------------

PyObject* node_repr(PyObject* self) noexcept {
  // Texts are inserted unescaped, e.g. "TransformNode(id='n1', name='Read', type='...')".
  return guarded([&] {
    const TransformNodeValue& node = value_of<TransformNodeValue>(self);
    return to_python(fmt::format("TransformNode(id='{}', name='{}', type='{}')", node.id, node.name,
                                 node.node_type))
        .release();
  });
}

using NodeValue = TransformNodeValue;

// No setters, so every field is read-only; the all-null entry ends the table.
PyGetSetDef kNodeGetters[] = {
    {"id", &get<NodeValue, &NodeValue::id>, nullptr, nullptr, nullptr},
    {"name", &get<NodeValue, &NodeValue::name>, nullptr, nullptr, nullptr},
    {"node_type", &get<NodeValue, &NodeValue::node_type>, nullptr, nullptr, nullptr},
    {"inputs", &get<NodeValue, &NodeValue::inputs>, nullptr, nullptr, nullptr},
    {"outputs", &get<NodeValue, &NodeValue::outputs>, nullptr, nullptr, nullptr},
    {"annotations", &get<NodeValue, &NodeValue::annotations>, nullptr, nullptr, nullptr},
    {"line_number", &get<NodeValue, &NodeValue::line_number>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot kNodeSlots[] = {
    {Py_tp_dealloc, dealloc_slot<TransformNodeValue>()},
    {Py_tp_repr, reinterpret_cast<void*>(&node_repr)},
    {Py_tp_getset, kNodeGetters},
    {Py_tp_methods, kRecordMethods},
    {0, nullptr},
};

// The dotted name gives the class module 'dadeduzevov' and name 'PyTransformNode'.
PyType_Spec kNodeSpec = record_spec<TransformNodeValue>("dadeduzevov.PyTransformNode", kNodeSlots);

// --- PyPipelineIR ------------------------------------------------------------

const PipelineValue& pipeline_of(PyObject* self) noexcept { return value_of<PipelineValue>(self); }

// Each call copies the node into a new value and a new object, so two reads of the same node give
// distinct objects.
Ref node_object(const TransformNode& node) { return to_python(convert_node(node)); }

// A new list of new node objects for the nodes whose type text holds the
// word `bit` stands for. The debug text is tested, not the variant: a ParDo
// named WriteSinkFn counts as a sink here.
PyObject* nodes_whose_type_holds(PyObject* self, std::uint8_t bit) noexcept {
  return guarded([&]() -> PyObject* {
    const PipelineValue& pipeline = pipeline_of(self);
    Ref list = Ref::steal(PyList_New(0));
    if (!list) return nullptr;
    // Index i pairs node i with type_words[i]; this needs type_words to hold one entry per node in
    // node order, as convert_pipeline builds it.
    for (std::size_t i = 0; i < pipeline.graph.nodes.size(); ++i) {
      // A node with both bits set passes for either query, so it can appear in both the source and
      // the sink lists.
      if ((pipeline.type_words[i] & bit) == 0) continue;
      Ref item = node_object(pipeline.graph.nodes[i]);
      // On a failed conversion or append, nullptr goes out with the error set and the partial list
      // is dropped.
      if (!item || PyList_Append(list.get(), item.get()) < 0) return nullptr;
    }
    return list.release();
  });
}

PyObject* get_source_nodes(PyObject* self, PyObject*) noexcept {
  return nodes_whose_type_holds(self, PipelineValue::kHoldsSource);
}

PyObject* get_sink_nodes(PyObject* self, PyObject*) noexcept {
  return nodes_whose_type_holds(self, PipelineValue::kHoldsSink);
}

PyObject* node_count(PyObject* self, PyObject*) noexcept {
  // Widened to 64 bits so any node count fits.
  return guarded(
      [&] { return to_python(static_cast<std::uint64_t>(pipeline_of(self).graph.nodes.size())).release(); });
}

PyObject* edge_count(PyObject* self, PyObject*) noexcept {
  return guarded(
      [&] { return to_python(static_cast<std::uint64_t>(pipeline_of(self).graph.edges.size())).release(); });
}

PyObject* get_nodes(PyObject* self, void*) noexcept {
  // A new list of new node objects in graph order.
  return guarded([&] { return list_of(pipeline_of(self).graph.nodes, node_object).release(); });
}

PyObject* get_edges(PyObject* self, void*) noexcept {
  return guarded([&] {
    return list_of(pipeline_of(self).graph.edges,
                   [](const Edge& edge) {
                     // An edge becomes the tuple (from, to) of new str objects.
                     return to_python(EdgeValue{.from = std::string(edge.from), .to = std::string(edge.to)});
                   })
        .release();
  });
}

// One required parameter; argument errors name the callee "PyPipelineIR.get_node()".
constexpr Param kNodeIdParam[] = {{"node_id"}};
constexpr Signature kGetNodeSignature{"PyPipelineIR.get_node", kNodeIdParam};

PyObject* get_node(PyObject* self, PyObject* const* stack, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return guarded([&]() -> PyObject* {
    Arguments args(kGetNodeSignature);
    // A missing, extra or unknown argument fails here with a TypeError already set.
    if (!match_fastcall(args, stack, nargs, kwnames)) return nullptr;
    // A value that is not a str fails here with the TypeError and its "while processing 'node_id'"
    // note.
    const auto node_id = args.text(0);
    if (!node_id) return nullptr;
    for (const TransformNode& node : pipeline_of(self).graph.nodes) {
      // A linear scan that returns at the first equal id, so later nodes with the same id are
      // never reached.
      if (node.id == *node_id) return node_object(node).release();
    }
    // No node bears the id: None, not an error.
    return Ref::borrow(Py_None).release();
  });
}

PyObject* pipeline_repr(PyObject* self) noexcept {
  return guarded([&] {
    const PipelineValue& pipeline = pipeline_of(self);
    // Shows the node and edge counts, e.g. "PipelineIR(name='p', nodes=3, edges=2)".
    return to_python(fmt::format("PipelineIR(name='{}', nodes={}, edges={})", pipeline.name,
                                 pipeline.graph.nodes.size(), pipeline.graph.edges.size()))
        .release();
  });
}

PyGetSetDef kPipelineGetters[] = {
    {"id", &get<PipelineValue, &PipelineValue::id>, nullptr, nullptr, nullptr},
    {"name", &get<PipelineValue, &PipelineValue::name>, nullptr, nullptr, nullptr},
    {"nodes", &get_nodes, nullptr, nullptr, nullptr},
    {"edges", &get_edges, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// get_node is the only method here that takes an argument; its doc is its text signature.
PyMethodDef kPipelineMethods[] = {
    {"node_count", &node_count, METH_NOARGS, DADEDUZEVOV_SELF_SIGNATURE("node_count")},
    {"edge_count", &edge_count, METH_NOARGS, DADEDUZEVOV_SELF_SIGNATURE("edge_count")},
    // The interpreter calls through the type that the flags name; the detour
    // through void(*)() keeps -Wcast-function-type quiet about it.
    {"get_node", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&get_node)),
     METH_FASTCALL | METH_KEYWORDS, "get_node($self, node_id)\n--\n\n"},
    {"get_source_nodes", &get_source_nodes, METH_NOARGS, DADEDUZEVOV_SELF_SIGNATURE("get_source_nodes")},
    {"get_sink_nodes", &get_sink_nodes, METH_NOARGS, DADEDUZEVOV_SELF_SIGNATURE("get_sink_nodes")},
    kReduceEx,
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot kPipelineSlots[] = {
    {Py_tp_dealloc, dealloc_slot<PipelineValue>()},
    {Py_tp_repr, reinterpret_cast<void*>(&pipeline_repr)},
    {Py_tp_getset, kPipelineGetters},
    {Py_tp_methods, kPipelineMethods},
    {0, nullptr},
};

// The dotted name gives the class module 'dadeduzevov' and name 'PyPipelineIR'.
PyType_Spec kPipelineSpec = record_spec<PipelineValue>("dadeduzevov.PyPipelineIR", kPipelineSlots);

}  // namespace

PyTypeObject* transform_node_type() noexcept { return lazy_type<kNodeSpec>(); }
PyTypeObject* pipeline_ir_type() noexcept { return lazy_type<kPipelineSpec>(); }

TransformNodeValue convert_transform_node(const TransformNode& node) { return convert_node(node); }

// Takes the pipeline by rvalue: id and name are moved out first, so the graph kept below holds
// moved-from copies of them, and the getters and repr read PipelineValue's own id and name.
PipelineValue convert_pipeline(PipelineIR&& pipeline) {
  PipelineValue value;
  value.id = std::move(pipeline.id);
  value.name = std::move(pipeline.name);
  value.type_words.reserve(pipeline.nodes.size());
  // Declared outside the loop so its buffer is reused from node to node.
  std::string type;
  for (const TransformNode& node : pipeline.nodes) {
    type = debug_text(node.node_type);
    // The search is case-sensitive and on substrings: "ReadSource" sets only kHoldsSource,
    // "SourceToSink" sets both bits, "source" sets neither.
    value.type_words.push_back(static_cast<std::uint8_t>(
        (type.find("Source") != std::string::npos ? PipelineValue::kHoldsSource : 0) |
        (type.find("Sink") != std::string::npos ? PipelineValue::kHoldsSink : 0)));
  }
  // Moved only after the loop, because the loop reads pipeline.nodes.
  value.graph = std::move(pipeline);
  return value;
}

// Each call makes a new PyTransformNode holding a copy of the node.
Ref to_python(const TransformNodeValue& node) { return make_record(transform_node_type(), node); }

Ref to_python(const EdgeValue& edge) {
  Ref from = to_python(edge.from);
  // An empty Ref is returned as soon as either conversion fails, before any tuple is built.
  if (!from) return {};
  Ref to = to_python(edge.to);
  if (!to) return {};
  // PyTuple_Pack takes its own references; on failure it returns nullptr, which becomes an empty
  // Ref.
  return Ref::steal(PyTuple_Pack(2, from.get(), to.get()));
}

}  // namespace dadeduzevov::py
