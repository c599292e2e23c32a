// The whole-set analysis functions. All twelve walk one road: convert the
// arguments in parameter order, read the profile, then the rules (so a bad
// rules text is reported even when the code would not parse), run the core
// entry function, and shape the results as JSON, objects or a report.
#include "python/functions/analysis.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <string>
#include <utility>
#include <vector>

#include "core/analyzer/json.h"
#include "core/analyzer/profile_reader.h"
#include "core/lib.h"
#include "core/reporting/json_reporter.h"
#include "core/reporting/text_reporter.h"
#include "python/convert.h"
#include "python/errors.h"

namespace dadeduzevov::py {

Converted<std::optional<DataProfile>> parse_data_profile(std::optional<std::string_view> text) {
  if (!text) return std::optional<DataProfile>();
  Result<DataProfile> profile = read_data_profile(*text);
  if (!profile.ok()) {
    raise_message(PyExc_ValueError, "Invalid data profile JSON: " + profile.message());
    return std::nullopt;
  }
  return std::optional<DataProfile>(std::move(profile).value());
}

Converted<RulesConfig> parse_rules(std::optional<std::string_view> text) {
  if (!text) return RulesConfig();
  Result<RulesConfig> rules = RulesConfig::load_from_str(*text);
  if (!rules.ok()) {
    raise_message(PyExc_ValueError, "Invalid rules YAML: " + rules.message());
    return std::nullopt;
  }
  return std::move(rules).value();
}

namespace {

// Parameter positions, as every row of this family declares them.
constexpr std::size_t kCode = 0;
constexpr std::size_t kDataProfile = 1;
constexpr std::size_t kRulesYaml = 2;

Converted<std::vector<AnalysisResult>> run_road(const Arguments& args, Road road) {
  const auto code = args.text(kCode);
  if (!code) return std::nullopt;
  const auto profile_text = args.optional_text(kDataProfile);
  if (!profile_text) return std::nullopt;
  Converted<std::optional<std::string_view>> rules_text = std::optional<std::string_view>();
  if (road != Road::Flink) {
    rules_text = args.optional_text(kRulesYaml);
    if (!rules_text) return std::nullopt;
  }

  auto profile = parse_data_profile(*profile_text);
  if (!profile) return std::nullopt;
  auto results = [&]() -> Converted<Result<std::vector<AnalysisResult>>> {
    if (road == Road::Flink) return analyze_flink_pipeline(*code, std::move(*profile));
    const auto rules = parse_rules(*rules_text);
    if (!rules) return std::nullopt;
    if (road == Road::Beam) return analyze_pipeline_with_rules(*code, std::move(*profile), *rules);
    return analyze_spark_pipeline_with_rules(*code, std::move(*profile), *rules);
  }();
  if (!results) return std::nullopt;
  if (!results->ok()) {
    raise_message(PyExc_RuntimeError, results->message());
    return std::nullopt;
  }
  return std::move(*results).value();
}

// The results are many small blocks, which the C allocator keeps for reuse
// once freed; the output text and its Python copy are single large blocks
// that cannot reuse them. Handing the free pages back keeps the peak at the
// larger of results plus text and text plus copy rather than all three.
void return_free_pages() noexcept {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// The Python copy of a text built from `results`, which are released first.
Ref str_from(std::string text, std::vector<AnalysisResult>& results) {
  std::vector<AnalysisResult>().swap(results);
  return_free_pages();
  return Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

}  // namespace

Ref run_analysis(const Arguments& args, Road road, Output output) {
  auto results = run_road(args, road);
  if (!results) return {};
  switch (output) {
    case Output::Json: {
      Result<std::string> json = write_results_compact(*results);
      if (!json.ok()) {
        raise_message(PyExc_RuntimeError, json.message());
        return {};
      }
      return str_from(std::move(json).value(), *results);
    }
    case Output::Structured:
      return convert_analysis_results(std::move(*results));
    case Output::JsonReport:
      return str_from(JsonReporter().format(*results), *results);
    case Output::TextReport:
      return str_from(TextReporter().format(*results), *results);
  }
  return {};
}

}  // namespace dadeduzevov::py
