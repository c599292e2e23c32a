/*
 * Builds the report in two stages. A tallying pass keeps pointers to Critical and High findings,
 * which are listed in full in the order met, and only counts Medium and Low ones. A writing pass
 * then appends sections to one growing string, leaving out each severity section that has nothing
 * in it. Numbers are written with the shared fixed-point formatter, and the pointers are only used
 * within the call.
 */
#include "core/reporting/text_reporter.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/support/format.h"

namespace dadeduzevov {
namespace {

// Each emoji, bullet and arrow is a single code point, spelled out in UTF-8.
constexpr std::string_view kHeader = "=== DaDeduzevov Analysis Report ===\n\n";
constexpr std::string_view kCriticalHeading = "\xF0\x9F\x94\xB4 CRITICAL ISSUES\n";       // U+1F534
constexpr std::string_view kHighHeading = "\xF0\x9F\x9F\xA0 HIGH PRIORITY ISSUES\n";      // U+1F7E0
constexpr std::string_view kMediumHeading = "\xF0\x9F\x9F\xA1 MEDIUM PRIORITY ISSUES\n";  // U+1F7E1
constexpr std::string_view kLowHeading = "\xF0\x9F\x9F\xA2 LOW PRIORITY ISSUES\n";        // U+1F7E2
constexpr std::string_view kBullet = "  \xE2\x80\xA2 ";                                   // U+2022
constexpr std::string_view kArrow = "    \xE2\x86\x92 ";                                  // U+2192
constexpr std::string_view kMetricsHeading = "=== Analysis Metrics ===\n\n";

// The weight sum over 50, capped at 100, truncated; in 32-bit float as the
// score has always been computed, so it reaches 1 only at a sum of 50.
std::uint32_t risk_score(std::span<const AnalysisResult> results) {
  // Each finding adds its severity's weight from score(), summed as unsigned 32-bit over all
  // results.
  std::uint32_t weights = 0;
  for (const AnalysisResult& r : results) {
    for (const Finding& f : r.findings) weights += score(f.severity);
  }
  // Findings whose weights sum to 120 give 2.4, which truncates to 2. The cap of 100 applies only
  // from a sum of 5000.
  const float scaled = std::min(static_cast<float>(weights) / 50.0f, 100.0f);
  return static_cast<std::uint32_t>(scaled);
}

// Writes the count in decimal between two fixed texts, so every counted line is built without a
// format string.
void append_count_line(std::string& out, std::string_view before, std::size_t count, std::string_view after) {
  out += before;
  out += std::to_string(count);
  out += after;
}

// Adds prefix, text and a newline; the text is inserted without escaping.
void append_line(std::string& out, std::string_view prefix, std::string_view text) {
  out += prefix;
  out += text;
  out += '\n';
}

}  // namespace

std::string TextReporter::format(std::span<const AnalysisResult> results) const {
  // Pointers point into the caller's results, so those results must stay unchanged until format
  // returns.
  std::vector<const Finding*> critical, high;
  std::size_t total = 0, medium = 0, low = 0;
  for (const AnalysisResult& r : results) {
    // The total includes Info findings, which appear in no section of their own.
    total += r.findings.size();
    for (const Finding& f : r.findings) {
      switch (f.severity) {
        case RiskSeverity::Critical: critical.push_back(&f); break;
        case RiskSeverity::High: high.push_back(&f); break;
        case RiskSeverity::Medium: ++medium; break;
        case RiskSeverity::Low: ++low; break;
        case RiskSeverity::Info: break;  // counted in the totals only
      }
    }
  }

  std::string out(kHeader);
  // The score is computed by a second walk over the same results.
  append_count_line(out, "Overall Risk Score: ", risk_score(results), "/100\n");
  append_count_line(out, "Total Findings: ", total, "\n\n");

  if (!critical.empty()) {
    out += kCriticalHeading;
    append_count_line(out, "Found ", critical.size(), " critical issue(s):\n\n");
    for (const Finding* f : critical) {
      append_line(out, kBullet, f->title);
      append_line(out, "    ", f->description);
      if (f->recommendation) append_line(out, kArrow, *f->recommendation);
      // A confidence of 0.125 becomes 12.5, which ties to even and prints as "12%".
      out += "    Confidence: ";
      // The product is taken in 32-bit float, then rounded half to even.
      append_fixed(out, static_cast<double>(f->confidence * 100.0f), 0);
      out += "%\n\n";
    }
  }
  // High findings show only their title and recommendation, with no description or confidence. One
  // blank line closes the whole section.
  if (!high.empty()) {
    out += kHighHeading;
    append_count_line(out, "Found ", high.size(), " high-priority issue(s):\n\n");
    for (const Finding* f : high) {
      append_line(out, kBullet, f->title);
      if (f->recommendation) append_line(out, kArrow, *f->recommendation);
    }
    out += '\n';
  }
  if (medium != 0) {
    out += kMediumHeading;
    append_count_line(out, "Found ", medium, " medium-priority issue(s). Review when convenient.\n\n");
  }
  if (low != 0) {
    out += kLowHeading;
    append_count_line(out, "Found ", low, " low-priority issue(s).\n\n");
  }

  // Analyzers appear in the given order. Each metric is printed with two decimals, so 3.14159
  // prints as "3.14".
  out += kMetricsHeading;
  for (const AnalysisResult& r : results) {
    out += r.analyzer_name;
    append_line(out, ": ", r.summary);
    for (const auto& [name, value] : r.metrics) {
      out += "  ";
      out += name;
      out += ": ";
      append_fixed(out, value, 2);
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

}  // namespace dadeduzevov
