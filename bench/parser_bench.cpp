// Parser throughput on generated input; items/s is lines per second.
#include <benchmark/benchmark.h>

#include "bench/generate.h"
#include "core/parser/beam.h"

namespace dadeduzevov {
namespace {

// Throughput of the Beam parser alone: the source is generated and the parser built once before
// the loop, and items count the requested lines while bytes count the generated source.
void BM_BeamParse(benchmark::State& state) {
  const auto lines = static_cast<std::size_t>(state.range(0));
  const std::string code = bench::generate_beam(lines);
  const BeamPipelineParser parser;
  for (auto _ : state) {
    auto ir = parser.parse(code);
    benchmark::DoNotOptimize(ir);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
}
BENCHMARK(BM_BeamParse)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dadeduzevov
