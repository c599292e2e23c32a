// Result lists in, result lists out. The id sets and the merge map live only
// for one call, and their iteration order never reaches the caller: counts
// are order-free and merged results come out sorted by name.
#include "python/functions/result_sets.h"

#include <string.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/support/unicode.h"
#include "python/classes/record_type.h"
#include "python/classes/result_records.h"
#include "python/convert.h"

namespace dadeduzevov::py {
namespace {

using Results = std::vector<AnalysisResult>;
using IdSet = std::unordered_set<std::string_view>;

// The distinct finding ids of `results`, viewing the texts stored there.
IdSet finding_ids(const Results& results) {
  IdSet ids;
  for (const AnalysisResult& result : results) {
    for (const Finding& finding : result.findings) ids.insert(finding.id);
  }
  return ids;
}

// Keeps the findings whose flag in `keep` is set; the flags run over all
// findings of all results, in order.
void keep_flagged(Results& results, const std::vector<bool>& keep) {
  std::size_t flag = 0;
  for (AnalysisResult& result : results) {
    std::vector<Finding>& findings = result.findings;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < findings.size(); ++i) {
      if (!keep[flag++]) continue;
      if (kept != i) findings[kept] = std::move(findings[i]);
      ++kept;
    }
    findings.erase(findings.begin() + static_cast<std::ptrdiff_t>(kept), findings.end());
  }
}

}  // namespace

Ref filter_findings_by_severity(const Arguments& args) {
  auto results = args.results(0);
  if (!results) return {};
  const auto min_severity = args.uint32(1);
  if (!min_severity) return {};
  for (AnalysisResult& result : *results) {
    std::erase_if(result.findings,
                  [&](const Finding& finding) { return score(finding.severity) < *min_severity; });
  }
  return convert_analysis_results(std::move(*results));
}

Ref deduplicate_findings(const Arguments& args) {
  auto results = args.results(0);
  if (!results) return {};
  // Decide every finding first, while the ids in the set still view the
  // findings where they stand; then compact.
  IdSet seen;
  std::vector<bool> keep;
  for (const AnalysisResult& result : *results) {
    for (const Finding& finding : result.findings) keep.push_back(seen.insert(finding.id).second);
  }
  keep_flagged(*results, keep);
  return convert_analysis_results(std::move(*results));
}

Ref compare_results(const Arguments& args) {
  const auto old_results = args.results(0);
  if (!old_results) return {};
  const auto new_results = args.results(1);
  if (!new_results) return {};
  const IdSet old_ids = finding_ids(*old_results);
  const IdSet new_ids = finding_ids(*new_results);
  ResultComparison comparison;
  for (std::string_view id : new_ids) {
    if (old_ids.contains(id)) ++comparison.findings_unchanged;
  }
  comparison.findings_added = new_ids.size() - comparison.findings_unchanged;
  comparison.findings_removed = old_ids.size() - comparison.findings_unchanged;
  // Severities are not compared: severity_changed stays 0.
  return make_record(result_comparison_type(), comparison);
}

Ref search_findings(const Arguments& args) {
  auto results = args.results(0);
  if (!results) return {};
  const auto query = args.text(1);
  if (!query) return {};
  const std::string needle = to_lower(*query);
  std::string lowered;
  auto contains = [&](std::string_view text) {
    lowered.clear();
    append_lower(text, lowered);
    // An empty query is contained in every text, the empty one included.
    // memmem stays linear in the text whatever the query (two-way search for
    // long queries), where a naive find is quadratic.
    return needle.empty() || memmem(lowered.data(), lowered.size(), needle.data(), needle.size()) != nullptr;
  };
  std::vector<Finding> hits;
  for (AnalysisResult& result : *results) {
    for (Finding& finding : result.findings) {
      if (contains(finding.title) || contains(finding.description)) {
        hits.push_back(std::move(finding));
      }
    }
  }
  return convert_findings(std::move(hits));
}

Ref merge_results(const Arguments& args) {
  auto sets = args.result_sets(0);
  if (!sets) return {};
  // std::string compares through char_traits<char>, byte by byte as unsigned
  // values, so the map's order is the byte order of the names.
  std::map<std::string, AnalysisResult, std::less<>> merged;
  for (Results& set : *sets) {
    for (AnalysisResult& result : set) {
      auto found = merged.find(result.analyzer_name);
      if (found == merged.end()) {
        std::string name = result.analyzer_name;
        merged.emplace(std::move(name), std::move(result));
        continue;
      }
      // Only the findings of a later result with the same name are kept.
      std::vector<Finding>& findings = found->second.findings;
      findings.insert(findings.end(), std::make_move_iterator(result.findings.begin()),
                      std::make_move_iterator(result.findings.end()));
    }
  }
  Results out;
  out.reserve(merged.size());
  for (auto& entry : merged) out.push_back(std::move(entry.second));
  return convert_analysis_results(std::move(out));
}

}  // namespace dadeduzevov::py
