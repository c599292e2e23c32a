/*
 * Tests TextReporter's plain-text report: a header with an overall risk score and a finding total,
 * a section per severity, then each analyzer's summary and metrics. The score is the sum of
 * severity weights over all findings divided by fifty, truncated and capped at 100. Info findings
 * count toward the total but get no section. Helpers build findings whose description comes from
 * the title, and score_line pulls the score line out of a full report.
 */
#include "core/reporting/text_reporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace dadeduzevov {
namespace {

// The report for no results: the header, a zero score and total, and the metrics heading with
// nothing under it.
constexpr const char* kEmptyReport =
    "=== DaDeduzevov Analysis Report ===\n\n"
    "Overall Risk Score: 0/100\n"
    "Total Findings: 0\n\n"
    "=== Analysis Metrics ===\n\n";

// Every finding gets the same id and the description "About <title>.". A recommendation is set
// only when given, and confidence defaults to 0.5.
Finding finding(RiskSeverity severity, std::string title, std::optional<std::string> recommendation = {},
                float confidence = 0.5f) {
  Finding f;
  f.id = "TEST_FINDING";
  f.severity = severity;
  f.title = FindingString(std::move(title));
  f.description = FindingString("About " + std::string(f.title) + ".");
  if (recommendation) f.recommendation.emplace(std::move(*recommendation));
  f.confidence = confidence;
  return f;
}

AnalysisResult result(std::string name, std::vector<Finding> findings, std::string summary = "ok") {
  AnalysisResult r;
  r.analyzer_name = std::move(name);
  r.version = "0.1.0";
  r.findings = std::move(findings);
  r.summary = std::move(summary);
  return r;
}

// Returns the text from "Overall Risk Score: " up to the next newline, excluding it; the report
// must contain that line.
std::string score_line(const std::string& report) {
  const auto begin = report.find("Overall Risk Score: ");
  return report.substr(begin, report.find('\n', begin) - begin);
}

TEST(TextReporter, EmptyList) { EXPECT_EQ(TextReporter().format({}), kEmptyReport); }

struct ScoreCase {
  RiskSeverity severity;
  std::size_t count;
  const char* line;
};

class RiskScore : public ::testing::TestWithParam<ScoreCase> {};

// With weights Critical 5, High 4 and Info 1: 11 High give 44, which is 0; 13 give 52, which
// truncates to 1; 999 Critical give 4995, which is 99; 3000 give 15000, which is capped at 100.
TEST_P(RiskScore, WeightSumOverFiftyTruncatedAndCapped) {
  const ScoreCase& c = GetParam();
  const std::vector<AnalysisResult> results{
      result("A", std::vector<Finding>(c.count, finding(c.severity, "t")))};
  EXPECT_EQ(score_line(TextReporter().format(results)), c.line);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, RiskScore,
                         ::testing::Values(ScoreCase{RiskSeverity::High, 10, "Overall Risk Score: 0/100"},
                                           ScoreCase{RiskSeverity::High, 11, "Overall Risk Score: 0/100"},
                                           ScoreCase{RiskSeverity::High, 13, "Overall Risk Score: 1/100"},
                                           ScoreCase{RiskSeverity::Info, 50, "Overall Risk Score: 1/100"},
                                           ScoreCase{RiskSeverity::Critical, 999, "Overall Risk Score: 99/100"},
                                           ScoreCase{RiskSeverity::Critical, 1000, "Overall Risk Score: 100/100"},
                                           ScoreCase{RiskSeverity::Critical, 3000, "Overall Risk Score: 100/100"}));
// clang-format on

TEST(TextReporter, InfoFindingsAreCountedButNotListed) {
  // Info findings raise Total Findings, but they add no section, and two of them add nothing to
  // the score.
  const std::vector<AnalysisResult> results{
      result("A", {finding(RiskSeverity::Info, "a"), finding(RiskSeverity::Info, "b")}, "two notes")};
  EXPECT_EQ(TextReporter().format(results),
            "=== DaDeduzevov Analysis Report ===\n\n"
            "Overall Risk Score: 0/100\n"
            "Total Findings: 2\n\n"
            "=== Analysis Metrics ===\n\n"
            "A: two notes\n\n");
}

// Critical findings show the title, description, arrowed recommendation and confidence. High
// findings show only the title and any recommendation. Medium and Low get just a count line.
// Results and their metrics keep the order they were given in.
TEST(TextReporter, WholeReport) {
  AnalysisResult first =
      result("GraphAnalyzer",
             {finding(RiskSeverity::Critical, "Cycle", "Break it.", 0.85f),
              finding(RiskSeverity::High, "Wide", "Narrow it."), finding(RiskSeverity::Medium, "Deep"),
              finding(RiskSeverity::Low, "Small"), finding(RiskSeverity::Info, "Note")},
             "Pipeline has 5 nodes");
  // Metrics print with two decimals, and exact halves go to the even neighbour: 0.125 prints 0.12,
  // a confidence of 0.125 prints 12%, and 0.375 prints 38%.
  first.metrics.set("node_count", 3.0);
  first.metrics.set("ratio", 0.125);
  AnalysisResult second = result(
      "CostAnalyzer",
      {finding(RiskSeverity::Critical, "Lost", std::nullopt, 0.125f), finding(RiskSeverity::High, "Slow"),
       finding(RiskSeverity::Medium, "Odd"), finding(RiskSeverity::Critical, "Half", std::nullopt, 0.375f)},
      "Cost is fine");
  // NaN prints as NaN, and the infinities print as inf and -inf.
  second.metrics.set("nan", std::nan(""));
  second.metrics.set("up", std::numeric_limits<double>::infinity());
  second.metrics.set("down", -std::numeric_limits<double>::infinity());
  // A weight sum of 32 divided by 50 truncates to a score of 0, even with three critical findings.
  const std::vector<AnalysisResult> results{first, second};
  // Weights: 5 + 4 + 3 + 2 + 1 + 5 + 4 + 3 + 5 = 32.
  EXPECT_EQ(TextReporter().format(results),
            "=== DaDeduzevov Analysis Report ===\n\n"
            "Overall Risk Score: 0/100\n"
            "Total Findings: 9\n\n"
            "\xF0\x9F\x94\xB4 CRITICAL ISSUES\n"
            "Found 3 critical issue(s):\n\n"
            "  \xE2\x80\xA2 Cycle\n"
            "    About Cycle.\n"
            "    \xE2\x86\x92 Break it.\n"
            "    Confidence: 85%\n\n"
            "  \xE2\x80\xA2 Lost\n"
            "    About Lost.\n"
            "    Confidence: 12%\n\n"
            "  \xE2\x80\xA2 Half\n"
            "    About Half.\n"
            "    Confidence: 38%\n\n"
            "\xF0\x9F\x9F\xA0 HIGH PRIORITY ISSUES\n"
            "Found 2 high-priority issue(s):\n\n"
            "  \xE2\x80\xA2 Wide\n"
            "    \xE2\x86\x92 Narrow it.\n"
            "  \xE2\x80\xA2 Slow\n"
            "\n"
            "\xF0\x9F\x9F\xA1 MEDIUM PRIORITY ISSUES\n"
            "Found 2 medium-priority issue(s). Review when convenient.\n\n"
            "\xF0\x9F\x9F\xA2 LOW PRIORITY ISSUES\n"
            "Found 1 low-priority issue(s).\n\n"
            "=== Analysis Metrics ===\n\n"
            "GraphAnalyzer: Pipeline has 5 nodes\n"
            "  node_count: 3.00\n"
            "  ratio: 0.12\n"
            "\n"
            "CostAnalyzer: Cost is fine\n"
            "  nan: NaN\n"
            "  up: inf\n"
            "  down: -inf\n"
            "\n");
}

}  // namespace
}  // namespace dadeduzevov
