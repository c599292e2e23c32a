// Tunable thresholds, keyword lists and unit prices of four analyzers. Every
// field has a built-in default; a caller's YAML text may set any subset.
// Plain values that own their contents: analyzers take copies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"

namespace dadeduzevov {

struct HotKeyRules {
  std::vector<std::string> high_risk_patterns;
  std::vector<std::string> medium_risk_patterns;
  std::uint64_t low_cardinality_threshold = 1000;
  std::uint64_t high_cardinality_downgrade_threshold = 100000;

  HotKeyRules();
};

struct CostRules {
  double dataflow_shuffle_cost_per_gb = 0.3;
  double worker_machine_cost_per_hour = 0.35;
  double persistent_disk_cost_per_gb_month = 0.04;
};

struct SparkJoinRules {
  std::vector<std::string> high_risk_patterns;
  std::int64_t broadcast_threshold_high_risk_bytes = 1073741824;
  std::uint64_t low_cardinality_threshold = 1000;
  std::uint64_t high_cardinality_downgrade_threshold = 100000;

  SparkJoinRules();
};

struct StateRules {
  double large_measured_state_size_gb = 500.0;
};

struct RulesConfig {
  HotKeyRules hotkey;
  CostRules cost;
  SparkJoinRules spark_join;
  StateRules state;

  // Reads one YAML document onto the defaults: a text without a document
  // (empty, comments only) or holding only "---" gives the defaults; an
  // empty section value gives that section's defaults, an empty pattern list
  // value an empty list; keys that name no field are skipped at every level.
  // Plain scalars are typed by the YAML 1.2 core schema, quoted ones are text;
  // aliases are resolved by reference (see core/support/yaml.h). A wrong kind,
  // a repeated field, an out-of-range integer, malformed YAML or a second
  // document is one error, e.g.
  //   invalid type: integer `5`, expected struct StateRules at line 1 column 8
  static Result<RulesConfig> load_from_str(std::string_view yaml);
};

}  // namespace dadeduzevov
