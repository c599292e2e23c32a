// Shared pieces of the fuzz targets: carving one input into a pipeline text,
// a data-profile JSON text and a rules YAML text; running one of the three
// entry roads; and the properties every target checks. A property that does
// not hold aborts, so libFuzzer records the input as a crash.
//
// Input layout (seeds are plain text files in this form):
//
//   <pipeline code>
//   %%profile
//   <data profile JSON>        optional section: absent means no profile
//   %%rules
//   <rules YAML>               optional section: absent means the defaults
//
// A profile or rules text that does not load is replaced by "no profile" or
// the defaults, so the pipeline text is still analysed.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analyzer/json.h"
#include "core/analyzer/profile_reader.h"
#include "core/analyzer/result.h"
#include "core/analyzers/registry.h"
#include "core/lib.h"
#include "core/rules/rules.h"

namespace dadeduzevov::fuzz {

[[noreturn]] inline void property_failed(const char* what, std::string_view detail) {
  std::fprintf(stderr, "property failed: %s\n%.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

#define FUZZ_CHECK(cond, detail) \
  ((cond) ? static_cast<void>(0) : ::dadeduzevov::fuzz::property_failed(#cond, (detail)))

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

enum class Framework { Beam, Flink, Spark };

struct Carved {
  std::string_view code;
  std::optional<std::string_view> profile;
  std::optional<std::string_view> rules;
};

// Splits at the first "\n%%profile\n" and the first "\n%%rules\n" after it
// (or after the code, when there is no profile section).
inline Carved carve(std::string_view input) {
  constexpr std::string_view kProfile = "\n%%profile\n";
  constexpr std::string_view kRules = "\n%%rules\n";
  Carved out;
  std::string_view rest = input;
  const std::size_t rules_at = rest.find(kRules);
  if (rules_at != std::string_view::npos) {
    out.rules = rest.substr(rules_at + kRules.size());
    rest = rest.substr(0, rules_at);
  }
  const std::size_t profile_at = rest.find(kProfile);
  if (profile_at != std::string_view::npos) {
    out.profile = rest.substr(profile_at + kProfile.size());
    rest = rest.substr(0, profile_at);
  }
  out.code = rest;
  return out;
}

inline std::optional<DataProfile> load_profile(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  Result<DataProfile> profile = read_data_profile(*text);
  if (!profile.ok()) return std::nullopt;
  return std::move(profile).value();
}

inline RulesConfig load_rules(std::optional<std::string_view> text) {
  if (!text) return RulesConfig{};
  Result<RulesConfig> rules = RulesConfig::load_from_str(*text);
  if (!rules.ok()) return RulesConfig{};
  return std::move(rules).value();
}

// The road's results, or nothing when the parser refused the text. The
// analyzer set is asked of the registry, so every analyzer registered there
// is fuzzed as soon as it is added.
struct Analysis {
  std::vector<AnalysisResult> results;
  AnalyzerSet expected;  // the set the road runs, for its names and count
};

inline std::optional<Analysis> analyze(Framework framework, const Carved& input) {
  const std::optional<DataProfile> profile = load_profile(input.profile);
  const RulesConfig rules = load_rules(input.rules);
  Result<std::vector<AnalysisResult>> results = std::vector<AnalysisResult>{};
  AnalyzerSet expected;
  switch (framework) {
    case Framework::Beam:
      results = analyze_pipeline_with_rules(input.code, profile, rules);
      expected = create_analyzers(rules);
      break;
    case Framework::Flink:
      results = analyze_flink_pipeline(input.code, profile);
      expected = create_flink_analyzers();
      break;
    case Framework::Spark:
      results = analyze_spark_pipeline_with_rules(input.code, profile, rules);
      expected = create_spark_analyzers(rules);
      break;
  }
  if (!results.ok()) {
    FUZZ_CHECK(!results.message().empty(), "a parse error without a message");
    return std::nullopt;
  }
  return Analysis{std::move(results).value(), std::move(expected)};
}

// Whether `text` is well-formed UTF-8 (no overlongs, surrogates or values
// beyond U+10FFFF), the only texts the JSON writers accept.
inline bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    const unsigned char c = byte(i);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else
      return false;
    if (i + n >= text.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// No space, tab or line break outside strings (strings escape their own).
inline bool compact(std::string_view json) {
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      return false;
    }
  }
  return true;
}

inline std::size_t finding_count(std::span<const AnalysisResult> results) {
  std::size_t n = 0;
  for (const AnalysisResult& r : results) n += r.findings.size();
  return n;
}

inline bool unit_interval(float value) { return value >= 0.0f && value <= 1.0f; }

// Properties of the results themselves: one result per analyzer of the set,
// in registry order (no analyzer ever fails, whatever the text: its bounds
// limit its work, never its result); each confidence within 0 to 1.
inline void check_results(const Analysis& analysis) {
  const std::vector<AnalysisResult>& results = analysis.results;
  FUZZ_CHECK(results.size() == analysis.expected.size(), "one result per analyzer of the set");
  for (std::size_t i = 0; i < results.size(); ++i) {
    const AnalysisResult& r = results[i];
    FUZZ_CHECK(r.analyzer_name == analysis.expected[i]->name(), r.analyzer_name);
    FUZZ_CHECK(r.version == analysis.expected[i]->version(), r.analyzer_name);
    FUZZ_CHECK(unit_interval(r.confidence), r.analyzer_name);
    for (const Finding& f : r.findings) FUZZ_CHECK(unit_interval(f.confidence), f.id);
  }
}

// Parses JSON text that the writers produced: it must be valid UTF-8 JSON.
inline rapidjson::Document parse_json(const std::string& json) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(json.data(), json.size());
  FUZZ_CHECK(!doc.HasParseError(), rapidjson::GetParseError_En(doc.GetParseError()));
  return doc;
}

// The compact JSON of the results, checked: it parses back to an array with
// one object per result, carrying the same name and number of findings, and
// has no white space outside strings. Writing fails only on a text that is
// not UTF-8, which can come only from an input that is not UTF-8 itself.
// Returns the parsed array, or nothing when writing failed.
inline std::optional<rapidjson::Document> check_compact_json(std::span<const AnalysisResult> results,
                                                             std::string_view input) {
  Result<std::string> json = write_results_compact(results);
  if (!json.ok()) {
    FUZZ_CHECK(!valid_utf8(input), json.message());
    return std::nullopt;
  }
  FUZZ_CHECK(compact(json.value()), json.value());
  rapidjson::Document doc = parse_json(json.value());
  FUZZ_CHECK(doc.IsArray(), json.value());
  FUZZ_CHECK(doc.Size() == results.size(), json.value());
  for (rapidjson::SizeType i = 0; i < doc.Size(); ++i) {
    const rapidjson::Value& r = doc[i];
    FUZZ_CHECK(r.IsObject() && r.MemberCount() == 6, json.value());
    FUZZ_CHECK(r.HasMember("analyzer_name") && r["analyzer_name"].IsString(), json.value());
    FUZZ_CHECK(std::string_view(r["analyzer_name"].GetString(), r["analyzer_name"].GetStringLength()) ==
                   results[i].analyzer_name,
               json.value());
    FUZZ_CHECK(r.HasMember("findings") && r["findings"].IsArray(), json.value());
    FUZZ_CHECK(r["findings"].Size() == results[i].findings.size(), json.value());
    FUZZ_CHECK(r.HasMember("metrics") && r["metrics"].IsObject(), json.value());
    FUZZ_CHECK(r["metrics"].MemberCount() == results[i].metrics.size(), json.value());
  }
  return doc;
}

// One whole road from text to compact JSON, as the analysis functions run it.
inline void fuzz_road(Framework framework, const std::uint8_t* data, std::size_t size) {
  const std::string_view input = as_text(data, size);
  const std::optional<Analysis> analysis = analyze(framework, carve(input));
  if (!analysis) return;
  check_results(*analysis);
  check_compact_json(analysis->results, input);
}

// A reader's error ends with " at line L column C"; returns L and C.
struct Position {
  std::size_t line = 0;
  std::size_t column = 0;
};

// Reads " at line L column C" at `from` in `message`; the position and where
// it ends, or nothing when the text there is not of that form.
inline std::optional<std::pair<Position, std::size_t>> read_position(std::string_view message,
                                                                     std::size_t from) {
  constexpr std::string_view kLine = " at line ";
  constexpr std::string_view kColumn = " column ";
  const auto digits = [&](std::size_t& at, std::size_t& value) {
    const std::size_t start = at;
    value = 0;
    while (at < message.size() && message[at] >= '0' && message[at] <= '9' && at - start < 12) {
      value = value * 10 + static_cast<std::size_t>(message[at] - '0');
      ++at;
    }
    return at > start;
  };
  if (message.substr(from, kLine.size()) != kLine) return std::nullopt;
  std::size_t at = from + kLine.size();
  Position p;
  if (!digits(at, p.line)) return std::nullopt;
  if (message.substr(at, kColumn.size()) != kColumn) return std::nullopt;
  at += kColumn.size();
  if (!digits(at, p.column)) return std::nullopt;
  return std::pair{p, at};
}

}  // namespace dadeduzevov::fuzz
