/*
 * Checks that make_finding builds a Finding whose fixed texts point straight into the constexpr
 * FindingText row, while format_text produces strings the finding owns. A finding copied out of a
 * real analyzer result must compare equal to its source and keep its own buffers, so changing the
 * copy leaves the original as it was. Two static asserts keep FindingString at two pointers wide
 * and hold Finding under a set size.
 */
#include "core/analyzer/finding_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analyzers/reliability.h"
#include "tests/core/analyzers/analyzer_support.h"

namespace dadeduzevov {
namespace {

using namespace test_support;

// A finding's four texts together take less room than one std::string did each.
static_assert(sizeof(FindingString) == 2 * sizeof(void*));
// The right-hand side adds four std::string, one vector of strings, an optional Impact and two
// pointer widths, so a new field that grows Finding past that sum breaks the build.
static_assert(sizeof(Finding) < 4 * sizeof(std::string) + sizeof(std::vector<std::string>) +
                                    sizeof(std::optional<Impact>) + 2 * sizeof(void*));

// Every field is set so each can be checked after make_finding. The title holds two {}
// placeholders, which format_text fills in the second test.
constexpr FindingText kRow{.id = "TEST_ROW",
                           .severity = RiskSeverity::High,
                           .type = FindingType::CostRisk,
                           .title = "{} things in {}",
                           .description = "Fixed description.",
                           .recommendation = "Fix it.",
                           .impact = Impact{1.5, std::nullopt, std::nullopt},
                           .confidence = 0.7f};
// Leaves recommendation and impact unset, so the finding built from it must carry nullopt for
// both.
constexpr FindingText kBare{.id = "TEST_BARE", .title = "Bare", .description = "No advice."};

TEST(MakeFinding, ViewsTheFixedTextsOfItsRow) {
  const Finding f = make_finding(kRow, std::string_view("node_1"));
  // Comparing data() pointers rather than contents shows the finding views the row's own storage
  // instead of a copy of it.
  EXPECT_EQ(f.id.data(), kRow.id.view().data());
  EXPECT_EQ(f.title.data(), kRow.title.view().data());
  EXPECT_EQ(f.description.data(), kRow.description.view().data());
  ASSERT_TRUE(f.recommendation.has_value());
  EXPECT_EQ(f.recommendation->data(), kRow.recommendation.view().data());
  EXPECT_FALSE(f.id.owned() || f.title.owned() || f.description.owned() || f.recommendation->owned());
  EXPECT_EQ(f.id, "TEST_ROW");
  EXPECT_EQ(f.severity, RiskSeverity::High);
  EXPECT_EQ(f.finding_type, FindingType::CostRisk);
  EXPECT_EQ(f.affected_nodes, std::vector<std::string>{"node_1"});
  ASSERT_TRUE(f.estimated_impact.has_value());
  EXPECT_EQ(f.estimated_impact->latency_multiplier, 1.5);
  EXPECT_EQ(f.confidence, 0.7f);

  // make_finding takes one node id as a string_view or a vector of ids, and with neither the list
  // of affected nodes is empty.
  const Finding bare = make_finding(kBare, std::vector<std::string>{"node_a", "node_b"});
  EXPECT_EQ(bare.recommendation, std::nullopt);
  EXPECT_EQ(bare.estimated_impact, std::nullopt);
  EXPECT_EQ(bare.affected_nodes, (std::vector<std::string>{"node_a", "node_b"}));
  EXPECT_TRUE(make_finding(kBare).affected_nodes.empty());
}

TEST(MakeFinding, FormattedTextIsOwned) {
  // The arguments fill the placeholders in order: 3 and "stage 'a'" give "3 things in stage 'a'".
  const FindingString title = format_text(kRow.title, 3, "stage 'a'");
  EXPECT_TRUE(title.owned());
  EXPECT_EQ(title, "3 things in stage 'a'");
  // Longer than any buffer kept on the stack while formatting.
  const std::string long_key(2000, 'k');
  // The result must hold all 2002 characters, the key and both brackets, with nothing cut off.
  EXPECT_EQ(format_text("[{}]", long_key), "[" + long_key + "]");
}

// A finding copied out of a real result: equal to the original, and
// changing either text of the copy leaves the original as it was.
TEST(FindingCopy, EqualToTheOriginalAndIndependentOfIt) {
  const AnalysisResult result = run(ReliabilityAnalyzer(), graph_of({source(), pardo("ParseJson"), sink()}));
  ASSERT_EQ(finding_ids(result), std::vector<std::string>{"RELIABILITY_NO_ERROR_HANDLING"});
  const Finding& original = result.findings[0];
  ASSERT_TRUE(original.title.owned());  // formatted with the DoFn name
  ASSERT_FALSE(original.id.owned());    // the fixed texts are views
  ASSERT_TRUE(original.recommendation.has_value());

  Finding copy = original;
  for (const Finding* f : {&original, static_cast<const Finding*>(&copy)}) {
    EXPECT_EQ(f->id, "RELIABILITY_NO_ERROR_HANDLING");
    EXPECT_EQ(f->title, "'ParseJson' lacks error handling");
    EXPECT_EQ(f->affected_nodes, std::vector<std::string>{"node_1"});
  }
  EXPECT_EQ(copy.description, original.description);
  EXPECT_EQ(copy.recommendation, *original.recommendation);
  // The owned title is copied into a new buffer, so the copy's data pointer differs from the
  // original's.
  EXPECT_NE(copy.title.data(), original.title.data());

  // The recommendation text is saved before the copy is changed so that it can be compared with
  // the original afterwards.
  const std::string recommendation(original.recommendation->view());
  // Each form of assignment is tried (from std::string, from a literal, through copy(), through
  // the optional), and none of them may reach the original.
  copy.id = FindingString(std::string("COPY_ID"));
  copy.title = "copy title";
  copy.description = FindingString::copy(std::string_view("copy description"));
  *copy.recommendation = "copy recommendation";
  copy.affected_nodes[0] = "node_copy";
  EXPECT_EQ(original.id, "RELIABILITY_NO_ERROR_HANDLING");
  EXPECT_EQ(original.title, "'ParseJson' lacks error handling");
  EXPECT_EQ(original.description,
            "Transform 'ParseJson' performs parsing/decoding but has no visible error handling. "
            "Malformed input will cause silent failures or exceptions.");
  EXPECT_EQ(original.recommendation, recommendation);
  EXPECT_EQ(original.affected_nodes, std::vector<std::string>{"node_1"});
  EXPECT_EQ(copy.id, "COPY_ID");
  EXPECT_EQ(copy.title, "copy title");
}

}  // namespace
}  // namespace dadeduzevov
