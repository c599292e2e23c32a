// The Beam road from text to compact JSON: a Beam pipeline (Python SDK), with
// a data profile and rules carved from the same input, through every analyzer
// of the Beam set; the results and their compact JSON are checked
// (fuzz_support.h).
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dadeduzevov::fuzz::fuzz_road(dadeduzevov::fuzz::Framework::Beam, data, size);
  return 0;
}
