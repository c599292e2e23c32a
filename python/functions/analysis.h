// The twelve functions that run a whole analyzer set (Beam, Flink or Spark)
// over pipeline source text and return compact JSON, result objects or a
// report; and the two readers of the optional profile and rules texts, which
// the chosen-analyzer functions share.
#pragma once

#include <optional>
#include <string_view>

#include "core/analyzer/context.h"
#include "core/lib.h"
#include "core/rules/rules.h"
#include "python/args.h"
#include "python/ref.h"

namespace dadeduzevov::py {

// Absent stays absent; a text is read as a profile, and a read error raises
// ValueError "Invalid data profile JSON: {}".
Converted<std::optional<DataProfile>> parse_data_profile(std::optional<std::string_view> text);

// Absent gives the default rules; a read error raises ValueError
// "Invalid rules YAML: {}".
Converted<RulesConfig> parse_rules(std::optional<std::string_view> text);

// Which parser and analyzer set a function runs, and what it returns.
using Road = Framework;
enum class Output { Json, Structured, JsonReport, TextReport };

// Runs one analysis function: arguments (code, data_profile=None) plus
// rules_yaml=None except on the Flink road, in that order. Returns a new
// reference, or an empty Ref with an exception set.
Ref run_analysis(const Arguments& args, Road road, Output output);

// One table row's implementation per road and output.
template <Road R, Output O>
Ref analysis(const Arguments& args) {
  return run_analysis(args, R, O);
}

}  // namespace dadeduzevov::py
