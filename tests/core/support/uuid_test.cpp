#include "core/support/uuid.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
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

// Ids are drawn a block at a time, so a forked child holds a copy of its
// parent's unused bytes: its next id must still differ from the parent's.
TEST(Uuid, ForkedChildNeverRepeatsItsParentsNextIds) {
  (void)new_uuid_v4();  // the parent holds a block it has begun
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_ends[0]);
    std::string ids;
    for (int i = 0; i < 3; ++i) ids += new_uuid_v4();
    const bool written = write(pipe_ends[1], ids.data(), ids.size()) == static_cast<ssize_t>(ids.size());
    _exit(written ? 0 : 1);
  }
  close(pipe_ends[1]);
  std::string from_child(3 * 36, '\0');
  std::size_t got = 0;
  while (got < from_child.size()) {
    const ssize_t n = read(pipe_ends[0], from_child.data() + got, from_child.size() - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(got, from_child.size());
  std::set<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    ids.insert(from_child.substr(static_cast<std::size_t>(i) * 36, 36));
    ids.insert(new_uuid_v4());
  }
  EXPECT_EQ(ids.size(), 6u);
}

// Threads draw from blocks of their own: ids stay distinct across them.
TEST(Uuid, ThreadsNeverShareIds) {
  constexpr int kThreads = 4, kEach = 600;
  std::vector<std::vector<std::string>> drawn(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&drawn, t] {
      for (int i = 0; i < kEach; ++i) drawn[static_cast<std::size_t>(t)].push_back(new_uuid_v4());
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> all;
  for (const auto& ids : drawn) all.insert(ids.begin(), ids.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
}  // namespace dadeduzevov
