// Throughput of the result JSON writers and of the two settings readers (data
// profile JSON, rules YAML); bytes/s is output for writers, input for readers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/analyzer/json.h"
#include "core/analyzer/profile_reader.h"
#include "core/rules/rules.h"

namespace dadeduzevov {
namespace {

// Each of `count` results holds ten findings and ten metrics; each id is owned text taken from a
// std::string, the other texts view literals, and the title's quote and tab make the writers
// escape. Metric f is 1234.5678 × f, so metric_0 is 0 and metric_3 is 3703.7034.
std::vector<AnalysisResult> sample_results(std::size_t count) {
  std::vector<AnalysisResult> results(count);
  for (std::size_t r = 0; r < count; ++r) {
    AnalysisResult& result = results[r];
    result.analyzer_name = "ShuffleAnalyzer";
    result.version = "0.1.0";
    result.summary = "Found 10 issues in the shuffle stages";
    result.confidence = 0.85f;
    for (int f = 0; f < 10; ++f) {
      Finding finding;
      finding.id = FindingString("SHUFFLE_" + std::to_string(f));
      finding.severity = RiskSeverity::High;
      finding.title = "Large shuffle \"stage\"\twith skew";
      finding.description = "A GroupByKey on a low-cardinality key moves most records to few workers.";
      finding.affected_nodes = {"node_groupbykey", "node_pardo_fn"};
      finding.recommendation = FindingString("Use CombinePerKey");
      finding.estimated_impact = Impact{1.5, -120.25, std::nullopt};
      finding.confidence = 0.72f;
      // push_back is given an lvalue, so the finding is copied, its owned id with it.
      result.findings.push_back(finding);
      result.metrics.set_copy("metric_" + std::to_string(f), 1234.5678 * f);
    }
  }
  return results;
}

template <Result<std::string> (*Write)(std::span<const AnalysisResult>)>
void BM_WriteResults(benchmark::State& state) {
  const auto results = sample_results(static_cast<std::size_t>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    Result<std::string> json = Write(results);
    // Output bytes are summed over every iteration, so bytes/s is the writer's output rate.
    bytes += json.value().size();
    benchmark::DoNotOptimize(json);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteResults<write_results_compact>)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteResults<write_results_pretty>)->Arg(1000)->Unit(benchmark::kMillisecond);

// The known keys follow an "ignored" array of range(0) objects of 33 bytes each, so for 300,000
// the reader gets through about 9.9 MB before it meets them.
void BM_ReadProfile(benchmark::State& state) {
  std::string json = "{\"ignored\": [";
  for (int64_t i = 0; i < state.range(0); ++i) json += "{\"k\": [1.5, \"text\", null, true]},";
  // The leading 0 closes the array after the trailing comma left by the loop.
  json += "0], \"key_cardinality\": 500, \"estimated_state_size_gb\": 2.5}";
  for (auto _ : state) {
    auto profile = read_data_profile(json);
    benchmark::DoNotOptimize(profile);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ReadProfile)->Arg(300'000)->Unit(benchmark::kMillisecond);

void BM_LoadRules(benchmark::State& state) {
  std::string yaml =
      "hotkey:\n  high_risk_patterns: [customer, tenant]\n  low_cardinality_threshold: 500\n"
      "cost:\n  worker_machine_cost_per_hour: 1.0\nstate:\n  large_measured_state_size_gb: 5\n";
  // Each extra top-level key holds a flow sequence with a mapping in it; Arg 0 times the known
  // sections alone.
  for (int64_t i = 0; i < state.range(0); ++i) yaml += "extra_" + std::to_string(i) + ": [a, {b: c}]\n";
  for (auto _ : state) {
    auto rules = RulesConfig::load_from_str(yaml);
    benchmark::DoNotOptimize(rules);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * yaml.size()));
}
BENCHMARK(BM_LoadRules)->Arg(0)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dadeduzevov
