/*
 * Turns each grouping step's key expression into at most one hot-key finding. `classify` picks a
 * row before any text is formatted: measured low cardinality first, then high-risk keywords, then
 * medium-risk keywords, else Low. Only after that does `build_finding` fill in that row's text, so
 * `analyze` can skip Low keys without building anything. `assess_key_risk` runs the same two steps
 * for a single key and keeps the Info row. The measured cardinality is read from the data profile
 * once per call and shared by every key. On high-risk keys it also raises confidence and can lower
 * severity.
 */
#include "core/analyzers/hotkey.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "core/analyzer/finding_text.h"
#include "core/analyzer/graph_facts.h"
#include "core/support/format.h"
#include "core/support/unicode.h"

namespace dadeduzevov {
namespace {

// Output contract. Titles and descriptions holding {} take the key text and
// the measured cardinality as each row's call site says.
constexpr FindingText kLowCardinality{
    .id = "HOTKEY_LOW_CARDINALITY_MEASURED",
    .severity = RiskSeverity::Critical,
    .type = FindingType::PerformanceRisk,
    .title = "Measured key cardinality ({}) on '{}' is dangerously low",
    .description =
        "The supplied data profile reports only {} distinct key(s) for '{}'. With this few "
        "partitions, traffic concentrates on a handful of workers regardless of what the key "
        "expression looks like.",
    .recommendation =
        "Add a synthetic sharding dimension (e.g., hash(payload) % N) to fan this key out "
        "across more partitions before aggregating.",
    .impact = Impact{4.0, 800.0, 100.0},
    .confidence = 0.9f};

// build_finding may replace this row's confidence, and also its severity and description, whenever
// a cardinality was measured.
constexpr FindingText kHighRisk{
    .id = "HOTKEY_HIGH_RISK",
    .severity = RiskSeverity::High,
    .type = FindingType::PerformanceRisk,
    .title = "High hot-key probability on '{}'",
    .description =
        "Aggregating by '{}' likely creates key skew. This key domain has high cardinality "
        "variance (e.g., some customers generate 100x more data than others), creating worker "
        "imbalance.",
    .recommendation =
        "Apply key sharding strategy: append a UUID or hash to distribute load. Example: "
        "sharded_key = (customer_id, hash(data) % num_shards)",
    .impact = Impact{3.0, 500.0, 5.0},
    .confidence = 0.82f};

// The high-risk finding when a large measured cardinality tempers the keyword match.
constexpr RiskSeverity kDowngradedSeverity = RiskSeverity::Medium;
// Takes the key first and the cardinality second, the reverse of kLowCardinality's title order.
constexpr std::string_view kDowngradedDescription =
    "Aggregating by '{}' matches a high-risk key pattern, but the supplied data profile measured a "
    "large key cardinality ({}), which reduces the likelihood of a small number of keys dominating "
    "traffic.";
// Replaces the high-risk row's 0.82 whenever any cardinality is present, whether or not the
// severity is downgraded.
constexpr float kMeasuredConfidence = 0.88f;

constexpr FindingText kMediumRisk{
    .id = "HOTKEY_MEDIUM_RISK",
    .severity = RiskSeverity::Medium,
    .type = FindingType::PerformanceRisk,
    .title = "Moderate hot-key risk on '{}'",
    .description =
        "Aggregating by '{}' may create time-based skew, especially with time zones or peak "
        "hours.",
    .recommendation =
        "Monitor key distribution at runtime. Consider combining with a dimension to spread "
        "load (e.g., customer_id + hour).",
    .impact = Impact{1.5, 200.0, std::nullopt},
    .confidence = 0.65f};

constexpr FindingText kLowRisk{.id = "HOTKEY_LOW_RISK",
                               .severity = RiskSeverity::Info,
                               .type = FindingType::PerformanceRisk,
                               .title = "Low hot-key risk on '{}'",
                               .description = "Key domain appears well-distributed",
                               .recommendation = std::nullopt,
                               .impact = std::nullopt,
                               .confidence = 0.6f};

// Patterns are used as they stand: one holding an upper-case letter never
// matches the lower-cased key.
bool any_occurs_in(const std::vector<std::string>& patterns, std::string_view text) {
  // An empty pattern list never matches. An empty pattern string matches every key, since finding
  // an empty string in any text succeeds at position 0.
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return text.find(p) != std::string_view::npos; });
}

// No profile and a profile without a key cardinality both give nullopt, so callers treat them the
// same.
std::optional<std::size_t> measured_cardinality(const std::optional<DataProfile>& profile) {
  return profile ? profile->key_cardinality : std::nullopt;
}

template <class Optional>  // of a std::string or of a graph's text, viewed without a copy
std::string_view key_text(const Optional& key_expr) {
  // A missing key is classified and reported as the text "unknown". Otherwise the view refers into
  // key_expr, which must outlive it.
  return key_expr ? std::string_view(*key_expr) : std::string_view("unknown");
}

// Which row a key falls in, decided before any text is formatted, so that
// the many keys of no risk cost no finding.
enum class KeyRisk { MeasuredLow, High, Medium, Low };

// Example: with low_cardinality_threshold 10, a measured 3 gives MeasuredLow whatever the key
// says, while a measured 10 or more falls through to the keyword tests.
KeyRisk classify(const HotKeyRules& rules, std::string_view key, std::optional<std::size_t> c) {
  // A measured 0 is no measurement of a low cardinality.
  if (c && *c > 0 && *c < rules.low_cardinality_threshold) return KeyRisk::MeasuredLow;
  // Lowered once, so both keyword lists are searched in the same copy. A key matching both lists
  // is High, because that test comes first.
  const std::string lowered = to_lower(key);
  if (any_occurs_in(rules.high_risk_patterns, lowered)) return KeyRisk::High;
  if (any_occurs_in(rules.medium_risk_patterns, lowered)) return KeyRisk::Medium;
  return KeyRisk::Low;
}

// The row with the key as its only placeholder in title and description.
Finding keyed_finding(const FindingText& text, std::string_view key) {
  return fill_texts(make_finding(text), text, key);
}

Finding build_finding(const HotKeyRules& rules, KeyRisk risk, std::string_view key,
                      std::optional<std::size_t> c) {
  switch (risk) {
    // The title and description take the cardinality, then the key. *c is present because
    // MeasuredLow is only chosen for a measured value.
    case KeyRisk::MeasuredLow: return fill_texts(make_finding(kLowCardinality), kLowCardinality, *c, key);
    case KeyRisk::High: {
      Finding f = keyed_finding(kHighRisk, key);
      if (c) {
        f.confidence = kMeasuredConfidence;
        // Example: with a downgrade threshold of 100000, a measured 250000 on a high-risk key
        // gives Medium and the downgraded text. A measured value between the two thresholds keeps
        // High but still takes confidence 0.88.
        if (*c >= rules.high_cardinality_downgrade_threshold) {
          f.severity = kDowngradedSeverity;
          f.description = format_text(kDowngradedDescription, key, *c);
        }
      }
      return f;
    }
    case KeyRisk::Medium: return keyed_finding(kMediumRisk, key);
    // Low, like any value outside the enum, leaves the switch and ends in the Info row below.
    case KeyRisk::Low: break;
  }
  return keyed_finding(kLowRisk, key);
}

}  // namespace

Finding HotKeyAnalyzer::assess_key_risk(const std::optional<std::string>& key_expr,
                                        const std::optional<DataProfile>& profile) const {
  const std::string_view key = key_text(key_expr);
  const std::optional<std::size_t> c = measured_cardinality(profile);
  // rules_ goes to both steps, so the thresholds that chose the row also decide the downgrade.
  return build_finding(rules_, classify(rules_, key, c), key, c);
}

Result<AnalysisResult> HotKeyAnalyzer::analyze(const AnalysisContext& context) const {
  AnalysisResult result = start_result(*this);
  // Read once, so every grouping step is judged against the same measured cardinality.
  const std::optional<std::size_t> c = measured_cardinality(context.data_profile);
  std::size_t group_by_key = 0;
  std::size_t co_group_by_key = 0;
  const GraphFacts& facts = graph_facts(context);
  // The same i indexes facts.kind and context.pipeline.nodes, so node below is the one whose kind
  // was just read.
  for (std::size_t i = 0; i < facts.node_count(); ++i) {
    const NodeKind kind = facts.kind(i);
    // The cheap kind test comes first, so other nodes never touch their variant.
    if (!kind.is<transform::GroupByKey>() && !kind.is<transform::CoGroupByKey>()) continue;
    const TransformNode& node = context.pipeline.nodes[i];
    const OptionalText* key = nullptr;
    if (const auto* gbk = std::get_if<transform::GroupByKey>(&node.node_type)) {
      ++group_by_key;
      key = &gbk->key_expr;
    } else if (const auto* cogbk = std::get_if<transform::CoGroupByKey>(&node.node_type)) {
      ++co_group_by_key;
      key = &cogbk->key_expr;
    } else {
      // A node whose variant holds neither grouping type is skipped and counted in neither metric.
      continue;
    }
    // Only the Info row is dropped; it is never built.
    const std::string_view text = key_text(*key);
    const KeyRisk risk = classify(rules_, text, c);
    if (risk != KeyRisk::Low) result.findings.push_back(build_finding(rules_, risk, text, c));
  }

  // These counts include grouping steps with Low keys, so they can exceed the number of findings.
  result.metrics.set("groupbykey_count", static_cast<double>(group_by_key));
  result.metrics.set("cogroupbykey_count", static_cast<double>(co_group_by_key));
  // Set only when a cardinality was measured: a profile without one leaves the metric absent
  // rather than zero.
  if (c) result.metrics.set("data_profile_key_cardinality", static_cast<double>(*c));

  result.summary = result.findings.empty()
                       ? std::string("No obvious hot key risks detected")
                       : fill_in("Found {} potential hot key risk(s)", result.findings.size());
  // Rises from 0.75 to 0.85 whenever the profile gave a cardinality, regardless of the findings.
  result.confidence = c ? 0.85f : 0.75f;
  return result;
}

}  // namespace dadeduzevov
