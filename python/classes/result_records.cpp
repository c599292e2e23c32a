// The seven record classes of the result utilities. A class is its getter
// table and its repr text; record_class() turns the pair into a Python class.
#include "python/classes/result_records.h"

#include <fmt/format.h>

#include "core/support/format.h"
#include "python/classes/record_type.h"

namespace dadeduzevov::py {
namespace {

// Text is a template argument rather than stored state, so each (R, Text) pair yields its own
// plain function that fits the repr slot.
template <class R, std::string (*Text)(const R&)>
PyObject* repr_slot(PyObject* self) noexcept {
  return guarded([&] { return to_python(Text(value_of<R>(self))).release(); });
}

// One class per (R, Text): `name` and `getters` are read on the first call
// only, and must outlive the class (literals and static tables).
template <class R, std::string (*Text)(const R&)>
PyTypeObject* record_class(const char* name, PyGetSetDef* getters) noexcept {
  // Function-local statics are set up on the first call only. A later call with another name or
  // getter table still yields the first class, and the tables last as long as the class that
  // points at them.
  static PyType_Slot slots[] = {
      {Py_tp_dealloc, dealloc_slot<R>()},
      {Py_tp_repr, reinterpret_cast<void*>(&repr_slot<R, Text>)},
      {Py_tp_getset, getters},
      {Py_tp_methods, kRecordMethods},
      {0, nullptr},
  };
  // The spec points at the static slot table and has static storage itself, as cached_type reuses
  // it on every retry.
  static PyType_Spec type_spec = record_spec<R>(name, slots);
  static PyTypeObject* type = nullptr;
  // A failed creation leaves the cache null, so the next call retries with the same spec.
  return cached_type(type, type_spec);
}

// A read-only entry with no doc text: the setter is null and the getter converts one field on
// every read.
template <class R, auto Field>
constexpr PyGetSetDef attribute(const char* name) noexcept {
  return {name, &get<R, Field>, nullptr, nullptr, nullptr};
}

// The interpreter stops reading a getter table at this all-null entry, so every table ends with
// it.
constexpr PyGetSetDef kEnd{nullptr, nullptr, nullptr, nullptr, nullptr};

// `{}` of a 32-bit float: shortest text of the 32-bit value, no exponent.
std::string plain(float value) { return format_plain(value); }
// `{:.N}`: fixed notation rounded from the exact 32-bit value.
std::string fixed(float value, int decimals) { return format_fixed(static_cast<double>(value), decimals); }

// --- PySeveritySummary ---

std::string severity_summary_text(const SeveritySummary& s) {
  // The counts appear from critical down to info, in the struct's field order.
  return fmt::format("SeveritySummary(critical={}, high={}, medium={}, low={}, info={})", s.critical_count,
                     s.high_count, s.medium_count, s.low_count, s.info_count);
}

// Attribute names match the struct fields one for one, unlike the shortened names in the repr.
PyGetSetDef kSeveritySummaryGetters[] = {
    attribute<SeveritySummary, &SeveritySummary::critical_count>("critical_count"),
    attribute<SeveritySummary, &SeveritySummary::high_count>("high_count"),
    attribute<SeveritySummary, &SeveritySummary::medium_count>("medium_count"),
    attribute<SeveritySummary, &SeveritySummary::low_count>("low_count"),
    attribute<SeveritySummary, &SeveritySummary::info_count>("info_count"),
    kEnd,
};

// --- PyResultComparison ---

std::string result_comparison_text(const ResultComparison& c) {
  // The repr shortens the names, so findings_added shows as added=, while severity_changed keeps
  // its name.
  return fmt::format("ResultComparison(added={}, removed={}, unchanged={}, severity_changed={})",
                     c.findings_added, c.findings_removed, c.findings_unchanged, c.severity_changed);
}

PyGetSetDef kResultComparisonGetters[] = {
    attribute<ResultComparison, &ResultComparison::findings_added>("findings_added"),
    attribute<ResultComparison, &ResultComparison::findings_removed>("findings_removed"),
    attribute<ResultComparison, &ResultComparison::findings_unchanged>("findings_unchanged"),
    attribute<ResultComparison, &ResultComparison::severity_changed>("severity_changed"),
    kEnd,
};

// --- PyAnalyzerRanking ---

std::string analyzer_ranking_text(const AnalyzerRanking& r) {
  // The repr prints the shortest text of the 32-bit confidence, so 0.1f shows as 0.1. The
  // avg_confidence getter instead widens it to the Python float 0.10000000149011612.
  return fmt::format("AnalyzerRanking(analyzer='{}', findings={}, confidence={})", r.analyzer_name,
                     r.finding_count, plain(r.avg_confidence));
}

PyGetSetDef kAnalyzerRankingGetters[] = {
    attribute<AnalyzerRanking, &AnalyzerRanking::analyzer_name>("analyzer_name"),
    attribute<AnalyzerRanking, &AnalyzerRanking::finding_count>("finding_count"),
    attribute<AnalyzerRanking, &AnalyzerRanking::avg_confidence>("avg_confidence"),
    kEnd,
};

// --- PyFindingRecommendation ---

std::string finding_recommendation_text(const FindingRecommendation& r) {
  // The recommendation text is left out of the repr, and an effort of 2.5f prints as effort=2.5h.
  return fmt::format("FindingRecommendation(id='{}', priority={}, effort={}h)", r.finding_id, r.priority,
                     plain(r.estimated_effort_hours));
}

// priority is a 32-bit unsigned field and reads as a Python int. The effort reads as the widened
// Python float.
PyGetSetDef kFindingRecommendationGetters[] = {
    attribute<FindingRecommendation, &FindingRecommendation::finding_id>("finding_id"),
    attribute<FindingRecommendation, &FindingRecommendation::recommendation>("recommendation"),
    attribute<FindingRecommendation, &FindingRecommendation::priority>("priority"),
    attribute<FindingRecommendation, &FindingRecommendation::estimated_effort_hours>(
        "estimated_effort_hours"),
    kEnd,
};

// --- PyAnalyzerPerformance: the impact score is not shown ---

std::string analyzer_performance_text(const AnalyzerPerformance& p) {
  // Unlike the ranking repr, confidence here has two fixed decimals, so 0.5f prints as 0.50.
  return fmt::format("AnalyzerPerformance(analyzer='{}', findings={}, confidence={})", p.analyzer_name,
                     p.finding_count, fixed(p.avg_confidence, 2));
}

// total_impact_score is readable here although the repr omits it, and it arrives as a Python int.
PyGetSetDef kAnalyzerPerformanceGetters[] = {
    attribute<AnalyzerPerformance, &AnalyzerPerformance::analyzer_name>("analyzer_name"),
    attribute<AnalyzerPerformance, &AnalyzerPerformance::finding_count>("finding_count"),
    attribute<AnalyzerPerformance, &AnalyzerPerformance::avg_confidence>("avg_confidence"),
    attribute<AnalyzerPerformance, &AnalyzerPerformance::total_impact_score>("total_impact_score"),
    kEnd,
};

// --- PyPrioritizedFinding ---

std::string prioritized_finding_text(const PrioritizedFinding& f) {
  // The score shows with two decimals, so 3.0f prints as 3.00. The recommendation is readable but
  // not shown.
  return fmt::format("PrioritizedFinding(id='{}', score={})", f.finding_id, fixed(f.priority_score, 2));
}

PyGetSetDef kPrioritizedFindingGetters[] = {
    attribute<PrioritizedFinding, &PrioritizedFinding::finding_id>("finding_id"),
    attribute<PrioritizedFinding, &PrioritizedFinding::priority_score>("priority_score"),
    attribute<PrioritizedFinding, &PrioritizedFinding::recommendation>("recommendation"),
    kEnd,
};

// --- PyResultSnapshot ---

std::string result_snapshot_text(const ResultSnapshot& s) {
  // Risk shows with one decimal, so 6.0f prints as 6.0. The timestamp and analyzer count are left
  // out.
  return fmt::format("ResultSnapshot(findings={}, critical={}, risk={})", s.total_findings, s.critical_count,
                     fixed(s.overall_risk_score, 1));
}

// timestamp_unix is signed and goes through the 64-bit signed conversion, so a time before the
// epoch stays negative.
PyGetSetDef kResultSnapshotGetters[] = {
    attribute<ResultSnapshot, &ResultSnapshot::timestamp_unix>("timestamp_unix"),
    attribute<ResultSnapshot, &ResultSnapshot::total_findings>("total_findings"),
    attribute<ResultSnapshot, &ResultSnapshot::critical_count>("critical_count"),
    attribute<ResultSnapshot, &ResultSnapshot::analyzer_count>("analyzer_count"),
    attribute<ResultSnapshot, &ResultSnapshot::overall_risk_score>("overall_risk_score"),
    kEnd,
};

}  // namespace

// Each accessor instantiates record_class with its own pair, so each class has its own cache, and
// a failure in one leaves the others untouched.
PyTypeObject* severity_summary_type() noexcept {
  return record_class<SeveritySummary, &severity_summary_text>("dadeduzevov.PySeveritySummary",
                                                               kSeveritySummaryGetters);
}

PyTypeObject* result_comparison_type() noexcept {
  return record_class<ResultComparison, &result_comparison_text>("dadeduzevov.PyResultComparison",
                                                                 kResultComparisonGetters);
}

PyTypeObject* analyzer_ranking_type() noexcept {
  return record_class<AnalyzerRanking, &analyzer_ranking_text>("dadeduzevov.PyAnalyzerRanking",
                                                               kAnalyzerRankingGetters);
}

PyTypeObject* finding_recommendation_type() noexcept {
  return record_class<FindingRecommendation, &finding_recommendation_text>(
      "dadeduzevov.PyFindingRecommendation", kFindingRecommendationGetters);
}

PyTypeObject* analyzer_performance_type() noexcept {
  return record_class<AnalyzerPerformance, &analyzer_performance_text>("dadeduzevov.PyAnalyzerPerformance",
                                                                       kAnalyzerPerformanceGetters);
}

PyTypeObject* prioritized_finding_type() noexcept {
  return record_class<PrioritizedFinding, &prioritized_finding_text>("dadeduzevov.PyPrioritizedFinding",
                                                                     kPrioritizedFindingGetters);
}

PyTypeObject* result_snapshot_type() noexcept {
  return record_class<ResultSnapshot, &result_snapshot_text>("dadeduzevov.PyResultSnapshot",
                                                             kResultSnapshotGetters);
}

}  // namespace dadeduzevov::py
