// Scores and work lists from result lists. Findings are taken result by
// result in the order given, each result's in stored order; every list is
// built in that order and then stably sorted, so equal keys keep it. The
// arithmetic width of each score is part of its value: the risk score is
// 64-bit, the snapshot's risk and every confidence mean 32-bit.
#include "python/functions/scoring.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "python/classes/record_type.h"
#include "python/classes/result_records.h"
#include "python/functions/stable_order.h"

namespace dadeduzevov::py {
namespace {

using Results = std::vector<AnalysisResult>;

// Indexed by severity ordinal, INFO to CRITICAL.
constexpr std::array<float, 5> kSeverityWeight = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
constexpr std::array<float, 5> kEffortHours = {0.5f, 1.0f, 2.0f, 3.0f, 4.0f};

std::size_t ordinal(RiskSeverity severity) { return static_cast<std::size_t>(severity); }

// Severity scores summed as an unsigned 32-bit sum (it wraps, as in the
// results' own total_score), and the number of findings.
struct Tally {
  std::uint32_t score_sum = 0;
  std::uint64_t count = 0;
};

Tally tally(const Results& results) {
  Tally t;
  for (const AnalysisResult& result : results) {
    for (const Finding& finding : result.findings) t.score_sum += score(finding.severity);
    t.count += result.findings.size();
  }
  return t;
}

// A new list of new record objects, taking `records` in `order`.
template <class R>
Ref record_list(PyTypeObject* type, std::vector<R>& records, const std::vector<std::size_t>& order) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(order.size())));
  if (!list) return list;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Ref item = make_record(type, std::move(records[order[i]]));
    if (!item) return {};
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), item.release());
  }
  return list;
}

// The records stably sorted so that a key greater by `key` comes first; keys
// that do not compare (NaN) count as equal.
template <class R, class Key>
Ref sorted_descending(PyTypeObject* type, std::vector<R>& records, Key key) {
  const auto order = stable_order(
      records.size(), [&](std::size_t a, std::size_t b) { return key(records[a]) > key(records[b]); });
  return record_list(type, records, order);
}

// One record per result that has findings: its count, the mean of its
// confidences (summed and divided in 32 bits) and its severity score sum.
std::vector<AnalyzerPerformance> performance_of(Results& results) {
  std::vector<AnalyzerPerformance> records;
  for (AnalysisResult& result : results) {
    if (result.findings.empty()) continue;
    AnalyzerPerformance record;
    float confidence_sum = 0.0f;
    for (const Finding& finding : result.findings) {
      confidence_sum += finding.confidence;
      record.total_impact_score += score(finding.severity);
    }
    record.analyzer_name = std::move(result.analyzer_name);
    record.finding_count = result.findings.size();
    record.avg_confidence = confidence_sum / static_cast<float>(record.finding_count);
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

Ref prioritize_findings(const Arguments& args) {
  const auto results = args.results(0);
  if (!results) return {};
  std::vector<PrioritizedFinding> records;
  records.reserve(tally(*results).count);
  for (const AnalysisResult& result : *results) {
    for (const Finding& finding : result.findings) {
      // Step by step in 32-bit floats: the rounding of each step shows.
      const float weight = kSeverityWeight[ordinal(finding.severity)];
      const float score = ((weight / 5.0f) * 0.6f + finding.confidence * 0.4f) * 100.0f;
      records.push_back({std::string(finding.id), score,
                         std::string(finding.recommendation ? *finding.recommendation : finding.title)});
    }
  }
  return sorted_descending(prioritized_finding_type(), records,
                           [](const PrioritizedFinding& r) { return r.priority_score; });
}

Ref calculate_risk_score(const Arguments& args) {
  const auto results = args.results(0);
  if (!results) return {};
  const Tally t = tally(*results);
  double risk = 0.0;
  if (t.count > 0) {
    risk = static_cast<double>(t.score_sum) / static_cast<double>(t.count) / 5.0 * 100.0;
  }
  return to_python(risk);
}

Ref get_severity_summary(const Arguments& args) {
  const auto results = args.results(0);
  if (!results) return {};
  std::array<std::uint64_t, 5> counts{};
  for (const AnalysisResult& result : *results) {
    for (const Finding& finding : result.findings) ++counts[ordinal(finding.severity)];
  }
  return make_record(severity_summary_type(), SeveritySummary{.critical_count = counts[4],
                                                              .high_count = counts[3],
                                                              .medium_count = counts[2],
                                                              .low_count = counts[1],
                                                              .info_count = counts[0]});
}

Ref create_result_snapshot(const Arguments& args) {
  const auto results = args.results(0);
  if (!results) return {};
  ResultSnapshot snapshot;
  // Read once, before the counting; a clock set before the epoch reads 0.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  snapshot.timestamp_unix =
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
  const Tally t = tally(*results);
  for (const AnalysisResult& result : *results) {
    for (const Finding& finding : result.findings) {
      if (finding.severity == RiskSeverity::Critical) ++snapshot.critical_count;
    }
  }
  snapshot.total_findings = t.count;
  snapshot.analyzer_count = results->size();
  if (t.count > 0) {
    snapshot.overall_risk_score =
        static_cast<float>(t.score_sum) / static_cast<float>(t.count) / 5.0f * 100.0f;
  }
  return make_record(result_snapshot_type(), snapshot);
}

Ref calculate_quality_score(const Arguments& args) {
  const auto results = args.results(0);
  if (!results) return {};
  if (results->empty()) return to_python(0.0);
  float confidence_sum = 0.0f;
  std::uint64_t count = 0;
  for (const AnalysisResult& result : *results) {
    for (const Finding& finding : result.findings) confidence_sum += finding.confidence;
    count += result.findings.size();
  }
  if (count == 0) return to_python(100.0);
  const float quality = (confidence_sum / static_cast<float>(count)) * 100.0f;
  return to_python(quality);
}

Ref get_fix_recommendations(const Arguments& args) {
  const auto results = args.results(0);
  if (!results) return {};
  std::vector<FindingRecommendation> records;
  records.reserve(tally(*results).count);
  for (const AnalysisResult& result : *results) {
    for (const Finding& finding : result.findings) {
      std::string recommendation =
          finding.recommendation
              ? std::string(*finding.recommendation)
              : fmt::format("Address {} issue: {}", result.analyzer_name, finding.title.view());
      records.push_back({std::string(finding.id), std::move(recommendation), score(finding.severity),
                         kEffortHours[ordinal(finding.severity)]});
    }
  }
  const auto order = stable_order(records.size(), [&](std::size_t a, std::size_t b) {
    const FindingRecommendation& x = records[a];
    const FindingRecommendation& y = records[b];
    if (x.priority != y.priority) return x.priority > y.priority;
    return x.estimated_effort_hours > y.estimated_effort_hours;
  });
  return record_list(finding_recommendation_type(), records, order);
}

Ref get_analyzer_performance(const Arguments& args) {
  auto results = args.results(0);
  if (!results) return {};
  std::vector<AnalyzerPerformance> records = performance_of(*results);
  return sorted_descending(analyzer_performance_type(), records,
                           [](const AnalyzerPerformance& r) { return r.total_impact_score; });
}

Ref rank_analyzers_by_impact(const Arguments& args) {
  auto results = args.results(0);
  if (!results) return {};
  std::vector<AnalyzerRanking> records;
  for (AnalyzerPerformance& p : performance_of(*results)) {
    records.push_back({std::move(p.analyzer_name), p.finding_count, p.avg_confidence});
  }
  return sorted_descending(analyzer_ranking_type(), records,
                           [](const AnalyzerRanking& r) { return r.finding_count; });
}

}  // namespace dadeduzevov::py
