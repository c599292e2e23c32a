// Helpers of the Flink and Spark parser tests. One-line descriptions of marker nodes,
// so that a case states its whole expected graph as a few strings:
//   KeyBy node_flink_keyed_state_12 @12 key_expr="lambda r: r.user_id"
// The JSON type of every property shows: null, true/false, integers bare,
// strings in double quotes. Window nodes add their Windowing fields.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/ir/pipeline.h"

namespace dadeduzevov::test_support {

inline std::string describe(const PropertyValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return "null";
  if (const bool* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (const auto* n = std::get_if<JsonInteger>(&value)) {
    std::string out = n->negative ? "-" : "";
    out += std::to_string(n->magnitude);
    return out;
  }
  if (const double* d = std::get_if<double>(&value)) return std::to_string(*d);
  std::string out = "\"";
  out += std::get<KeptText>(value);
  return out + "\"";
}

inline std::string describe(const TransformNode& node) {
  std::string out = std::string(node.name) + " " + std::string(node.id) + " @";
  out += node.line_number ? std::to_string(*node.line_number) : "-";
  if (const auto* w = std::get_if<transform::Windowing>(&node.node_type)) {
    out += ' ';
    out += w->window_type;
    out += '/';
    out += w->duration_sec ? std::to_string(*w->duration_sec) : "-";
  }
  for (const auto& [key, value] : node.properties.entries()) {
    out += ' ';
    out += key;
    out += '=';
    out += describe(value);
  }
  return out;
}

inline std::vector<std::string> describe(const PipelineIR& ir) {
  std::vector<std::string> out;
  for (const TransformNode& node : ir.nodes) out.push_back(describe(node));
  return out;
}

// Parses `body` followed by a last comment line holding `sign`, the word the
// parser detects its framework by, so that line numbers are those of the body.
template <class Parser>
PipelineIR parse_with_sign(std::string_view body, std::string_view sign) {
  std::string code(body);
  code += "\n# ";
  code += sign;
  code += '\n';
  auto r = Parser().parse(code);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.message());
  return r.ok() ? std::move(r).value() : PipelineIR{};
}

}  // namespace dadeduzevov::test_support
