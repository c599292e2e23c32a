/*
 * Gives the text names of severities and finding types, and implements Metrics, a small map from
 * name to value. Metrics keeps its entries in a fixed inline array until a seventh is appended. At
 * that point every entry moves to a heap vector, and data() chooses between the two by size_. A
 * name passed to set_copy is copied into copied_names_, and its entry views that copy. The names
 * keep the same order as their entries, and the copy constructor depends on that order to re-point
 * each view at the new map's copy.
 */
#include "core/analyzer/result.h"

#include <utility>

namespace dadeduzevov {

std::string_view to_string(RiskSeverity s) noexcept {
  switch (s) {
    case RiskSeverity::Info: return "INFO";
    case RiskSeverity::Low: return "LOW";
    case RiskSeverity::Medium: return "MEDIUM";
    case RiskSeverity::High: return "HIGH";
    case RiskSeverity::Critical: return "CRITICAL";
  }
  // A value outside the enumerators, such as a byte cast to the enum, falls through the switch and
  // is named "INFO".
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
  // Any unlisted value falls back to the first variant's name.
  return "PerformanceRisk";
}

Metrics::Metrics(const Metrics& other)
    : inline_(other.inline_),
      size_(other.size_),
      spilled_(other.spilled_),
      copied_names_(other.copied_names_) {
  // The copied names are new texts: the entries that viewed the other map's
  // copies, in the same order, view these.
  std::size_t k = 0;
  // The loop stops after the last copied name is matched, so every copied name must have an entry
  // in the same order. For example, with entries a (literal), b (copy 0) and c (copy 1), b is
  // re-pointed and k becomes 1, then c is re-pointed and k becomes 2, which ends the loop.
  for (Entry* e = data(); k < copied_names_.size(); ++e) {
    if (e->first.data() == other.copied_names_[k].data()) e->first = copied_names_[k++].view();
  }
}

Metrics& Metrics::operator=(const Metrics& other) {
  // The temporary's copy constructor re-points the views, and the move keeps them valid because
  // moving copied_names_ leaves each name's bytes in place.
  if (this != &other) *this = Metrics(other);
  return *this;
}

Metrics::Metrics(Metrics&& other) noexcept
    : inline_(other.inline_),
      size_(std::exchange(other.size_, 0)),
      spilled_(std::move(other.spilled_)),
      copied_names_(std::move(other.copied_names_)) {}

Metrics& Metrics::operator=(Metrics&& other) noexcept {
  if (this == &other) return *this;
  inline_ = other.inline_;
  size_ = std::exchange(other.size_, 0);
  spilled_ = std::move(other.spilled_);
  copied_names_ = std::move(other.copied_names_);
  return *this;
}

void Metrics::append(std::string_view name, double value) {
  // For example, a seventh metric arrives with size_ equal to 6: the six inline entries are copied
  // into spilled_ with room for 12, the new one is added, and size_ becomes 7. From then on,
  // data() reads spilled_.
  if (size_ < kInline) {
    inline_[size_++] = {name, value};
    return;
  }
  if (size_ == kInline) {
    spilled_.reserve(2 * kInline);
    spilled_.assign(inline_.begin(), inline_.end());
  }
  spilled_.emplace_back(name, value);
  ++size_;
}

// find() looks in this map, which is not const here.
void Metrics::set(StaticText name, double value) {
  // An existing name keeps its position and its view, and only the value changes, so a name never
  // appears twice.
  if (const double* v = find(name)) {
    *const_cast<double*>(v) = value;
  } else {
    append(name, value);
  }
}

void Metrics::set_copy(std::string_view name, double value) {
  // A name already present, whether it was set by set or by set_copy, is updated without making a
  // copy, so copied_names_ holds only names that have entries.
  if (const double* v = find(name)) {
    *const_cast<double*>(v) = value;
    return;
  }
  // The copy is pushed before the append, so the new entry views the owned bytes and the order of
  // copied_names_ stays the same as the entry order.
  copied_names_.push_back(FindingString::copy(name));
  append(copied_names_.back(), value);
}

const double* Metrics::find(std::string_view name) const noexcept {
  // This is a linear scan in insertion order, which is cheap while there are at most kInline
  // entries.
  for (const Entry& e : *this) {
    if (e.first == name) return &e.second;
  }
  return nullptr;
}

}  // namespace dadeduzevov
