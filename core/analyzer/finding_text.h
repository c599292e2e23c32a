// The fixed texts and figures of one kind of finding, and the helpers every
// analyzer builds its results from. Each analyzer declares its findings as
// constants at the top of its .cpp file, so that its output contract reads in
// one place, and builds every Finding from them here. A text holding {} is a
// template the analyzer formats where the finding is made. The texts are
// StaticText, so a finding views them instead of copying.
//
//   constexpr FindingText kMissing{.id = "WINDOWING_MISSING", ...};
//   AnalysisResult result = start_result(*this);
//   result.findings.push_back(make_finding(kMissing, node.id));
//   result.findings.push_back(make_finding(kTooLow, ids_of(wide), partitions));
//   f.title = format_text(kMany.title, count);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analyzer/analyzer.h"
#include "core/analyzer/result.h"
#include "core/support/format.h"
#include "core/support/unicode.h"

namespace dadeduzevov {

struct FindingText {
  StaticText id;
  RiskSeverity severity = RiskSeverity::Info;
  FindingType type = FindingType::PerformanceRisk;
  StaticText title;
  StaticText description;
  StaticText recommendation = std::nullopt;
  // An impact computed from the graph is set by the caller.
  std::optional<Impact> impact = std::nullopt;
  float confidence = 0.0f;
};

// The finding with the row's texts as they stand (viewed, not copied).
Finding make_finding(const FindingText& text, std::vector<std::string> affected_nodes = {});
// The same with one affected node.
Finding make_finding(const FindingText& text, std::string_view affected_node);

// `pattern` filled with `args` (see fill_in()), written straight into the
// block the finding owns.
template <class... Args>
FindingString format_text(std::string_view pattern, const Args&... args) {
  const auto held = fill_args(args...);
  const Filling filling(pattern, held);
  TextBlock text(filling.size());
  filling.write(text.data());
  return FindingString(std::move(text));
}

// `f` with its title and description filled from the same arguments, in
// order, so a description may use fewer of them than its title.
template <class... Args>
Finding fill_texts(Finding f, const FindingText& text, const Args&... args) {
  f.title = format_text(text.title, args...);
  f.description = format_text(text.description, args...);
  return f;
}

// The finding of `text` with the given affected nodes, its title and
// description filled as by fill_texts.
template <class First, class... Rest>
Finding make_finding(const FindingText& text, std::vector<std::string> affected_nodes, const First& first,
                     const Rest&... rest) {
  return fill_texts(make_finding(text, std::move(affected_nodes)), text, first, rest...);
}
template <class First, class... Rest>
Finding make_finding(const FindingText& text, std::string_view affected_node, const First& first,
                     const Rest&... rest) {
  return fill_texts(make_finding(text, affected_node), text, first, rest...);
}

// The ids of `nodes`, in their order: the one way a finding's affected nodes
// are collected from selected nodes.
std::vector<std::string> ids_of(std::span<const TransformNode* const> nodes);

// An empty result that names the analyzer and its version: every analyzer
// starts its result here, and fills its findings, metrics, summary and
// confidence.
AnalysisResult start_result(const Analyzer& analyzer);

// `found` filled with the number of findings when there is any, else `none`.
std::string count_summary(const AnalysisResult& result, std::string_view found, std::string_view none);

// The profile's key cardinality, when a profile is given and holds one.
std::optional<std::uint64_t> measured_key_cardinality(const AnalysisContext& context);

// The skew test of one key (keyed state, joins). A measured cardinality
// from 1 to below `low_below` gives `low`, filled with the cardinality and
// the key, whatever the key says. Otherwise a key that holds, lower-cased,
// one of the words (LowerCaseSearch) gives `risky`, filled with the key:
// Medium instead of its own severity when the measured cardinality is at
// least `downgrade_from`, and `measured_confidence` whenever a cardinality
// was measured.
struct KeySkewRule {
  const FindingText& low;
  const FindingText& risky;
  float measured_confidence;
  std::uint64_t low_below;
  std::uint64_t downgrade_from;
};

template <class Words>
std::optional<Finding> judge_key_skew(const KeySkewRule& rule, const Words& words, std::string_view key,
                                      std::string_view node_id, std::optional<std::uint64_t> cardinality) {
  if (cardinality && *cardinality > 0 && *cardinality < rule.low_below) {
    return make_finding(rule.low, node_id, *cardinality, key);
  }
  if (!LowerCaseSearch().contains_any(key, words)) return std::nullopt;
  Finding f = make_finding(rule.risky, node_id, key);
  if (cardinality) {
    f.confidence = rule.measured_confidence;
    if (*cardinality >= rule.downgrade_from) f.severity = RiskSeverity::Medium;
  }
  return f;
}

}  // namespace dadeduzevov
