/*
 * Checks JsonReporter output: an empty list is "[]", and a result is pretty-printed with two-space
 * indents, fields in a fixed order, an empty findings array and no final newline.
 */
#include "core/reporting/json_reporter.h"

#include <gtest/gtest.h>

#include <vector>

namespace dadeduzevov {
namespace {

// confidence is a float that must print as 0.9, so it is written in its shortest form, and the
// metric 3.0 keeps its decimal point.
AnalysisResult shuffle_result() {
  AnalysisResult r;
  r.analyzer_name = "ShuffleAnalyzer";
  r.version = "0.1.0";
  r.metrics.set("count", 3.0);
  r.summary = "No shuffle";
  r.confidence = 0.9f;
  return r;
}

TEST(JsonReporter, EmptyListIsEmptyArray) { EXPECT_EQ(JsonReporter().format({}), "[]"); }

TEST(JsonReporter, PrettyWithTwoSpacesAndNoFinalNewline) {
  const std::vector<AnalysisResult> results{shuffle_result()};
  EXPECT_EQ(JsonReporter().format(results),
            "[\n"
            "  {\n"
            "    \"analyzer_name\": \"ShuffleAnalyzer\",\n"
            "    \"version\": \"0.1.0\",\n"
            "    \"findings\": [],\n"
            "    \"metrics\": {\n"
            "      \"count\": 3.0\n"
            "    },\n"
            "    \"summary\": \"No shuffle\",\n"
            "    \"confidence\": 0.9\n"
            "  }\n"
            "]");
}

// A summary holding a byte that is not valid UTF-8 turns the whole output into "{}" rather than a
// partial array.
TEST(JsonReporter, UnwritableTextGivesEmptyObject) {
  std::vector<AnalysisResult> results{shuffle_result()};
  results[0].summary = "bad \xFF byte";
  EXPECT_EQ(JsonReporter().format(results), "{}");
}

}  // namespace
}  // namespace dadeduzevov
