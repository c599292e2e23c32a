#include "core/analyzer/result.h"

namespace dadeduzevov {

std::string_view to_string(RiskSeverity s) noexcept {
  switch (s) {
    case RiskSeverity::Info: return "INFO";
    case RiskSeverity::Low: return "LOW";
    case RiskSeverity::Medium: return "MEDIUM";
    case RiskSeverity::High: return "HIGH";
    case RiskSeverity::Critical: return "CRITICAL";
  }
  return "INFO";
}

std::string_view to_string(FindingType t) noexcept {
  switch (t) {
    case FindingType::PerformanceRisk: return "PerformanceRisk";
    case FindingType::ReliabilityRisk: return "ReliabilityRisk";
    case FindingType::CostRisk: return "CostRisk";
    case FindingType::AntiPattern: return "AntiPattern";
    case FindingType::ConfigurationIssue: return "ConfigurationIssue";
    case FindingType::SecurityRisk: return "SecurityRisk";
    case FindingType::ScalabilityRisk: return "ScalabilityRisk";
  }
  return "PerformanceRisk";
}

void Metrics::set(std::string name, double value) {
  for (Entry& e : entries_) {
    if (e.first == name) {
      e.second = value;
      return;
    }
  }
  // Room for every metric an analyzer sets at once, rather than growing
  // through one, two and four.
  if (entries_.empty()) entries_.reserve(kAnalyzerMetrics);
  entries_.emplace_back(std::move(name), value);
}

const double* Metrics::find(std::string_view name) const noexcept {
  for (const Entry& e : entries_) {
    if (e.first == name) return &e.second;
  }
  return nullptr;
}

}  // namespace dadeduzevov
