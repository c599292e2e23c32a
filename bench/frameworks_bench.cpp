// Flink and Spark on generated jobs; items/s is lines per second. The parsers
// alone, then whole analyses: parse, every analyzer of the framework's set,
// compact JSON of the results. The time per line should not grow with the
// input.
#include <benchmark/benchmark.h>

#include "bench/cpu_split.h"
#include "bench/generate.h"
#include "core/analyzer/json.h"
#include "core/frameworks/flink.h"
#include "core/frameworks/spark.h"
#include "core/lib.h"

namespace dadeduzevov {
namespace {

// One body serves both frameworks: the parser type and the generator are template arguments, and
// each instantiation gets its own name through ->Name. The source is generated and the parser
// built before the loop, so only parse calls are timed, and parse must be callable on a const
// parser.
template <class Parser, std::string (*Generate)(std::size_t)>
void BM_Parse(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::string code = Generate(lines);
  const Parser parser;
  for (auto _ : state) {
    auto ir = parser.parse(code);
    benchmark::DoNotOptimize(ir);
  }
  // Items are the requested line count, which generate_stages meets exactly once it exceeds the
  // header's own lines; bytes use the real source size.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
}

BENCHMARK(BM_Parse<FlinkFrameworkParser, bench::generate_flink>)
    ->Name("BM_FlinkParse")
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse<SparkFrameworkParser, bench::generate_spark>)
    ->Name("BM_SparkParse")
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// These wrappers give the two entry functions the one signature BM_Analysis takes; the Spark one
// builds a default RulesConfig on every call, so that construction falls inside the timed loop.
Result<std::vector<AnalysisResult>> analyze_flink(std::string_view code) {
  return analyze_flink_pipeline(code, std::nullopt);
}
Result<std::vector<AnalysisResult>> analyze_spark(std::string_view code) {
  return analyze_spark_pipeline_with_rules(code, std::nullopt, RulesConfig{});
}

template <Result<std::vector<AnalysisResult>> (*Analyze)(std::string_view),
          std::string (*Generate)(std::size_t)>
void BM_Analysis(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::string code = Generate(lines);
  // Made after the source is generated, so its CPU counters leave generation out.
  const bench::CpuSplit split;
  for (auto _ : state) {
    auto results = Analyze(code);
    // A failed analysis ends the run with its message rather than reaching value() on an error.
    if (!results.ok()) {
      state.SkipWithError(results.message().c_str());
      break;
    }
    auto json = write_results_compact(results.value());
    benchmark::DoNotOptimize(json);
  }
  split.report(state, lines);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
}

BENCHMARK(BM_Analysis<analyze_flink, bench::generate_flink>)
    ->Name("BM_FlinkAnalysis")
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Analysis<analyze_spark, bench::generate_spark>)
    ->Name("BM_SparkAnalysis")
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dadeduzevov
