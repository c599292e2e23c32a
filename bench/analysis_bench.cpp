// Whole Beam analyses on generated input: parse, every analyzer of the Beam
// set, compact JSON of the results. items/s is lines per second; the time per
// line should not grow with the input.
#include <benchmark/benchmark.h>

#include "bench/generate.h"
#include "core/analyzer/json.h"
#include "core/analyzers/graph.h"
#include "core/lib.h"
#include "core/parser/beam.h"

namespace dadeduzevov {
namespace {

void BM_BeamAnalysis(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::string code = bench::generate_beam(lines);
  const RulesConfig rules;
  for (auto _ : state) {
    auto results = analyze_pipeline_with_rules(code, std::nullopt, rules);
    if (!results.ok()) {
      state.SkipWithError(results.message().c_str());
      break;
    }
    auto json = write_results_compact(results.value());
    benchmark::DoNotOptimize(json);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
}
BENCHMARK(BM_BeamAnalysis)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dadeduzevov

namespace dadeduzevov {
namespace {

// The graph walks alone, on a graph parsed once.
void BM_GraphAnalyzer(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  AnalysisContext context{BeamPipelineParser().parse(bench::generate_beam(lines)).value(), std::nullopt};
  const GraphAnalyzer analyzer;
  for (auto _ : state) {
    auto result = analyzer.analyze(context);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
}
BENCHMARK(BM_GraphAnalyzer)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dadeduzevov
