/*
 * Parses a pipeline text with the parser chosen by Framework and wraps the graph and the optional
 * data profile in an AnalysisContext. It then runs an analyzer set over that context through
 * run_one, which keeps each success and logs each failure. run_analyzers consumes the set and
 * frees each analyzer after its run, while run_kept_analyzers leaves the caller's set as it was.
 * The per-framework entry functions build a set for the call and pass it to analyze_with_kept_set.
 */
#include "core/lib.h"

#include <fmt/format.h>

#include <utility>

#include "core/analyzers/registry.h"
#include "core/frameworks/flink.h"
#include "core/frameworks/spark.h"
#include "core/parser/beam.h"
#include "core/support/log.h"

namespace dadeduzevov {

namespace {

// One analyzer's run: its result joins `results`, or its error is logged.
void run_one(const AnalysisContext& context, const Analyzer& analyzer, std::vector<AnalysisResult>& results) {
  // A failing analyzer contributes no result, so the list can be shorter than the set.
  Result<AnalysisResult> outcome = analyzer.analyze(context);
  if (outcome.ok()) {
    results.push_back(std::move(outcome).value());
  } else if (log_enabled(LogLevel::Warn)) {
    log(LogLevel::Warn, kCoreLogTarget,
        fmt::format("Analyzer {} failed: {}", analyzer.name(), outcome.message()));
  }
}

}  // namespace

std::vector<AnalysisResult> run_analyzers(const AnalysisContext& context, AnalyzerSet analyzers) {
  std::vector<AnalysisResult> results;
  results.reserve(analyzers.size());
  for (std::unique_ptr<Analyzer>& analyzer : analyzers) {
    run_one(context, *analyzer, results);
    // Each analyzer is freed as soon as it has run, so its memory is gone before the next runs;
    // the vector keeps the null entries until it dies.
    analyzer.reset();
  }
  return results;
}

std::vector<AnalysisResult> run_kept_analyzers(const AnalysisContext& context, const AnalyzerSet& analyzers) {
  std::vector<AnalysisResult> results;
  results.reserve(analyzers.size());
  for (const std::unique_ptr<Analyzer>& analyzer : analyzers) run_one(context, *analyzer, results);
  return results;
}

namespace {

Result<PipelineIR> parse(Framework framework, std::string_view code) {
  switch (framework) {
    case Framework::Beam: return BeamPipelineParser().parse(code);
    case Framework::Flink: return FlinkFrameworkParser().parse(code);
    case Framework::Spark: return SparkFrameworkParser().parse(code);
  }
  // Reached only for a value outside the three enumerators, which then falls back to Beam.
  return BeamPipelineParser().parse(code);
}

}  // namespace

Result<std::vector<AnalysisResult>> analyze_with_kept_set(Framework framework, std::string_view code,
                                                          std::optional<DataProfile> data_profile,
                                                          const AnalyzerSet& analyzers) {
  Result<PipelineIR> parsed = parse(framework, code);
  // A parse error is returned as it is, and no analyzer runs.
  if (!parsed.ok()) return std::move(parsed).error();
  // The context owns the parsed graph, and every analyzer reads it through the same const
  // reference.
  const AnalysisContext context{std::move(parsed).value(), std::move(data_profile)};
  return run_kept_analyzers(context, analyzers);
}

Result<std::vector<AnalysisResult>> analyze_pipeline_with_rules(std::string_view code,
                                                                std::optional<DataProfile> data_profile,
                                                                const RulesConfig& rules) {
  // The set is built as an argument before parsing starts, so it is built even when the parse
  // fails and is destroyed when the call returns.
  return analyze_with_kept_set(Framework::Beam, code, std::move(data_profile), create_analyzers(rules));
}

Result<std::vector<AnalysisResult>> analyze_flink_pipeline(std::string_view code,
                                                           std::optional<DataProfile> data_profile) {
  return analyze_with_kept_set(Framework::Flink, code, std::move(data_profile), create_flink_analyzers());
}

Result<std::vector<AnalysisResult>> analyze_spark_pipeline_with_rules(std::string_view code,
                                                                      std::optional<DataProfile> data_profile,
                                                                      const RulesConfig& rules) {
  return analyze_with_kept_set(Framework::Spark, code, std::move(data_profile),
                               create_spark_analyzers(rules));
}

}  // namespace dadeduzevov
