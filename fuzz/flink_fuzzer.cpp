// The Flink road from text to compact JSON: a PyFlink job, with a data
// profile carved from the same input (the road takes no rules), through every
// analyzer of the Flink set; the results and their compact JSON are checked
// (fuzz_support.h).
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dadeduzevov::fuzz::fuzz_road(dadeduzevov::fuzz::Framework::Flink, data, size);
  return 0;
}
