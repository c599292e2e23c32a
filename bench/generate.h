// Generated pipeline sources for the benchmarks: realistic lines (transforms
// mixed with ordinary code, blank lines and comments), deterministic for a
// given line count.
#pragma once

#include <cstddef>
#include <string>

namespace dadeduzevov::bench {

// A Beam pipeline of about `lines` lines. Transform names are mostly distinct
// (a counter in each DoFn name), so graph outputs grow linearly.
std::string generate_beam(std::size_t lines);

// A PyFlink job of about `lines` lines: environment settings at the top, then
// keyed streams, windows, state descriptors and ordinary code.
std::string generate_flink(std::size_t lines);

// A PySpark job of about `lines` lines: session settings at the top, then
// wide transformations, joins, caching and ordinary code.
std::string generate_spark(std::size_t lines);

}  // namespace dadeduzevov::bench
