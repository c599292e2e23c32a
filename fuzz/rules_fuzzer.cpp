// The rules YAML reader. A text either loads, and then the configuration
// written back as YAML loads to the same configuration, or it gives one error
// in the form the reader promises: libyaml's problem or ours, then
// " at line L column C", then for libyaml's problems with a context
// ", while ..." and, where the context stands elsewhere, its own position.
#include <fmt/format.h>

#include <cmath>

#include "fuzz/fuzz_support.h"

namespace dadeduzevov::fuzz {
namespace {

// The code point at `i` of valid UTF-8 `text`, and its length in bytes.
std::pair<std::uint32_t, std::size_t> code_point(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  const std::size_t n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  std::uint32_t cp = n == 0 ? c : c & (0x3F >> n);
  for (std::size_t k = 1; k <= n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return {cp, n + 1};
}

// A double-quoted scalar holding `text` exactly: printable ASCII as it is,
// every other code point as an escape.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto [cp, length] = code_point(text, i);
    if (cp >= 0x20 && cp < 0x7F && cp != '"' && cp != '\\') {
      out += static_cast<char>(cp);
    } else {
      fmt::format_to(std::back_inserter(out), "\\U{:08X}", cp);
    }
    i += length;
  }
  return out + "\"";
}

std::string list(const std::vector<std::string>& patterns) {
  std::string out = "[";
  for (const std::string& p : patterns) {
    FUZZ_CHECK(valid_utf8(p), p);
    out += quoted(p) + ", ";
  }
  return out + "]";
}

std::string number(double v) {
  if (std::isnan(v)) return ".nan";
  if (std::isinf(v)) return v > 0 ? ".inf" : "-.inf";
  return fmt::format("{}", v);
}

std::string as_yaml(const RulesConfig& c) {
  return fmt::format(
      "hotkey:\n  high_risk_patterns: {}\n  medium_risk_patterns: {}\n"
      "  low_cardinality_threshold: {}\n  high_cardinality_downgrade_threshold: {}\n"
      "cost:\n  dataflow_shuffle_cost_per_gb: {}\n  worker_machine_cost_per_hour: {}\n"
      "  persistent_disk_cost_per_gb_month: {}\n"
      "spark_join:\n  high_risk_patterns: {}\n  broadcast_threshold_high_risk_bytes: {}\n"
      "  low_cardinality_threshold: {}\n  high_cardinality_downgrade_threshold: {}\n"
      "state:\n  large_measured_state_size_gb: {}\n",
      list(c.hotkey.high_risk_patterns), list(c.hotkey.medium_risk_patterns),
      c.hotkey.low_cardinality_threshold, c.hotkey.high_cardinality_downgrade_threshold,
      number(c.cost.dataflow_shuffle_cost_per_gb), number(c.cost.worker_machine_cost_per_hour),
      number(c.cost.persistent_disk_cost_per_gb_month), list(c.spark_join.high_risk_patterns),
      c.spark_join.broadcast_threshold_high_risk_bytes, c.spark_join.low_cardinality_threshold,
      c.spark_join.high_cardinality_downgrade_threshold, number(c.state.large_measured_state_size_gb));
}

bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool same(const RulesConfig& a, const RulesConfig& b) {
  return a.hotkey.high_risk_patterns == b.hotkey.high_risk_patterns &&
         a.hotkey.medium_risk_patterns == b.hotkey.medium_risk_patterns &&
         a.hotkey.low_cardinality_threshold == b.hotkey.low_cardinality_threshold &&
         a.hotkey.high_cardinality_downgrade_threshold == b.hotkey.high_cardinality_downgrade_threshold &&
         same_number(a.cost.dataflow_shuffle_cost_per_gb, b.cost.dataflow_shuffle_cost_per_gb) &&
         same_number(a.cost.worker_machine_cost_per_hour, b.cost.worker_machine_cost_per_hour) &&
         same_number(a.cost.persistent_disk_cost_per_gb_month, b.cost.persistent_disk_cost_per_gb_month) &&
         a.spark_join.high_risk_patterns == b.spark_join.high_risk_patterns &&
         a.spark_join.broadcast_threshold_high_risk_bytes ==
             b.spark_join.broadcast_threshold_high_risk_bytes &&
         a.spark_join.low_cardinality_threshold == b.spark_join.low_cardinality_threshold &&
         a.spark_join.high_cardinality_downgrade_threshold ==
             b.spark_join.high_cardinality_downgrade_threshold &&
         same_number(a.state.large_measured_state_size_gb, b.state.large_measured_state_size_gb);
}

void check_round_trip(const RulesConfig& rules) {
  const std::string text = as_yaml(rules);
  Result<RulesConfig> again = RulesConfig::load_from_str(text);
  FUZZ_CHECK(again.ok(), text + "\n" + (again.ok() ? "" : again.message()));
  FUZZ_CHECK(same(rules, again.value()), text);
}

// Whether `message` ends with a position within the text (1-based).
bool ends_with_position(std::string_view message, std::size_t text_size) {
  const std::size_t at = message.rfind(" at line ");
  if (at == std::string_view::npos || at == 0) return false;
  const auto position = read_position(message, at);
  return position && position->second == message.size() && position->first.line >= 1 &&
         position->first.column >= 1 && position->first.line <= text_size + 1 &&
         position->first.column <= text_size + 1;
}

void check_error(std::string_view text, const std::string& message) {
  if (ends_with_position(message, text.size())) return;
  // A context at the problem's own position carries none of its own.
  constexpr std::string_view kContext = ", while ";
  for (std::size_t at = message.find(kContext); at != std::string::npos;
       at = message.find(kContext, at + 1)) {
    if (ends_with_position(std::string_view(message).substr(0, at), text.size())) return;
  }
  property_failed("rules error ends with a position", message);
}

}  // namespace
}  // namespace dadeduzevov::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dadeduzevov;
  const std::string_view text = fuzz::as_text(data, size);
  Result<RulesConfig> rules = RulesConfig::load_from_str(text);
  if (rules.ok()) {
    fuzz::check_round_trip(rules.value());
  } else {
    fuzz::check_error(text, rules.message());
  }
  return 0;
}
