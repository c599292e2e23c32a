// The function table: one row per module function, in registration order
// (order is behaviour: it is the order of the module's namespace). Each row's
// parameter list is the published signature and the matcher's input; the
// implementation reads its arguments by position in that list.
#include "python/functions/table.h"

#include <array>
#include <span>
#include <string>
#include <utility>

#include "python/args.h"
#include "python/functions/analysis.h"
#include "python/functions/chosen.h"
#include "python/functions/pipeline_stats.h"
#include "python/functions/result_sets.h"
#include "python/functions/scoring.h"
#include "python/guard.h"
#include "python/ref.h"

namespace dadeduzevov::py {
namespace {

using Impl = Ref (*)(const Arguments&);

// A row of the table. The signature goes to Arguments for matching and to signature_doc for the
// docstring, and its callee text becomes the Python function's name. impl is called with the
// matched Arguments.
struct FunctionSpec {
  Signature signature;  // callee = the function's name
  Impl impl;
};

// Parameter lists shared by several rows. A parameter with a second string is optional, and that
// string is its default as written in the signature; a bare name is required.
constexpr Param kCodeProfileRules[] = {{"code"}, {"data_profile", "None"}, {"rules_yaml", "None"}};
constexpr Param kCodeProfile[] = {{"code"}, {"data_profile", "None"}};
constexpr Param kCode[] = {{"code"}};
constexpr Param kChosen[] = {{"code"}, {"analyzer_names"}, {"data_profile", "None"}, {"rules_yaml", "None"}};
// report_format sits third, so analyze_and_format finds data_profile and rules_yaml one position
// later than analyze_with_analyzers does with kChosen.
constexpr Param kChosenFormat[] = {{"code"},
                                   {"analyzer_names"},
                                   {"report_format", "\"json\""},
                                   {"data_profile", "None"},
                                   {"rules_yaml", "None"}};
constexpr Param kResults[] = {{"results"}};
constexpr Param kResultsMinSeverity[] = {{"results"}, {"min_severity"}};
constexpr Param kOldNewResults[] = {{"old_results"}, {"new_results"}};
constexpr Param kResultsQuery[] = {{"results"}, {"query"}};
constexpr Param kResultSets[] = {{"result_sets"}};

constexpr FunctionSpec kFunctions[] = {
    {{"analyze", kCodeProfileRules}, &analysis<Road::Beam, Output::Json>},
    {{"analyze_structured", kCodeProfileRules}, &analysis<Road::Beam, Output::Structured>},
    {{"parse_pipeline", kCode}, &parse_pipeline},
    {{"analyze_flink", kCodeProfile}, &analysis<Road::Flink, Output::Json>},
    {{"analyze_flink_structured", kCodeProfile}, &analysis<Road::Flink, Output::Structured>},
    {{"analyze_spark", kCodeProfileRules}, &analysis<Road::Spark, Output::Json>},
    {{"analyze_spark_structured", kCodeProfileRules}, &analysis<Road::Spark, Output::Structured>},
    {{"get_available_analyzers", {}}, &get_available_analyzers},
    {{"analyze_with_analyzers", kChosen}, &analyze_with_analyzers},
    {{"get_json_report", kCodeProfileRules}, &analysis<Road::Beam, Output::JsonReport>},
    {{"get_text_report", kCodeProfileRules}, &analysis<Road::Beam, Output::TextReport>},
    {{"analyze_and_format", kChosenFormat}, &analyze_and_format},
    {{"get_flink_json_report", kCodeProfile}, &analysis<Road::Flink, Output::JsonReport>},
    {{"get_flink_text_report", kCodeProfile}, &analysis<Road::Flink, Output::TextReport>},
    {{"get_spark_json_report", kCodeProfileRules}, &analysis<Road::Spark, Output::JsonReport>},
    {{"get_spark_text_report", kCodeProfileRules}, &analysis<Road::Spark, Output::TextReport>},
    {{"get_pipeline_complexity_score", kCode}, &get_pipeline_complexity_score},
    {{"get_pipeline_summary", kCode}, &get_pipeline_summary},
    {{"filter_findings_by_severity", kResultsMinSeverity}, &filter_findings_by_severity},
    {{"get_node_types_in_pipeline", kCode}, &get_node_types_in_pipeline},
    {{"validate_pipeline_syntax", kCode}, &validate_pipeline_syntax},
    {{"get_pipeline_stats", kCode}, &get_pipeline_stats},
    {{"get_severity_summary", kResults}, &get_severity_summary},
    {{"deduplicate_findings", kResults}, &deduplicate_findings},
    {{"compare_results", kOldNewResults}, &compare_results},
    {{"rank_analyzers_by_impact", kResults}, &rank_analyzers_by_impact},
    {{"search_findings", kResultsQuery}, &search_findings},
    {{"merge_results", kResultSets}, &merge_results},
    {{"calculate_risk_score", kResults}, &calculate_risk_score},
    {{"get_fix_recommendations", kResults}, &get_fix_recommendations},
    {{"get_analyzer_performance", kResults}, &get_analyzer_performance},
    {{"calculate_quality_score", kResults}, &calculate_quality_score},
    {{"prioritize_findings", kResults}, &prioritize_findings},
    {{"create_result_snapshot", kResults}, &create_result_snapshot},
};
// Sizes the docs and defs arrays; defs holds one extra slot for the terminating entry.
constexpr std::size_t kCount = std::size(kFunctions);

// Checked at compile time: every row's parameter list fits within kMaxParams, so adding a longer
// row fails the build.
static_assert([] {
  for (const FunctionSpec& f : kFunctions) {
    if (f.signature.params.size() > kMaxParams) return false;
  }
  return true;
}());

template <std::size_t I>
PyObject* entry(PyObject*, PyObject* const* stack, Py_ssize_t nargs, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    Arguments args(kFunctions[I].signature);
    // A failed match returns nullptr, the interpreter's error value, without calling impl.
    if (!match_fastcall(args, stack, nargs, kwnames)) return nullptr;
    // Ownership of the result passes to the interpreter; an impl that failed returns an empty Ref,
    // so release() yields nullptr.
    return kFunctions[I].impl(args).release();
  });
}

// A function without parameters lets the interpreter refuse any argument.
template <std::size_t I>
PyObject* entry_noargs(PyObject*, PyObject*) {
  // METH_NOARGS passes a null second argument, so there is nothing to match; Arguments is built
  // from the empty list only so that impl keeps one parameter type.
  return guarded([&]() -> PyObject* {
    const Arguments args(kFunctions[I].signature);
    return kFunctions[I].impl(args).release();
  });
}

// Picks the calling convention from the row at compile time. The def keeps pointers to the callee
// text and to doc's characters, so doc must outlive every function object made from it.
template <std::size_t I>
PyMethodDef method_def(const std::string& doc) {
  // The interpreter calls through the type that ml_flags names; the detour
  // through void(*)() keeps -Wcast-function-type quiet about it.
  if constexpr (kFunctions[I].signature.params.empty()) {
    return {kFunctions[I].signature.callee.data(),
            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entry_noargs<I>)), METH_NOARGS,
            doc.c_str()};
  } else {
    return {kFunctions[I].signature.callee.data(),
            reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entry<I>)),
            METH_FASTCALL | METH_KEYWORDS, doc.c_str()};
  }
}

std::array<std::string, kCount> make_docs() {
  std::array<std::string, kCount> docs;
  for (std::size_t i = 0; i < kCount; ++i) {
    docs[i] = signature_doc(kFunctions[i].signature.callee, kFunctions[i].signature.params);
  }
  return docs;
}

template <std::size_t... I>
std::array<PyMethodDef, kCount + 1> make_defs(const std::array<std::string, kCount>& docs,
                                              std::index_sequence<I...>) {
  return {method_def<I>(docs[I])..., PyMethodDef{nullptr, nullptr, 0, nullptr}};
}

}  // namespace

int add_functions(PyObject* module) {
  // Built once and kept: the interpreter refers to the definitions for as
  // long as the function objects live.
  static const std::array<std::string, kCount> docs = make_docs();
  // Declared after docs because its entries point into docs' strings. Function-local statics are
  // initialised once even under concurrent first calls, and later calls reuse the same defs.
  static std::array<PyMethodDef, kCount + 1> defs = make_defs(docs, std::make_index_sequence<kCount>{});
  // Returns 0, or -1 with an exception set, which exec_body passes on.
  return PyModule_AddFunctions(module, defs.data());
}

}  // namespace dadeduzevov::py
