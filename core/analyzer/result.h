// What every analyzer returns: an AnalysisResult holding Findings, each with
// a RiskSeverity, a FindingType and an optional Impact. Plain values with one
// owner; copies are deep (a finding's fixed texts are shared views, see
// FindingString). Field order is the JSON key order.
#pragma once

#include <array>
#include <cstddef>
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
//
// The analyzers name their metrics with literals, which the map views, and
// set at most kInline of them, which it keeps in place: a result's metrics
// take no block of the heap. A name made at run time (read from Python, say)
// is copied through set_copy(). Copies are deep.
class Metrics {
 public:
  using Entry = std::pair<std::string_view, double>;

  Metrics() = default;
  Metrics(const Metrics& other);
  Metrics& operator=(const Metrics& other);
  // A moved-from map is empty.
  Metrics(Metrics&& other) noexcept;
  Metrics& operator=(Metrics&& other) noexcept;
  ~Metrics() = default;

  // Inserts or replaces; the name, a constant, is viewed.
  void set(StaticText name, double value);
  // The same for a name made at run time, which the map keeps a copy of.
  void set_copy(std::string_view name, double value);
  const double* find(std::string_view name) const noexcept;

  bool empty() const noexcept { return size_ == 0; }
  std::size_t size() const noexcept { return size_; }
  const Entry* begin() const noexcept { return data(); }
  const Entry* end() const noexcept { return data() + size_; }

 private:
  // The most metrics one analyzer sets (GraphAnalyzer's six); a larger map
  // moves to the heap.
  static constexpr std::size_t kInline = 6;

  const Entry* data() const noexcept { return size_ <= kInline ? inline_.data() : spilled_.data(); }
  Entry* data() noexcept { return size_ <= kInline ? inline_.data() : spilled_.data(); }
  void append(std::string_view name, double value);

  std::array<Entry, kInline> inline_{};
  std::size_t size_ = 0;
  std::vector<Entry> spilled_;  // every entry, once there are more than kInline
  // The names set_copy() made, in the order of their entries, which view
  // them. Each keeps its bytes in one place while the map lives, so moving
  // the map or growing this vector leaves the views valid.
  std::vector<FindingString> copied_names_;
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
