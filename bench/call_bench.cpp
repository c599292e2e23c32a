// The fixed cost of a small Beam call in the core, whole and part by part:
// the whole road; the parse alone; the core entry function (parse and the
// Beam set, built per run as a call with rules builds it); and the compact JSON of
// its ten results alone. On an empty pipeline and on the bundled example.
// bench/call_cost.py measures the whole call through the module.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/analyzer/json.h"
#include "core/lib.h"
#include "core/parser/beam.h"

namespace dadeduzevov {
namespace {

// Argument 0: an empty pipeline; 1: examples/beam_wordcount.py.
std::string source(std::int64_t which) {
  if (which == 0) return "import apache_beam as beam\n";
  const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / "examples" / "beam_wordcount.py";
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void label(benchmark::State& state) { state.SetLabel(state.range(0) == 0 ? "empty" : "example"); }

void BM_SmallCall(benchmark::State& state) {
  const std::string code = source(state.range(0));
  const RulesConfig rules;
  for (auto _ : state) {
    auto results = analyze_pipeline_with_rules(code, std::nullopt, rules);
    auto json = write_results_compact(results.value());
    benchmark::DoNotOptimize(json);
  }
  label(state);
}
BENCHMARK(BM_SmallCall)->Arg(0)->Arg(1);

void BM_SmallParse(benchmark::State& state) {
  const std::string code = source(state.range(0));
  for (auto _ : state) {
    auto pipeline = BeamPipelineParser().parse(code);
    benchmark::DoNotOptimize(pipeline);
  }
  label(state);
}
BENCHMARK(BM_SmallParse)->Arg(0)->Arg(1);

// The core entry function alone: parse and the Beam set, no JSON.
void BM_SmallAnalysis(benchmark::State& state) {
  const std::string code = source(state.range(0));
  const RulesConfig rules;
  for (auto _ : state) {
    auto results = analyze_pipeline_with_rules(code, std::nullopt, rules);
    benchmark::DoNotOptimize(results);
  }
  label(state);
}
BENCHMARK(BM_SmallAnalysis)->Arg(0)->Arg(1);

void BM_SmallResultsJson(benchmark::State& state) {
  const auto results =
      analyze_pipeline_with_rules(source(state.range(0)), std::nullopt, RulesConfig{}).value();
  for (auto _ : state) {
    auto json = write_results_compact(results);
    benchmark::DoNotOptimize(json);
  }
  label(state);
}
BENCHMARK(BM_SmallResultsJson)->Arg(0)->Arg(1);

}  // namespace
}  // namespace dadeduzevov
