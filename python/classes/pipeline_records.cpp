// PyPipelineSummary and PyPipelineStats: figures about a parsed pipeline.
// Floats in the reprs take the plain form: 4.0 shows as 4, 4.5 as 4.5.
#include <fmt/format.h>

#include <string>

#include "core/support/format.h"
#include "python/classes/pipeline_classes.h"
#include "python/classes/record_type.h"

namespace dadeduzevov::py {
namespace {

// --- PyPipelineSummary -------------------------------------------------------

using Summary = PipelineSummaryValue;

// Formats the repr from the stored value on each call. release() hands the new str to the
// interpreter, and an empty Ref from a failed conversion releases as nullptr with the Python error
// already set. The name sits between single quotes as it stands.
PyObject* summary_repr(PyObject* self) noexcept {
  return guarded([&] {
    const Summary& s = value_of<Summary>(self);
    return to_python(fmt::format("PipelineSummary(name='{}', nodes={}, edges={}, sources={}, sinks={}, "
                                 "complexity={})",
                                 s.name, s.node_count, s.edge_count, s.source_count, s.sink_count,
                                 format_plain(s.complexity)))
        .release();
  });
}

// Every setter is null, so each attribute is read-only, and the all-null entry ends the table. The
// complexity getter returns a Python float, while the repr shows it in plain form.
PyGetSetDef kSummaryGetters[] = {
    {"name", &get<Summary, &Summary::name>, nullptr, nullptr, nullptr},
    {"node_count", &get<Summary, &Summary::node_count>, nullptr, nullptr, nullptr},
    {"edge_count", &get<Summary, &Summary::edge_count>, nullptr, nullptr, nullptr},
    {"source_count", &get<Summary, &Summary::source_count>, nullptr, nullptr, nullptr},
    {"sink_count", &get<Summary, &Summary::sink_count>, nullptr, nullptr, nullptr},
    {"complexity", &get<Summary, &Summary::complexity>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The dealloc slot destroys the held value, freeing the name's storage. kRecordMethods adds the
// __reduce_ex__ that refuses pickling.
PyType_Slot kSummarySlots[] = {
    {Py_tp_dealloc, dealloc_slot<Summary>()},
    {Py_tp_repr, reinterpret_cast<void*>(&summary_repr)},
    {Py_tp_getset, kSummaryGetters},
    {Py_tp_methods, kRecordMethods},
    {0, nullptr},
};

// Built with the default flags, so Python cannot call the class and instances come only from C++.
// The spec has static storage because lazy_type takes it as a template reference.
PyType_Spec kSummarySpec = record_spec<Summary>("dadeduzevov.PyPipelineSummary", kSummarySlots);

// --- PyPipelineStats ---------------------------------------------------------

using Stats = PipelineStatsValue;

// The averages are not shown.
PyObject* stats_repr(PyObject* self) noexcept {
  return guarded([&] {
    const Stats& s = value_of<Stats>(self);
    return to_python(fmt::format("PipelineStats(nodes={}, edges={}, sources={}, sinks={}, depth={})",
                                 s.total_nodes, s.total_edges, s.source_count, s.sink_count, s.max_depth))
        .release();
  });
}

// The two averages are readable here though the repr leaves them out.
PyGetSetDef kStatsGetters[] = {
    {"total_nodes", &get<Stats, &Stats::total_nodes>, nullptr, nullptr, nullptr},
    {"total_edges", &get<Stats, &Stats::total_edges>, nullptr, nullptr, nullptr},
    {"source_count", &get<Stats, &Stats::source_count>, nullptr, nullptr, nullptr},
    {"sink_count", &get<Stats, &Stats::sink_count>, nullptr, nullptr, nullptr},
    {"avg_node_inputs", &get<Stats, &Stats::avg_node_inputs>, nullptr, nullptr, nullptr},
    {"avg_node_outputs", &get<Stats, &Stats::avg_node_outputs>, nullptr, nullptr, nullptr},
    {"max_depth", &get<Stats, &Stats::max_depth>, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot kStatsSlots[] = {
    {Py_tp_dealloc, dealloc_slot<Stats>()},
    {Py_tp_repr, reinterpret_cast<void*>(&stats_repr)},
    {Py_tp_getset, kStatsGetters},
    {Py_tp_methods, kRecordMethods},
    {0, nullptr},
};

PyType_Spec kStatsSpec = record_spec<Stats>("dadeduzevov.PyPipelineStats", kStatsSlots);

}  // namespace

// The first successful call creates the class. A failed one returns nullptr, and the next call
// tries again.
PyTypeObject* pipeline_summary_type() noexcept { return lazy_type<kSummarySpec>(); }
PyTypeObject* pipeline_stats_type() noexcept { return lazy_type<kStatsSpec>(); }

}  // namespace dadeduzevov::py
