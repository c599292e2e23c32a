/*
 * Tests YAML plain-scalar resolution and single-document loading. `resolve_plain` maps plain text
 * to core-schema types and keeps an exact unsigned magnitude when it fits. The loaded Document
 * stores nodes by index: mapping children are flat key/value pairs, and an alias yields the
 * anchored node's own index. Errors are returned as messages carrying 1-based line and column
 * marks.
 */
#include "core/support/yaml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace dadeduzevov::yaml {
namespace {

using Type = Scalar::Type;

// `number` is only compared for Int and Float cases.
struct PlainCase {
  std::string_view text;
  Type type;
  double number = 0.0;  // Int and Float
};

TEST(ResolvePlain, CoreSchema) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Keywords resolve only in all-lower, capitalized or all-upper spellings, so "nULL" and "tRue"
  // stay text, and "yes" is not a bool; hex and octal take no sign, underscores are not digits,
  // and "1e999" overflows to infinity instead of failing.
  const PlainCase cases[] = {
      {"", Type::Null},
      {"~", Type::Null},
      {"null", Type::Null},
      {"Null", Type::Null},
      {"NULL", Type::Null},
      {"nULL", Type::Text},
      {"true", Type::Bool},
      {"True", Type::Bool},
      {"FALSE", Type::Bool},
      {"tRue", Type::Text},
      {"yes", Type::Text},
      {"0", Type::Int, 0},
      {"+12", Type::Int, 12},
      {"-12", Type::Int, -12},
      {"007", Type::Int, 7},
      {"0o17", Type::Int, 15},
      {"0x1F", Type::Int, 31},
      {"0x", Type::Text},
      {"0o8", Type::Text},
      {"-0x1", Type::Text},
      {"1_000", Type::Text},
      {"1.5", Type::Float, 1.5},
      {".5", Type::Float, 0.5},
      {"1.", Type::Float, 1.0},
      {"-1e3", Type::Float, -1000},
      {"1E-2", Type::Float, 0.01},
      {"1e999", Type::Float, kInf},
      {"-.inf", Type::Float, -kInf},
      {"+.Inf", Type::Float, kInf},
      {".INF", Type::Float, kInf},
      {".Nan", Type::Text},
      {"-.nan", Type::Text},
      {"1.5.5", Type::Text},
      {"e3", Type::Text},
      {".", Type::Text},
      {"1e", Type::Text},
      {"hotkey", Type::Text},
  };
  for (const auto& c : cases) {
    const Scalar s = resolve_plain(c.text);
    EXPECT_EQ(s.type, c.type) << c.text;
    if (c.type == Type::Int || c.type == Type::Float) {
      EXPECT_EQ(s.number, c.number) << c.text;
    }
  }
  EXPECT_TRUE(resolve_plain("True").boolean);
  EXPECT_FALSE(resolve_plain("false").boolean);
  EXPECT_TRUE(std::isnan(resolve_plain(".NaN").number));
  const Scalar negative = resolve_plain("-12");
  EXPECT_TRUE(negative.negative);
  EXPECT_EQ(negative.magnitude, 12u);
  // One past UINT64_MAX is still an Int, but `magnitude` is empty and only the double
  // approximation remains.
  EXPECT_EQ(resolve_plain("18446744073709551615").magnitude, UINT64_MAX);
  const Scalar big = resolve_plain("18446744073709551616");
  EXPECT_EQ(big.type, Type::Int);
  EXPECT_FALSE(big.magnitude.has_value());
  EXPECT_EQ(big.number, 18446744073709551616.0);
}

// Records a test failure on a load error and returns an empty Document so the caller can go on.
Document load(std::string_view text) {
  Result<Document> r = load_single_document(text);
  EXPECT_TRUE(r.ok()) << r.message();
  return r.ok() ? std::move(r).value() : Document();
}

TEST(LoadDocument, NoDocumentHasNoRoot) {
  // Comments and blank lines alone give no root, while a lone "---" gives an empty plain scalar
  // root.
  for (std::string_view text : {"", "# only\n\n# comments\n", "\n"}) {
    EXPECT_FALSE(load(text).root().has_value()) << text;
  }
  const Document marker = load("---\n");
  ASSERT_TRUE(marker.root().has_value());
  const Node& root = marker.node(*marker.root());
  EXPECT_EQ(root.kind, Kind::Scalar);
  EXPECT_TRUE(root.plain);
  EXPECT_EQ(marker.text(root), "");
}

TEST(LoadDocument, TreeWithMarksStylesAndSharedAliases) {
  const Document doc = load("a: &x [1, 'two']\nb: *x\n\"c\": !!str 3\n");
  const Node& root = doc.node(*doc.root());
  ASSERT_EQ(root.kind, Kind::Mapping);
  const auto entries = doc.children(root);
  // Three key/value pairs give six flat entries; entries[1] and entries[3] are the values of "a"
  // and "b".
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(doc.text(doc.node(entries[0])), "a");
  EXPECT_EQ(entries[1], entries[3]);  // the alias is the anchored node itself
  const Node& list = doc.node(entries[1]);
  EXPECT_EQ(list.kind, Kind::Sequence);
  // Lines and columns are 1-based, and the sequence's mark is where its "&x" begins, column 4.
  EXPECT_EQ(list.mark.line, 1u);
  EXPECT_EQ(list.mark.column, 4u);
  const auto items = doc.children(list);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(doc.node(items[0]).plain);
  EXPECT_FALSE(doc.node(items[1]).plain);
  EXPECT_EQ(doc.text(doc.node(items[1])), "two");
  EXPECT_FALSE(doc.node(entries[4]).plain);  // quoted key
  EXPECT_FALSE(doc.node(entries[5]).plain);  // tagged as text
  EXPECT_EQ(doc.node(entries[5]).mark.line, 3u);
}

TEST(LoadDocument, BillionLaughsStaysSmall) {
  std::string text = "a: &a [lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (char level = 'b'; level <= 'z'; ++level) {
    text += std::string(1, level) + ": &" + level + " [";
    // Each level is a sequence of nine aliases to the level before.
    for (int i = 0; i < 9; ++i) text += std::string(i ? ", *" : "*") + static_cast<char>(level - 1);
    text += "]\n";
  }
  const Document doc = load(text);
  // 9^26 leaves if expanded; by reference each alias is one child entry.
  const auto entries = doc.children(doc.node(*doc.root()));
  // Keys a through z give 52 entries; entries[51] is z's value and its first child is y's value,
  // entries[49].
  ASSERT_EQ(entries.size(), 52u);
  EXPECT_EQ(doc.children(doc.node(entries[51])).size(), 9u);
  EXPECT_EQ(doc.children(doc.node(entries[51]))[0], entries[49]);
}

TEST(LoadDocument, AnchorRedefinedLaterWins) {
  // An alias resolves to the most recent definition of its anchor.
  const Document doc = load("- &x 1\n- &x 2\n- *x\n");
  const auto items = doc.children(doc.node(*doc.root()));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2], items[1]);
}

struct ErrorCase {
  std::string text;
  std::string_view message;
};

TEST(LoadDocument, Errors) {
  const ErrorCase cases[] = {
      {std::string(128, '[') + std::string(128, ']'), ""},
      {std::string(129, '['), "recursion limit exceeded at line 1 column 129"},
      {std::string(1'000'000, '['), "recursion limit exceeded at line 1 column 129"},
      {"a:\n" +
           [] {
             std::string deep;
             // Line i is indented 2*i spaces, nesting one sequence deeper each line.
             for (int i = 1; i <= 130; ++i)
               deep += std::string(static_cast<std::size_t>(2 * i), ' ') + "- \n";
             return deep;
           }(),
       "recursion limit exceeded at line 129 column 257"},
      {"a: 1\n---\nb: 2\n",
       "deserializing from YAML containing more than one document is not supported at line 2 column 1"},
      {"a: *nope\n", "unknown anchor at line 1 column 4"},
      {"a: &x [*x]\n", "unknown anchor at line 1 column 8"},
      {"a: b: c\n", "mapping values are not allowed in this context at line 1 column 5"},
      {"a: [1\n",
       "did not find expected ',' or ']' at line 2 column 1, while parsing a flow sequence at line 1 column 4"},
      {"\t- x\n",
       "found character that cannot start any token at line 1 column 1, while scanning for the next token"},
      {std::string("a: x\0y", 6), "control characters are not allowed at line 1 column 5"},
      {"\xc3\xa9: \xff\n", "invalid leading UTF-8 octet at line 1 column 4"},
  };
  for (const auto& c : cases) {
    const Result<Document> r = load_single_document(c.text);
    // An empty message means the text must load.
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok()) << c.text.substr(0, 40) << (r.ok() ? "" : r.message());
    } else {
      ASSERT_FALSE(r.ok()) << c.text.substr(0, 40);
      EXPECT_EQ(r.message(), c.message);
    }
  }
}

}  // namespace
}  // namespace dadeduzevov::yaml
