#include "core/analyzer/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dadeduzevov {
namespace {

constexpr StaticText kFixedNames[] = {"pipeline_depth", "max_fan_in", "max_fan_out",    "complexity_score",
                                      "node_count",     "edge_count", "rule_violations"};

// A map of `count` metrics, fixed and copied names in turn, with the values
// 0, 1, 2, ...; the copied names come from texts that die before it is read.
Metrics make_metrics(std::size_t count) {
  Metrics m;
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 2 == 0 && i / 2 < std::size(kFixedNames)) {
      m.set(kFixedNames[i / 2], static_cast<double>(i));
    } else {
      auto name = std::make_unique<std::string>("run_time_metric_" + std::to_string(i));
      m.set_copy(*name, static_cast<double>(i));
    }
  }
  return m;
}

std::vector<std::pair<std::string, double>> entries(const Metrics& m) { return {m.begin(), m.end()}; }

std::vector<std::pair<std::string, double>> expected_entries(std::size_t count) {
  std::vector<std::pair<std::string, double>> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = i % 2 == 0 && i / 2 < std::size(kFixedNames) ? std::string(kFixedNames[i / 2].view())
                                                                    : "run_time_metric_" + std::to_string(i);
    out.emplace_back(std::move(name), static_cast<double>(i));
  }
  return out;
}

// Below, at and past the room kept in place (the most one analyzer sets).
constexpr std::size_t kSizes[] = {0, 1, 5, 6, 7, 13, 40};

TEST(Metrics, SetInsertsOrReplacesInInsertionOrder) {
  for (const std::size_t count : kSizes) {
    Metrics m = make_metrics(count);
    EXPECT_EQ(entries(m), expected_entries(count)) << count;
    EXPECT_EQ(m.size(), count);
    EXPECT_EQ(m.empty(), count == 0);
    // Replacing keeps the place, whichever way the name is given.
    auto expected = expected_entries(count);
    for (auto& [name, value] : expected) {
      value += 100.0;
      m.set_copy(name, value);
    }
    EXPECT_EQ(entries(m), expected) << count;
    for (const auto& [name, value] : expected) {
      ASSERT_NE(m.find(name), nullptr) << name;
      EXPECT_EQ(*m.find(name), value);
    }
    EXPECT_EQ(m.find("absent"), nullptr);
  }
  Metrics fixed;
  fixed.set("node_count", 1.0);
  fixed.set("node_count", 2.0);
  EXPECT_EQ(entries(fixed), (std::vector<std::pair<std::string, double>>{{"node_count", 2.0}}));
}

TEST(Metrics, FixedNamesAreViewedNotCopied) {
  Metrics m;
  for (const StaticText& name : kFixedNames) m.set(name, 1.0);
  ASSERT_EQ(m.size(), std::size(kFixedNames));
  const Metrics::Entry* e = m.begin();
  for (const StaticText& name : kFixedNames) EXPECT_EQ((e++)->first.data(), name.view().data());
}

// Copies are deep: a copy's run-time names are its own, and it outlives the
// original (which the address sanitizer checks); a fixed name stays a view.
TEST(Metrics, CopiesAreDeepAndIndependent) {
  for (const std::size_t count : kSizes) {
    auto original = std::make_unique<Metrics>(make_metrics(count));
    const Metrics copy = *original;
    Metrics assigned = make_metrics(3);
    assigned = *original;
    ASSERT_EQ(copy.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const bool fixed = i % 2 == 0 && i / 2 < std::size(kFixedNames);
      EXPECT_EQ(copy.begin()[i].first.data() == original->begin()[i].first.data(), fixed) << i;
    }
    original->set_copy("run_time_metric_1", -1.0);
    original->set("node_count", -1.0);
    original.reset();
    EXPECT_EQ(entries(copy), expected_entries(count)) << count;
    EXPECT_EQ(entries(assigned), expected_entries(count)) << count;
  }
}

TEST(Metrics, MoveHandsOverTheEntriesAndLeavesEmpty) {
  for (const std::size_t count : kSizes) {
    Metrics source = make_metrics(count);
    const Metrics::Entry* first = source.begin();
    std::vector<const char*> names;
    for (const auto& [name, value] : source) names.push_back(name.data());
    Metrics moved = std::move(source);
    EXPECT_TRUE(source.empty());  // a moved-from map is empty
    EXPECT_EQ(source.begin(), source.end());
    EXPECT_EQ(entries(moved), expected_entries(count));
    // The names are not copied on the way; past the room kept in place, neither are the entries.
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(moved.begin()[i].first.data(), names[i]);
    if (count > 6) {
      EXPECT_EQ(moved.begin(), first);
    }

    Metrics target = make_metrics(9);
    target = std::move(moved);
    EXPECT_TRUE(moved.empty());
    EXPECT_EQ(entries(target), expected_entries(count));
    source.set("node_count", 1.0);  // a moved-from map is usable
    EXPECT_EQ(entries(source), (std::vector<std::pair<std::string, double>>{{"node_count", 1.0}}));
  }
}

TEST(Metrics, SelfAssignmentKeepsTheEntries) {
  for (const std::size_t count : kSizes) {
    Metrics m = make_metrics(count);
    Metrics& alias = m;
    m = alias;
    EXPECT_EQ(entries(m), expected_entries(count));
    m = std::move(alias);
    EXPECT_EQ(entries(m), expected_entries(count));
  }
}

}  // namespace
}  // namespace dadeduzevov
