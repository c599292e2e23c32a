// The analysis entry points of the core: parse a pipeline text, build the
// context, build the framework's analyzer set and run it. A parse error is
// returned unchanged; nothing else fails, since an analyzer that reports an
// error is skipped with a warning on the logging facade.
//
//   auto results = analyze_pipeline_with_rules(code, std::nullopt, RulesConfig{});
//   if (!results.ok()) return results.error();   // e.g. "No Apache Beam imports detected in code"
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/analyzer/analyzer.h"
#include "core/analyzer/context.h"
#include "core/analyzer/result.h"
#include "core/rules/rules.h"
#include "core/support/result.h"

namespace dadeduzevov {

// Runs each analyzer in order and releases it before the next one runs. The
// results of those that succeeded, in run order; an analyzer that fails is
// logged at warning level (target "dadeduzevov_core") and skipped.
std::vector<AnalysisResult> run_analyzers(const AnalysisContext& context, AnalyzerSet analyzers);

// The same over a set the caller keeps: analyzers are immutable, so one set
// built once may serve every call, from any thread, with the results of a
// fresh set each time.
std::vector<AnalysisResult> run_kept_analyzers(const AnalysisContext& context, const AnalyzerSet& analyzers);

// Beam: a fresh BeamPipelineParser, then the Beam set built from `rules`.
Result<std::vector<AnalysisResult>> analyze_pipeline_with_rules(std::string_view code,
                                                                std::optional<DataProfile> data_profile,
                                                                const RulesConfig& rules);

// Flink: FlinkFrameworkParser, then the fixed Flink set; no rules.
Result<std::vector<AnalysisResult>> analyze_flink_pipeline(std::string_view code,
                                                           std::optional<DataProfile> data_profile);

// Spark: SparkFrameworkParser, then the Spark set built from `rules`.
Result<std::vector<AnalysisResult>> analyze_spark_pipeline_with_rules(std::string_view code,
                                                                      std::optional<DataProfile> data_profile,
                                                                      const RulesConfig& rules);

// Which parser reads the text.
enum class Framework : std::uint8_t { Beam, Flink, Spark };

// The framework's parser, then `analyzers`, a set the caller keeps (see
// run_kept_analyzers): a caller that runs one set over many texts builds it
// once instead of per call. The entry functions above are this with a set
// built for the call from their rules.
Result<std::vector<AnalysisResult>> analyze_with_kept_set(Framework framework, std::string_view code,
                                                          std::optional<DataProfile> data_profile,
                                                          const AnalyzerSet& analyzers);

}  // namespace dadeduzevov
