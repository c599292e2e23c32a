// The chosen-analyzer functions. Both analysing functions walk one road:
// convert the arguments in parameter order, read the profile, then the rules,
// parse the code, select the analyzers by name, refuse an empty selection,
// then run. analyze_and_format looks at its format only after the run, so a
// parse error, an empty selection or a failed analyzer is reported first.
#include "python/functions/chosen.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/analyzers/registry.h"
#include "core/parser/beam.h"
#include "core/reporting/json_reporter.h"
#include "core/reporting/text_reporter.h"
#include "core/support/debug_text.h"
#include "python/classes/pipeline_classes.h"
#include "python/classes/record_type.h"
#include "python/convert.h"
#include "python/errors.h"
#include "python/functions/analysis.h"

namespace dadeduzevov::py {
namespace {

// Parameter positions shared by both analysing functions.
constexpr std::size_t kCode = 0;
constexpr std::size_t kAnalyzerNames = 1;

// The texts of an empty selection. The list of available names is fixed
// text, as callers have always seen it.
constexpr std::string_view kNoMatch = "No analyzers matched: {}";
constexpr std::string_view kNoMatchWithList =
    "No analyzers matched: {}. Available: GraphAnalyzer, HotKeyAnalyzer, ShuffleAnalyzer, "
    "WindowingAnalyzer, StateAnalyzer, CostAnalyzer, ReliabilityAnalyzer, BestPracticesAnalyzer, "
    "DeploymentAnalyzer, SynthesisEngine";

// ["a", "b\"c"]: each name quoted and escaped as in a debug text.
std::string render_names(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += ", ";
    append_debug_quoted(out, names[i]);
  }
  out += ']';
  return out;
}

// What both analysing functions read before anything is parsed.
struct Request {
  std::string_view code;
  std::vector<std::string> names;
  std::optional<std::string_view> profile;
  std::optional<std::string_view> rules;
};

bool read_code_and_names(const Arguments& args, Request& request) {
  const auto code = args.text(kCode);
  if (!code) return false;
  request.code = *code;
  auto names = extract_texts(args.get(kAnalyzerNames));
  if (!names) {
    args.note_failure(kAnalyzerNames);
    return false;
  }
  request.names = std::move(*names);
  return true;
}

// Reads the optional profile and rules texts at `at` and `at + 1` into `request`.
bool read_profile_and_rules(const Arguments& args, std::size_t at, Request& request) {
  const auto profile = args.optional_text(at);
  if (!profile) return false;
  const auto rules = args.optional_text(at + 1);
  if (!rules) return false;
  request.profile = *profile;
  request.rules = *rules;
  return true;
}

struct Selection {
  AnalysisContext context;
  AnalyzerSet analyzers;
};

// Profile, rules, parse, context and selection, in this order; an empty
// selection raises ValueError with `no_match` filled with the names.
Converted<Selection> select(const Request& request, std::string_view no_match) {
  auto profile = parse_data_profile(request.profile);
  if (!profile) return std::nullopt;
  const auto rules = parse_rules(request.rules);
  if (!rules) return std::nullopt;
  Result<PipelineIR> ir = BeamPipelineParser().parse(request.code);
  if (!ir.ok()) {
    raise_message(PyExc_RuntimeError, ir.message());
    return std::nullopt;
  }
  Selection selection{
      .context = AnalysisContext{std::move(ir).value(), std::move(*profile)},
      .analyzers = create_analyzers_by_names(request.names, *rules),
  };
  if (selection.analyzers.empty()) {
    raise_message(PyExc_ValueError, fmt::format(fmt::runtime(no_match), render_names(request.names)));
    return std::nullopt;
  }
  return selection;
}

}  // namespace

bool run_chosen(const AnalysisContext& context, AnalyzerSet analyzers, FailureText failure,
                const std::function<bool(AnalysisResult&&)>& take) {
  for (std::unique_ptr<Analyzer>& analyzer : analyzers) {
    Result<AnalysisResult> result = analyzer->analyze(context);
    if (!result.ok()) {
      raise_message(PyExc_RuntimeError,
                    failure == FailureText::Named
                        ? fmt::format("Analyzer {} failed: {}", analyzer->name(), result.message())
                        : fmt::format("Analyzer failed: {}", result.message()));
      return false;
    }
    analyzer.reset();
    if (!take(std::move(result).value())) return false;
  }
  return true;
}

Ref get_available_analyzers(const Arguments&) {
  const AnalyzerSet analyzers = create_analyzers(RulesConfig());
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(analyzers.size())));
  if (!list) return {};
  for (std::size_t i = 0; i < analyzers.size(); ++i) {
    const Analyzer& analyzer = *analyzers[i];
    Ref info = make_record(analyzer_info_type(), AnalyzerInfoValue{
                                                     .name = std::string(analyzer.name()),
                                                     .version = std::string(analyzer.version()),
                                                     .priority = analyzer.priority(),
                                                 });
    if (!info) return {};
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), info.release());
  }
  return list;
}

Ref analyze_with_analyzers(const Arguments& args) {
  Request request;
  if (!read_code_and_names(args, request) || !read_profile_and_rules(args, 2, request)) return {};

  auto selection = select(request, kNoMatchWithList);
  if (!selection) return {};
  Ref list = Ref::steal(PyList_New(0));
  if (!list) return {};
  // Each result becomes its Python object as soon as its analyzer is done.
  const bool ran = run_chosen(selection->context, std::move(selection->analyzers), FailureText::Named,
                              [&](AnalysisResult&& result) {
                                Ref item = convert_analysis_result(std::move(result));
                                return item && PyList_Append(list.get(), item.get()) == 0;
                              });
  if (!ran) return {};
  return list;
}

Ref analyze_and_format(const Arguments& args) {
  constexpr std::size_t kReportFormat = 2;
  Request request;
  if (!read_code_and_names(args, request)) return {};
  std::string_view format = "json";  // when not given; None is refused like any non-str
  if (args.get(kReportFormat) != nullptr) {
    const auto given = args.text(kReportFormat);
    if (!given) return {};
    format = *given;
  }
  if (!read_profile_and_rules(args, 3, request)) return {};

  auto selection = select(request, kNoMatch);
  if (!selection) return {};
  std::vector<AnalysisResult> results;
  const bool ran = run_chosen(selection->context, std::move(selection->analyzers), FailureText::Bare,
                              [&](AnalysisResult&& result) {
                                results.push_back(std::move(result));
                                return true;
                              });
  if (!ran) return {};
  std::string report;
  if (format == "json") {
    report = JsonReporter().format(results);
  } else if (format == "text") {
    report = TextReporter().format(results);
  } else {
    raise_message(PyExc_ValueError, fmt::format("Unknown format '{}'. Use 'json' or 'text'", format));
    return {};
  }
  return to_python(report);
}

}  // namespace dadeduzevov::py
