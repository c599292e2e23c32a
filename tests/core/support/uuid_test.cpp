#include "core/support/uuid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace dadeduzevov {
namespace {

TEST(Uuid, RandomVersionFourLowerCaseText) {
  const std::string a = new_uuid_v4();
  ASSERT_EQ(a.size(), 36u);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(a[i], '-');
    } else {
      EXPECT_TRUE((a[i] >= '0' && a[i] <= '9') || (a[i] >= 'a' && a[i] <= 'f')) << a;
    }
  }
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
  EXPECT_NE(a, new_uuid_v4());
}

// Every id is fresh and well-formed, and every random digit position takes
// many values: the random bytes reach all of the text, not only part of it.
TEST(Uuid, ManyIdsDistinctWithEveryRandomDigitVarying) {
  constexpr int kCount = 2000;
  std::set<std::string> seen;
  std::vector<std::set<char>> digits(36);
  for (int i = 0; i < kCount; ++i) {
    const std::string id = new_uuid_v4();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    seen.insert(id);
    for (std::size_t p = 0; p < id.size(); ++p) digits[p].insert(id[p]);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
  for (std::size_t p = 0; p < 36; ++p) {
    if (p == 8 || p == 13 || p == 18 || p == 23) {
      EXPECT_EQ(digits[p], std::set<char>{'-'});
    } else if (p == 14) {
      EXPECT_EQ(digits[p], std::set<char>{'4'});
    } else if (p == 19) {
      EXPECT_EQ(digits[p], (std::set<char>{'8', '9', 'a', 'b'}));
    } else {
      EXPECT_EQ(digits[p].size(), 16u) << "position " << p;
    }
  }
}

}  // namespace
}  // namespace dadeduzevov
