/*
 * Tests the writers that turn a list of AnalysisResult into JSON. The compact form has no spaces,
 * and the pretty form indents by two spaces and puts one member on each line. Keys appear in a
 * fixed order, strings are escaped, and unset optionals and non-finite metrics become null.
 * Severity and finding type are written as names. Text that is not valid UTF-8 makes both writers
 * return an error instead of output.
 */
#include "core/analyzer/json.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace dadeduzevov {
namespace {

// The test fails if the writer reports an error, and an empty string is returned so that the
// comparison that follows also fails rather than reading a failed Result.
std::string compact(const std::vector<AnalysisResult>& results) {
  Result<std::string> r = write_results_compact(results);
  EXPECT_TRUE(r.ok());
  return r.ok() ? r.value() : std::string();
}

// Works the same way as compact, but for the pretty layout.
std::string pretty(const std::vector<AnalysisResult>& results) {
  Result<std::string> r = write_results_pretty(results);
  EXPECT_TRUE(r.ok());
  return r.ok() ? r.value() : std::string();
}

AnalysisResult empty_shuffle_result() {
  AnalysisResult r;
  r.analyzer_name = "ShuffleAnalyzer";
  r.version = "0.1.0";
  r.summary = "No shuffle operations";
  r.confidence = 0.9f;
  return r;
}

// bare leaves recommendation, impact and affected nodes unset, so they come out as null or [].
// full sets all of them. The title's quote and tab check escaping, and the metrics cover a whole
// number, NaN, negative infinity and a large value.
AnalysisResult result_with_findings() {
  AnalysisResult r;
  r.analyzer_name = "CostAnalyzer";
  r.version = "0.1.0";
  Finding bare;
  bare.id = "COST_A";
  bare.severity = RiskSeverity::High;
  bare.finding_type = FindingType::CostRisk;
  bare.title = "Say \"hi\"\there";
  bare.description = "d";
  bare.confidence = 0.72f;
  Finding full;
  full.id = "COST_B";
  full.severity = RiskSeverity::Critical;
  full.finding_type = FindingType::ScalabilityRisk;
  full.title = "t";
  full.description = "line1\nline2";
  full.affected_nodes = {"node_a", "node_b"};
  full.recommendation = FindingString("Use a combiner");
  full.estimated_impact = Impact{std::nullopt, -12.5, std::nullopt};
  full.confidence = 0.85f;
  r.findings = {bare, full};
  // Metrics are written in the order they were set (count, nan, inf, big), not sorted by key.
  r.metrics.set("count", 3.0);
  r.metrics.set("nan", std::numeric_limits<double>::quiet_NaN());
  r.metrics.set("inf", -std::numeric_limits<double>::infinity());
  r.metrics.set("big", 1e16);
  r.summary = "2 findings";
  r.confidence = 0.9f;
  return r;
}

TEST(ResultsJson, EmptyListIsAnEmptyArray) {
  EXPECT_EQ(compact({}), "[]");
  EXPECT_EQ(pretty({}), "[]");
}

TEST(ResultsJson, CompactHoldsEveryKeyInOrder) {
  // The expected text shows 3.0 keeping its ".0", NaN and -infinity written as null, 1e16 written
  // in exponent form, and the floats 0.72f and 0.9f written as 0.72 and 0.9.
  EXPECT_EQ(compact({result_with_findings()}),
            R"([{"analyzer_name":"CostAnalyzer","version":"0.1.0","findings":[)"
            R"({"id":"COST_A","severity":"HIGH","finding_type":"CostRisk",)"
            R"("title":"Say \"hi\"\there","description":"d","affected_nodes":[],)"
            R"("recommendation":null,"estimated_impact":null,"confidence":0.72},)"
            R"({"id":"COST_B","severity":"CRITICAL","finding_type":"ScalabilityRisk",)"
            R"("title":"t","description":"line1\nline2","affected_nodes":["node_a","node_b"],)"
            R"("recommendation":"Use a combiner","estimated_impact":{"latency_multiplier":null,)"
            R"("cost_delta_monthly":-12.5,"affected_records_percent":null},"confidence":0.85}],)"
            R"("metrics":{"count":3.0,"nan":null,"inf":null,"big":1e16},)"
            R"("summary":"2 findings","confidence":0.9}])");
}

TEST(ResultsJson, PrettyLayout) {
  // An empty findings list or metrics map is written inline as [] or {} and not spread over
  // several lines.
  EXPECT_EQ(pretty({empty_shuffle_result(), result_with_findings()}),
            "[\n"
            "  {\n"
            "    \"analyzer_name\": \"ShuffleAnalyzer\",\n"
            "    \"version\": \"0.1.0\",\n"
            "    \"findings\": [],\n"
            "    \"metrics\": {},\n"
            "    \"summary\": \"No shuffle operations\",\n"
            "    \"confidence\": 0.9\n"
            "  },\n"
            "  {\n"
            "    \"analyzer_name\": \"CostAnalyzer\",\n"
            "    \"version\": \"0.1.0\",\n"
            "    \"findings\": [\n"
            "      {\n"
            "        \"id\": \"COST_A\",\n"
            "        \"severity\": \"HIGH\",\n"
            "        \"finding_type\": \"CostRisk\",\n"
            "        \"title\": \"Say \\\"hi\\\"\\there\",\n"
            "        \"description\": \"d\",\n"
            "        \"affected_nodes\": [],\n"
            "        \"recommendation\": null,\n"
            "        \"estimated_impact\": null,\n"
            "        \"confidence\": 0.72\n"
            "      },\n"
            "      {\n"
            "        \"id\": \"COST_B\",\n"
            "        \"severity\": \"CRITICAL\",\n"
            "        \"finding_type\": \"ScalabilityRisk\",\n"
            "        \"title\": \"t\",\n"
            "        \"description\": \"line1\\nline2\",\n"
            "        \"affected_nodes\": [\n"
            "          \"node_a\",\n"
            "          \"node_b\"\n"
            "        ],\n"
            "        \"recommendation\": \"Use a combiner\",\n"
            "        \"estimated_impact\": {\n"
            "          \"latency_multiplier\": null,\n"
            "          \"cost_delta_monthly\": -12.5,\n"
            "          \"affected_records_percent\": null\n"
            "        },\n"
            "        \"confidence\": 0.85\n"
            "      }\n"
            "    ],\n"
            "    \"metrics\": {\n"
            "      \"count\": 3.0,\n"
            "      \"nan\": null,\n"
            "      \"inf\": null,\n"
            "      \"big\": 1e16\n"
            "    },\n"
            "    \"summary\": \"2 findings\",\n"
            "    \"confidence\": 0.9\n"
            "  }\n"
            "]");
}

TEST(ResultsJson, SeverityAndTypeTexts) {
  // Each severity is written as its upper-case name, and the finding type as its enumerator name.
  const std::pair<RiskSeverity, const char*> severities[] = {{RiskSeverity::Info, "INFO"},
                                                             {RiskSeverity::Low, "LOW"},
                                                             {RiskSeverity::Medium, "MEDIUM"},
                                                             {RiskSeverity::High, "HIGH"},
                                                             {RiskSeverity::Critical, "CRITICAL"}};
  for (const auto& [severity, text] : severities) {
    AnalysisResult r = empty_shuffle_result();
    Finding f;
    f.severity = severity;
    f.finding_type = FindingType::AntiPattern;
    r.findings.push_back(f);
    // The rest of the result stays the same, so searching for the substring is enough to find the
    // severity and type.
    const std::string json = compact({r});
    std::string expected = R"("severity":")";
    expected += text;
    expected += R"(","finding_type":"AntiPattern")";
    EXPECT_NE(json.find(expected), std::string::npos) << json;
  }
}

TEST(ResultsJson, InvalidUtf8IsReportedNotWritten) {
  AnalysisResult r = empty_shuffle_result();
  // Byte 0xff can never appear in UTF-8, so both writers must return an error for this summary.
  r.summary = "bad \xff byte";
  EXPECT_FALSE(write_results_compact(std::vector<AnalysisResult>{r}).ok());
  EXPECT_FALSE(write_results_pretty(std::vector<AnalysisResult>{r}).ok());
}

}  // namespace
}  // namespace dadeduzevov
