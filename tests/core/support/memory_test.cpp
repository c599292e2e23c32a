#include "core/support/memory.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace dadeduzevov {
namespace {

// Small outputs leave the freed blocks to the allocator (no system call);
// from 256 KiB on the free pages go back to the system before the copy.
TEST(Memory, FreePagesReturnedOnlyAfterLargeOutputs) {
  struct Case {
    std::size_t bytes;
    bool returned;
  };
  constexpr std::size_t kKiB = 1024;
  const Case cases[] = {
      {0, false},
      {4 * kKiB, false},  // an empty Beam pipeline's JSON
      {256 * kKiB - 1, false},
      {256 * kKiB, true},
      {256 * kKiB + 1, true},
      {std::size_t{1} << 30, true},
  };
  for (const Case& c : cases) EXPECT_EQ(worth_returning_free_pages(c.bytes), c.returned) << c.bytes;
}

}  // namespace
}  // namespace dadeduzevov
