// The one-word and one-view values a node is made of: they must read exactly
// like the optionals and spans they stand for.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/optional_text.h"
#include "core/ir/pipeline.h"

namespace dadeduzevov {
namespace {

// A kept text is the arena's copy, and reads like the text itself; a part
// of it is kept too. That only an arena or a literal makes one is checked
// when compiling (kept_text_probe.cpp).
TEST(KeptText, ReadsLikeTheTextItKeeps) {
  TextArena arena;
  std::string source = "node_read";
  const KeptText kept = arena.store(source);
  // Overwriting the source after store shows that kept holds the arena's own copy, not a view of
  // source.
  source.assign(source.size(), '?');
  EXPECT_EQ(kept, "node_read");
  EXPECT_EQ(kept, std::string("node_read"));
  EXPECT_EQ(std::string_view("node_read"), kept);
  EXPECT_NE(kept, KeptText("node_sink"));
  // Ordering is by the text: "node_read" sorts before "node_sink" because 'r' precedes 's'.
  EXPECT_LT(kept, KeptText("node_sink"));
  EXPECT_EQ(std::string(kept), "node_read");
  EXPECT_EQ(kept.size(), 9u);
  // "node_" is five characters, so "read" starts at offset 5.
  EXPECT_EQ(kept.find("read"), 5u);

  const KeptText part = kept.substr(5);
  EXPECT_EQ(part, "read");
  // substr points into the same kept bytes instead of storing a second copy.
  EXPECT_EQ(part.data(), kept.data() + 5);

  // A literal becomes a KeptText at compile time; no arena is needed.
  constexpr KeptText literal = "literal";
  EXPECT_EQ(std::string_view(literal), "literal");
  EXPECT_TRUE(KeptText().empty());
  std::ostringstream out;
  out << kept;
  EXPECT_EQ(out.str(), "node_read");
}

struct OptionalTextCase {
  const char* label;
  OptionalText text;
  std::optional<std::string> expected;
};

TEST(OptionalText, TellsAbsentFromEmpty) {
  TextArena arena;
  // An empty text needs no storage, so the arena gives back a null data pointer. The case table
  // below still treats it as present.
  const KeptText kept_empty = arena.store("");  // no data pointer
  ASSERT_EQ(kept_empty.data(), nullptr);
  // Only the default and nullopt are absent. Every empty text is present, whether literal, kept or
  // a default KeptText.
  const OptionalTextCase cases[] = {
      {"default", OptionalText(), std::nullopt},
      {"nullopt", std::nullopt, std::nullopt},
      {"literal empty", "", ""},
      {"kept empty", kept_empty, ""},
      {"default kept text", KeptText(), ""},
      {"text", arena.store("key"), "key"},
  };
  for (const OptionalTextCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.text.has_value(), c.expected.has_value());
    EXPECT_EQ(static_cast<bool>(c.text), c.expected.has_value());
    EXPECT_EQ(c.text == std::nullopt, !c.expected.has_value());
    // "unknown" stands in only for the absent cases, so this separates absent from empty.
    EXPECT_EQ(c.text.value_or("unknown"), c.expected.value_or("unknown"));
    if (c.expected) {
      EXPECT_EQ(*c.text, *c.expected);
      EXPECT_EQ(c.text->size(), c.expected->size());
    }
  }
  OptionalText reset = "x";
  reset.reset();
  EXPECT_FALSE(reset.has_value());
}

TEST(OptionalLine, ReadsLikeAnOptionalIndex) {
  const OptionalLine none;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(none.value_or(7), 7u);
  EXPECT_EQ(std::optional<std::size_t>(none), std::nullopt);

  // 1 << 40 checks that a line above 32 bits survives; 0 checks that a zero line is present, not
  // absent.
  for (const std::size_t line : {std::size_t{0}, std::size_t{4}, std::size_t{1} << 40}) {
    const OptionalLine some = line;
    EXPECT_TRUE(some);
    EXPECT_EQ(*some, line);
    EXPECT_EQ(some, line);
    EXPECT_NE(some, std::nullopt);
    EXPECT_EQ(std::optional<std::size_t>(some), line);
    // Conversion to std::optional and back gives the same value.
    EXPECT_EQ(OptionalLine(std::optional<std::size_t>(line)), some);
  }
  EXPECT_EQ(OptionalLine(std::optional<std::size_t>()), none);
}

constexpr std::string_view kLabel = "windowed_data";

TEST(TextList, ArenaAndStaticListsReadAsSpans) {
  TextArena arena;
  const TextList kept = arena.store_list({"a", "", "bc"});
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(std::vector<std::string_view>(kept.begin(), kept.end()),
            (std::vector<std::string_view>{"a", "", "bc"}));
  EXPECT_EQ(kept[2], "bc");
  const std::span<const std::string_view> span = kept;
  EXPECT_EQ(span.size(), 3u);
  EXPECT_EQ(span.data(), kept.data());

  // An empty list still compares begin equal to end.
  const TextList none = arena.store_list({});
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.begin(), none.end());

  const TextList fixed = static_list<kLabel>();
  ASSERT_EQ(fixed.size(), 1u);
  EXPECT_EQ(fixed[0], "windowed_data");
  // Each call to static_list for one label gives the same storage, so every node shares it.
  EXPECT_EQ(static_list<kLabel>().data(), fixed.data());  // one copy for every node
}

}  // namespace
}  // namespace dadeduzevov
