// What every analyzer returns: an AnalysisResult holding Findings, each with
// a RiskSeverity, a FindingType and an optional Impact. Plain values with one
// owner; copies are deep (a finding's fixed texts are shared views, see
// FindingString). Field order is the JSON key order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analyzer/finding_string.h"

namespace dadeduzevov {

// Ranked by ordinal: Info lowest, Critical highest.
enum class RiskSeverity : std::uint8_t { Info = 0, Low = 1, Medium = 2, High = 3, Critical = 4 };

// The weight: ordinal plus one.
constexpr std::uint32_t score(RiskSeverity s) noexcept { return static_cast<std::uint32_t>(s) + 1; }
// "INFO", "LOW", "MEDIUM", "HIGH", "CRITICAL".
std::string_view to_string(RiskSeverity s) noexcept;

enum class FindingType : std::uint8_t {
  PerformanceRisk = 0,
  ReliabilityRisk,
  CostRisk,
  AntiPattern,
  ConfigurationIssue,
  SecurityRisk,
  ScalabilityRisk,
};

// The variant name itself, e.g. "PerformanceRisk".
std::string_view to_string(FindingType t) noexcept;

struct Impact {
  std::optional<double> latency_multiplier;
  std::optional<double> cost_delta_monthly;
  std::optional<double> affected_records_percent;
};

struct Finding {
  FindingString id;
  RiskSeverity severity = RiskSeverity::Info;
  FindingType finding_type = FindingType::PerformanceRisk;
  FindingString title;
  FindingString description;
  std::vector<std::string> affected_nodes;
  std::optional<FindingString> recommendation;
  std::optional<Impact> estimated_impact;
  float confidence = 0.0f;
};

// Metric name to value. The order of entries carries no meaning (readers must
// not depend on it); it is kept as insertion order so output is stable.
class Metrics {
 public:
  using Entry = std::pair<std::string, double>;

  // Inserts or replaces.
  void set(std::string name, double value);
  const double* find(std::string_view name) const noexcept;

  bool empty() const noexcept { return entries_.empty(); }
  std::size_t size() const noexcept { return entries_.size(); }
  std::vector<Entry>::const_iterator begin() const noexcept { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const noexcept { return entries_.end(); }

 private:
  // The most metrics one analyzer sets (a larger map simply grows).
  static constexpr std::size_t kAnalyzerMetrics = 8;
  std::vector<Entry> entries_;
};

struct AnalysisResult {
  std::string analyzer_name;
  std::string version;
  std::vector<Finding> findings;
  Metrics metrics;
  std::string summary;
  float confidence = 0.0f;
};

}  // namespace dadeduzevov
