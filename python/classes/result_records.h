// The record classes that the result utilities return: severity counts, a
// comparison of two result lists, per-analyzer rankings and performance,
// prioritised findings, fix recommendations and a snapshot. Each is a plain
// value here and a read-only Python class built on record_type.h: every
// attribute read makes a new Python object, and the repr uses the number
// forms of core/support/format.h.
//
//   Ref summary = make_record(severity_summary_type(), SeveritySummary{1, 0, 2, 0, 0});
//
// Each accessor returns the class, created on first use and kept for the
// process, or nullptr with the Python error set if it cannot be created.
#pragma once

#include <Python.h>

#include <cstdint>
#include <string>

namespace dadeduzevov::py {

struct SeveritySummary {
  std::uint64_t critical_count = 0;
  std::uint64_t high_count = 0;
  std::uint64_t medium_count = 0;
  std::uint64_t low_count = 0;
  std::uint64_t info_count = 0;
};

struct ResultComparison {
  std::uint64_t findings_added = 0;
  std::uint64_t findings_removed = 0;
  std::uint64_t findings_unchanged = 0;
  std::uint64_t severity_changed = 0;
};

struct AnalyzerRanking {
  std::string analyzer_name;
  std::uint64_t finding_count = 0;
  float avg_confidence = 0.0f;
};

struct FindingRecommendation {
  std::string finding_id;
  std::string recommendation;
  std::uint32_t priority = 0;
  float estimated_effort_hours = 0.0f;
};

struct AnalyzerPerformance {
  std::string analyzer_name;
  std::uint64_t finding_count = 0;
  float avg_confidence = 0.0f;
  std::uint32_t total_impact_score = 0;
};

struct PrioritizedFinding {
  std::string finding_id;
  float priority_score = 0.0f;
  std::string recommendation;
};

struct ResultSnapshot {
  std::int64_t timestamp_unix = 0;
  std::uint64_t total_findings = 0;
  std::uint64_t critical_count = 0;
  std::uint64_t analyzer_count = 0;
  float overall_risk_score = 0.0f;
};

PyTypeObject* severity_summary_type() noexcept;
PyTypeObject* result_comparison_type() noexcept;
PyTypeObject* analyzer_ranking_type() noexcept;
PyTypeObject* finding_recommendation_type() noexcept;
PyTypeObject* analyzer_performance_type() noexcept;
PyTypeObject* prioritized_finding_type() noexcept;
PyTypeObject* result_snapshot_type() noexcept;

}  // namespace dadeduzevov::py
