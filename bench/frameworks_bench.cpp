// Flink and Spark parser throughput on generated jobs; items/s is lines per second.
#include <benchmark/benchmark.h>

#include "bench/generate.h"
#include "core/frameworks/flink.h"
#include "core/frameworks/spark.h"

namespace dadeduzevov {
namespace {

template <class Parser, std::string (*Generate)(std::size_t)>
void BM_Parse(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::string code = Generate(lines);
  const Parser parser;
  for (auto _ : state) {
    auto ir = parser.parse(code);
    benchmark::DoNotOptimize(ir);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
}

BENCHMARK(BM_Parse<FlinkFrameworkParser, bench::generate_flink>)
    ->Name("BM_FlinkParse")->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse<SparkFrameworkParser, bench::generate_spark>)
    ->Name("BM_SparkParse")->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dadeduzevov
