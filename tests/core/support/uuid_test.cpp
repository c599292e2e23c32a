#include "core/support/uuid.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dadeduzevov
