// The whole-set analysis functions. All twelve walk one road: convert the
// arguments in parameter order, read the profile, then the rules (so a bad
// rules text is reported even when the code would not parse), run the core
// entry function, and shape the results as JSON, objects or a report.
#include "python/functions/analysis.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/analyzer/json.h"
#include "core/analyzer/profile_reader.h"
#include "core/analyzers/registry.h"
#include "core/lib.h"
#include "core/reporting/json_reporter.h"
#include "core/reporting/text_reporter.h"
#include "core/support/memory.h"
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

// The road's analyzer set with the default rules, built once: analyzers are
// immutable and keep their own copy of the rules, so every call without a
// rules text runs the same set instead of building ten analyzers and their
// rules copies again.
const AnalyzerSet& default_set(Road road) {
  static const AnalyzerSet beam = create_analyzers(RulesConfig());
  static const AnalyzerSet flink = create_flink_analyzers();
  static const AnalyzerSet spark = create_spark_analyzers(RulesConfig());
  switch (road) {
    case Road::Beam: return beam;
    case Road::Flink: return flink;
    case Road::Spark: return spark;
  }
  return beam;
}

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
    if (road == Road::Flink || !*rules_text) {
      return analyze_with_kept_set(road, *code, std::move(*profile), default_set(road));
    }
    Converted<RulesConfig> rules = parse_rules(*rules_text);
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

Ref decode(std::string_view text) {
  return Ref::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
}

// A large text with even one character beyond ASCII (a finding's "✗")
// becomes a str of two or four bytes per character. Decoded whole, Python
// builds it one byte wide first and then widens it, holding both besides the
// UTF-8 text. Decoded in pieces that are then joined, it holds the pieces and
// the result, and the UTF-8 text is gone before the join.
constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

Ref decode_in_pieces(std::string text) {
  Ref pieces = Ref::steal(PyList_New(0));
  if (!pieces) return {};
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = std::min(begin + kPieceBytes, text.size());
    // A piece ends before a continuation byte, never inside a character.
    while (end < text.size() && end > begin && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    if (end == begin) end = std::min(begin + kPieceBytes, text.size());
    Ref piece = decode(std::string_view(text).substr(begin, end - begin));
    if (!piece || PyList_Append(pieces.get(), piece.get()) != 0) return {};
    begin = end;
  }
  std::string().swap(text);
  Ref empty = decode({});
  if (!empty) return {};
  return Ref::steal(PyUnicode_Join(empty.get(), pieces.get()));
}

// Block by block, so that the loop over a block has no early exit and the
// compiler can widen it.
bool is_ascii(std::string_view text) {
  constexpr std::size_t kBlock = 4096;
  for (std::size_t begin = 0; begin < text.size(); begin += kBlock) {
    unsigned char any = 0;
    for (const char c : text.substr(begin, kBlock)) any |= static_cast<unsigned char>(c);
    if (any >= 0x80) return false;
  }
  return true;
}

// The Python copy of a text built from `results`, which are released first.
// The results are many small blocks, which the C allocator keeps for reuse
// once freed; a large text's copy is one block that cannot reuse them. For
// such a text, handing the free pages back keeps the peak at the larger of
// results plus text and text plus copy rather than all three. A small text's
// copy fits in the freed blocks, and the call makes no system call for it.
Ref str_from(std::string text, std::vector<AnalysisResult>& results) {
  std::vector<AnalysisResult>().swap(results);
  if (worth_returning_free_pages(text.size())) return_free_pages();
  if (text.size() <= kPieceBytes || is_ascii(text)) return decode(text);
  return decode_in_pieces(std::move(text));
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
    case Output::Structured: return convert_analysis_results(std::move(*results));
    case Output::JsonReport: return str_from(JsonReporter().format(*results), *results);
    case Output::TextReport: return str_from(TextReporter().format(*results), *results);
  }
  return {};
}

}  // namespace dadeduzevov::py
