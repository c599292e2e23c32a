#include "core/lib.h"

#include <fmt/format.h>

#include <utility>

#include "core/analyzers/registry.h"
#include "core/frameworks/flink.h"
#include "core/frameworks/spark.h"
#include "core/parser/beam.h"
#include "core/support/log.h"

namespace dadeduzevov {

std::vector<AnalysisResult> run_analyzers(const AnalysisContext& context, AnalyzerSet analyzers) {
  std::vector<AnalysisResult> results;
  results.reserve(analyzers.size());
  for (std::unique_ptr<Analyzer>& analyzer : analyzers) {
    Result<AnalysisResult> outcome = analyzer->analyze(context);
    if (outcome.ok()) {
      results.push_back(std::move(outcome).value());
    } else if (log_enabled(LogLevel::Warn)) {
      log(LogLevel::Warn, kCoreLogTarget,
          fmt::format("Analyzer {} failed: {}", analyzer->name(), outcome.message()));
    }
    analyzer.reset();
  }
  return results;
}

namespace {

// Shared tail of the entry functions, once the text has parsed.
std::vector<AnalysisResult> run_on(PipelineIR pipeline, std::optional<DataProfile> data_profile,
                                   AnalyzerSet analyzers) {
  const AnalysisContext context{std::move(pipeline), std::move(data_profile)};
  return run_analyzers(context, std::move(analyzers));
}

}  // namespace

Result<std::vector<AnalysisResult>> analyze_pipeline_with_rules(std::string_view code,
                                                                std::optional<DataProfile> data_profile,
                                                                const RulesConfig& rules) {
  const BeamPipelineParser parser;
  Result<PipelineIR> parsed = parser.parse(code);
  if (!parsed.ok()) return std::move(parsed).error();
  return run_on(std::move(parsed).value(), std::move(data_profile), create_analyzers(rules));
}

Result<std::vector<AnalysisResult>> analyze_flink_pipeline(std::string_view code,
                                                           std::optional<DataProfile> data_profile) {
  Result<PipelineIR> parsed = FlinkFrameworkParser().parse(code);
  if (!parsed.ok()) return std::move(parsed).error();
  return run_on(std::move(parsed).value(), std::move(data_profile), create_flink_analyzers());
}

Result<std::vector<AnalysisResult>> analyze_spark_pipeline_with_rules(std::string_view code,
                                                                      std::optional<DataProfile> data_profile,
                                                                      const RulesConfig& rules) {
  Result<PipelineIR> parsed = SparkFrameworkParser().parse(code);
  if (!parsed.ok()) return std::move(parsed).error();
  return run_on(std::move(parsed).value(), std::move(data_profile), create_spark_analyzers(rules));
}

}  // namespace dadeduzevov
