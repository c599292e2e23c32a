// Helpers of the plain reference parsers that the Flink and Spark parser
// tests compare against: the text split into lines one by one, each pattern
// run by RE2 over the whole text or one line, with no shortcut of any kind.
// Slow and simple on purpose; only for small random texts.
#pragma once

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/frameworks/scan.h"
#include "core/ir/pipeline.h"
#include "core/support/unicode.h"
#include "tests/core/frameworks/describe.h"
#include "tests/core/ir/graph_builders.h"

namespace dadeduzevov::test_support {

// Lines as every parser numbers them: split at each line feed, a carriage
// return directly before it dropped, a final line feed opening no further line.
inline std::vector<std::string_view> plain_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

inline bool plain_is_comment(std::string_view line) {
  const std::string_view t = trim_start(line);
  return !t.empty() && t.front() == '#';
}

// A pattern as written, compiled with its \d and \s in Unicode form.
class Pattern {
 public:
  explicit Pattern(std::string_view text) : re_(frameworks::unicode_pattern(text)) {}
  bool ok() const { return re_.ok(); }

  bool matches(std::string_view text) const {
    return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), re_);
  }
  // Group `group` (0: the whole match) of the first match.
  std::optional<std::string_view> first(std::string_view text, int group = 1) const {
    re2::StringPiece found[2];
    if (!re_.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, found,
                   group + 1)) {
      return std::nullopt;
    }
    return std::string_view(found[group].data(), found[group].size());
  }
  // Non-overlapping matches, left to right; `keep` may refuse a match found
  // at a position, and the search then goes on from the next position.
  template <class Keep>
  std::size_t count(std::string_view text, Keep keep) const {
    std::size_t n = 0;
    std::size_t from = 0;
    re2::StringPiece m;
    while (from <= text.size() &&
           re_.Match(re2::StringPiece(text.data(), text.size()), from, text.size(), RE2::UNANCHORED, &m, 1)) {
      const auto pos = static_cast<std::size_t>(m.data() - text.data());
      if (!keep(pos, std::string_view(m.data(), m.size()))) {
        from = pos + 1;
        continue;
      }
      ++n;
      from = pos + (m.empty() ? 1 : m.size());
    }
    return n;
  }
  std::size_t count(std::string_view text) const {
    return count(text, [](std::size_t, std::string_view) { return true; });
  }

 private:
  RE2 re_;
};

// The first line index on which `p` matches within the line alone.
inline std::optional<std::size_t> plain_first_line(const std::vector<std::string_view>& lines,
                                                   const Pattern& p) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (p.matches(lines[i])) return i;
  }
  return std::nullopt;
}

// Parses random texts of up to 40 pieces drawn from `vocabulary` with Parser
// and with `reference` (text -> optional PipelineIR, absent for a refused
// text), and expects the same graph from both.
template <class Parser, class Reference>
void expect_agreement_on_random_texts(std::uint32_t seed, const std::vector<std::string_view>& vocabulary,
                                      Reference reference) {
  std::mt19937 rng(seed);
  for (int round = 0; round < 4000; ++round) {
    std::string code;
    const std::size_t pieces = rng() % 41;
    for (std::size_t i = 0; i < pieces; ++i) code += vocabulary[rng() % vocabulary.size()];
    const std::optional<PipelineIR> expected = reference(code);
    const auto got = Parser().parse(code);
    ASSERT_EQ(got.ok(), expected.has_value()) << code;
    if (!expected) continue;
    const PipelineIR& ir = got.value();
    ASSERT_EQ(ir.name, expected->name) << code;
    ASSERT_EQ(describe(ir), describe(*expected)) << code;
    for (std::size_t i = 0; i < ir.nodes.size(); ++i) {
      ASSERT_EQ(debug_text(ir.nodes[i].node_type), debug_text(expected->nodes[i].node_type)) << code;
      ASSERT_EQ(texts(ir.nodes[i].outputs), texts(expected->nodes[i].outputs)) << code;
    }
    ASSERT_EQ(ir.edges.size(), expected->edges.size()) << code;
    ASSERT_EQ(ir.metadata.attributes, expected->metadata.attributes) << code;
  }
}

// A node whose texts and properties `ir`, the graph it goes into, keeps.
inline TransformNode plain_node(PipelineIR& ir, std::string_view id, std::string_view name,
                                TransformType type, std::optional<std::size_t> line,
                                const PropertiesBuilder& properties,
                                const std::vector<std::string>& outputs = {}) {
  TransformNode node;
  node.id = ir.keep(id);
  node.name = ir.keep(name);
  node.node_type = std::move(type);
  node.line_number = line;
  node.properties = ir.keep_properties(properties);
  node.outputs = ir.keep_list(std::vector<std::string_view>(outputs.begin(), outputs.end()));
  return node;
}

}  // namespace dadeduzevov::test_support
