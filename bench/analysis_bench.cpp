// Whole Beam analyses on generated input: parse, every analyzer of the Beam
// set as registered, compact JSON of the results; then the set and each of
// its analyzers alone on a graph parsed once. items/s is lines per second;
// the time per line should not grow with the input.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/cpu_split.h"
#include "bench/generate.h"
#include "core/analyzer/json.h"
#include "core/analyzers/registry.h"
#include "core/analyzers/shuffle.h"
#include "core/lib.h"
#include "core/parser/beam.h"

namespace dadeduzevov {
namespace {

void BM_BeamAnalysis(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::string code = bench::generate_beam(lines);
  const RulesConfig rules;
  const bench::CpuSplit split;
  for (auto _ : state) {
    auto results = analyze_pipeline_with_rules(code, std::nullopt, rules);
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
BENCHMARK(BM_BeamAnalysis)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

AnalysisContext parsed_context(std::size_t lines) {
  return AnalysisContext{BeamPipelineParser().parse(bench::generate_beam(lines)).value(), std::nullopt};
}

// The registered Beam set (built per run, as every call builds it) over a
// graph parsed once. What the analyzers work out about the graph is dropped
// before each run, as a call starts without it. The label counts the
// analyzers that returned a result.
void BM_BeamAnalyzerSet(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const AnalysisContext context = parsed_context(lines);
  const RulesConfig rules;
  std::size_t results = 0;
  for (auto _ : state) {
    context.reset_cache();
    auto out = run_analyzers(context, create_analyzers(rules));
    results = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetLabel(std::to_string(results) + " of " + std::to_string(create_analyzers(rules).size()) +
                 " analyzers gave results");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
}
BENCHMARK(BM_BeamAnalyzerSet)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The compact JSON of the results of the whole Beam set, computed once.
void BM_BeamResultsJson(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::vector<AnalysisResult> results =
      run_analyzers(parsed_context(lines), create_analyzers(RulesConfig{}));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto json = write_results_compact(results);
    bytes = json.value().size();
    benchmark::DoNotOptimize(json);
  }
  state.SetLabel(std::to_string(bytes) + " bytes");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
}
BENCHMARK(BM_BeamResultsJson)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Runs `analyzer` alone on `context` in the timed loop, with what it works out
// about the graph dropped before each run, as a call starts without it.
// Whether the last run failed.
bool time_alone(benchmark::State& state, const Analyzer& analyzer, const AnalysisContext& context) {
  bool failed = false;
  for (auto _ : state) {
    context.reset_cache();
    auto result = analyzer.analyze(context);
    failed = !result.ok();
    benchmark::DoNotOptimize(result);
  }
  return failed;
}

// Each analyzer of the registered set alone, by its registry position.
void BM_EachBeamAnalyzer(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const auto position = static_cast<std::size_t>(state.range(1));
  const AnalysisContext context = parsed_context(lines);
  const AnalyzerSet set = create_analyzers(RulesConfig{});
  const Analyzer& analyzer = *set.at(position);
  const bool failed = time_alone(state, analyzer, context);
  state.SetLabel(std::string(analyzer.name()) + (failed ? " (error)" : ""));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
}
BENCHMARK(BM_EachBeamAnalyzer)
    ->Apply([](benchmark::internal::Benchmark* b) {
      const std::size_t count = create_analyzers(RulesConfig{}).size();
      for (const int64_t lines : {10'000, 1'000'000}) {
        for (std::size_t i = 0; i < count; ++i) b->Args({lines, static_cast<int64_t>(i)});
      }
    })
    ->Unit(benchmark::kMillisecond);

// Adjacent GroupByKey lines, which all bear one id, through `analyze`: 223
// lines list just under the consecutive-shuffle cap; beyond it the shuffle
// analyzer only sizes the list and fails. 600,000 lines are about 16 MB.
std::string repeated_group_by_key(std::size_t lines) {
  std::string code = "import apache_beam as beam\n";
  code.reserve(code.size() + lines * 27);
  for (std::size_t i = 0; i < lines; ++i) code += "g = x | beam.GroupByKey()\n";
  return code;
}

void BM_RepeatedGroupByKey(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::string code = repeated_group_by_key(lines);
  const RulesConfig rules;
  std::size_t results = 0;
  for (auto _ : state) {
    auto out = analyze_pipeline_with_rules(code, std::nullopt, rules);
    results = out.ok() ? out.value().size() : 0;
    benchmark::DoNotOptimize(out);
  }
  state.SetLabel(std::to_string(results) + " results");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
}
BENCHMARK(BM_RepeatedGroupByKey)->Arg(223)->Arg(2'000)->Arg(600'000)->Unit(benchmark::kMillisecond);

// The shuffle analyzer alone on those graphs, parsed once.
void BM_ShuffleAnalyzerRepeatedGroupByKey(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const AnalysisContext context{BeamPipelineParser().parse(repeated_group_by_key(lines)).value(),
                                std::nullopt};
  const bool failed = time_alone(state, ShuffleAnalyzer(), context);
  state.SetLabel(failed ? "error" : "listed");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
}
BENCHMARK(BM_ShuffleAnalyzerRepeatedGroupByKey)->Arg(223)->Arg(600'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dadeduzevov
