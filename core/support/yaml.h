// One YAML document read with libyaml's event parser into a compact tree.
//
//   Result<yaml::Document> doc = yaml::load_single_document(text);
//   if (doc.ok() && doc.value().root()) walk(doc.value(), *doc.value().root());
//
// Aliases are resolved by reference: an alias becomes the id of the node its
// anchor names, never a copy, so a document of aliases of aliases ("billion
// laughs") costs memory and time in proportion to its text. An anchor is known
// once its node is complete, so an alias inside its own anchored node is an
// unknown anchor (no cycles). Nesting deeper than kMaxDepth is an error.
// Nothing recurses on the input.
//
// Errors: libyaml's own problem text with its position, e.g.
//   mapping values are not allowed in this context at line 1 column 8
// and, worded the same way, "unknown anchor", "recursion limit exceeded" and
// a second document in the text. Positions are 1-based, columns in characters.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/result.h"

namespace dadeduzevov::yaml {

inline constexpr std::size_t kMaxDepth = 128;

using NodeId = std::uint32_t;

// 1-based, as messages show it.
struct Mark {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

enum class Kind : std::uint8_t { Scalar, Sequence, Mapping };

struct Node {
  Kind kind = Kind::Scalar;
  // Scalar only: written plain and not tagged as text, so its type comes from
  // its content (core schema below); any other scalar is text.
  bool plain = false;
  Mark mark;
  // Scalar: its text in the document's text store; containers: their children
  // in the document's child list (a mapping as key, value, key, value...).
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

class Document {
 public:
  // Absent when the text holds no document (empty, comments only).
  std::optional<NodeId> root() const noexcept { return root_; }
  const Node& node(NodeId id) const noexcept { return nodes_[id]; }
  std::string_view text(const Node& scalar) const noexcept {
    return std::string_view(texts_).substr(scalar.first, scalar.count);
  }
  std::span<const NodeId> children(const Node& container) const noexcept {
    return std::span<const NodeId>(children_).subspan(container.first, container.count);
  }

 private:
  friend class Builder;
  std::vector<Node> nodes_;
  std::vector<NodeId> children_;
  std::string texts_;
  std::optional<NodeId> root_;
};

// The text must hold at most one document.
Result<Document> load_single_document(std::string_view text);

// A plain scalar typed by the YAML 1.2 core schema: null (~, null, Null,
// NULL, empty), bool (true/True/TRUE, false/False/FALSE), int ([-+]?[0-9]+,
// 0o[0-7]+, 0x[0-9a-fA-F]+), float ([-+]?(.[0-9]+|[0-9]+(.[0-9]*)?)
// ([eE][-+]?[0-9]+)?, [-+]?.inf, .nan in their three spellings), else text.
struct Scalar {
  enum class Type { Null, Bool, Int, Float, Text } type = Type::Text;
  bool boolean = false;
  // Int: sign and magnitude; the magnitude is absent beyond 64 bits.
  bool negative = false;
  std::optional<std::uint64_t> magnitude;
  double number = 0.0;  // Float
};

Scalar resolve_plain(std::string_view text);

}  // namespace dadeduzevov::yaml
