// The user and kernel CPU time of a benchmark's timed loop, per line, as
// counters. At a million lines one run writes a few hundred megabytes of
// memory the process has not touched before, and the kernel zeroes every such
// page; at ten thousand lines the same blocks are reused from one run to the
// next. The split shows how much of a difference in time per line is that.
//
//   CpuSplit split;                       // right before the loop
//   for (auto _ : state) { ... }
//   split.report(state, lines);
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstddef>

namespace dadeduzevov::bench {

class CpuSplit {
 public:
  CpuSplit() noexcept { getrusage(RUSAGE_SELF, &start_); }

  void report(benchmark::State& state, std::size_t lines) const noexcept {
    rusage end{};
    getrusage(RUSAGE_SELF, &end);
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(lines);
    if (count == 0.0) return;
    state.counters["user_ns_per_line"] = (ns(end.ru_utime) - ns(start_.ru_utime)) / count;
    state.counters["sys_ns_per_line"] = (ns(end.ru_stime) - ns(start_.ru_stime)) / count;
  }

 private:
  static double ns(const timeval& t) noexcept {
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_usec) * 1e3;
  }

  rusage start_{};
};

}  // namespace dadeduzevov::bench
