// Recognition is by pattern over the text, never by running it. Searches of
// the whole text jump to the first place their pattern can start (a literal
// search) and let RE2 confirm from there; literal alternations are scanned
// directly. The wide-transformation and join passes walk from one candidate
// line to the next, so the text is read a fixed number of times.
#include "core/support/memory.h"
#include "core/frameworks/spark.h"

#include <re2/re2.h>

#include <array>

#include "core/frameworks/marker.h"
#include "core/frameworks/scan.h"
#include "core/support/lines.h"
#include "core/support/numbers.h"

namespace dadeduzevov {
namespace {

using namespace frameworks;  // NOLINT: the helpers of this parser family

constexpr std::string_view kNotSpark =
    "No PySpark constructs (pyspark import, SparkSession, or SparkContext) detected in code";

// Patterns compiled once per process; each begins with the literal passed
// beside it to `first_group`, except the broadcast hint, only tested for.
const RE2& shuffle_partitions() {
  return compiled<R"(shuffle\.partitions["']?\s*,\s*["']?(\d+))">();
}
const RE2& broadcast_hint() { return compiled<R"(broadcast\(|\.hint\(\s*["']broadcast["'])">(); }
const RE2& broadcast_threshold() {
  return compiled<R"(autoBroadcastJoinThreshold["']?\s*,\s*["']?(-?\d+))">();
}
const RE2& join_key() { return compiled<R"(on\s*=\s*["']([^"']+)["'])">(); }
const RE2& output_mode() {
  return compiled<R"(outputMode\(\s*["'](append|update|complete)["'])">();
}

// Literal alternations, with the op name of each wide transformation.
const LiteralSet& wide_transforms() {
  static const LiteralSet set{{".groupBy("},  {".join("},     {".distinct("}, {".repartition("},
                              {".coalesce("}, {".orderBy("}, {".sort("}};
  return set;
}
constexpr std::array<std::string_view, 7> kWideOps = {
    "groupby", "join", "distinct", "repartition", "coalesce", "orderby", "sort"};

const LiteralSet& cache_calls() {
  static const LiteralSet set{{".cache()"}, {".persist("}};
  return set;
}

// Counted inside longer words too: "generate" holds a "rate".
const LiteralSet& streaming_sources() {
  static const LiteralSet set{{"readStream"}, {"kafka"}, {"socket"}, {"rate"}};
  return set;
}

bool is_spark(std::string_view code) noexcept {
  return contains(code, "pyspark") || contains(code, "SparkSession") ||
         contains(code, "SparkContext");
}

// Present always, first; null when no count is set or it does not fit.
MarkerNode shuffle_config_node(std::string_view code) {
  Properties p;
  p.set_optional_unsigned("shuffle_partitions",
                          first_count(code, "shuffle.partitions", shuffle_partitions()));
  return MarkerNode{make_node_id("spark_shuffle_config", 0), "ShuffleConfig",
                    transform::Custom{"spark_shuffle_config"}, std::nullopt, std::move(p)};
}

// Per-line facts are gathered first and become nodes once their number is
// known, so the node list is sized once.
struct WideLine {
  std::size_t index;
  std::size_t op;  // index into kWideOps
};

// Non-comment lines with a wide transformation, for the leftmost one.
std::vector<WideLine> find_wide_lines(std::string_view code) {
  std::vector<WideLine> found;
  std::size_t op = 0;  // the alternative of the last find
  const auto find = [&op](std::string_view text, std::size_t from) {
    const auto match = wide_transforms().find(text, from);
    if (!match) return std::string_view::npos;
    op = match->alternative;
    return match->pos;
  };
  for_each_line_found(code, find, [&](const LineLocator::Line& line, std::size_t) {
    if (!is_comment_line(line.text)) found.push_back({line.index, op});
  });
  return found;
}

struct JoinLine {
  std::size_t index;
  std::optional<std::string_view> key;
  bool broadcast;
};

// Lines holding ".join(", comment lines included: a string join such as
// ", ".join(cols) counts too.
std::vector<JoinLine> find_join_lines(std::string_view code) {
  std::vector<JoinLine> found;
  for_each_line_with(code, ".join(", [&](const LineLocator::Line& line, std::size_t) {
    // No word boundary before "on": condition='x' names a key too.
    const auto key = first_group(line.text, "on", join_key());
    // Every hint holds "broadcast"; most lines do not, and skip the search.
    const bool broadcast =
        contains(line.text, "broadcast") &&
        RE2::PartialMatch(re2::StringPiece(line.text.data(), line.text.size()), broadcast_hint());
    found.push_back({line.index, key, broadcast});
  });
  return found;
}

MarkerNode wide_transform_node(const WideLine& w, const IdMaker& ids) {
  const std::string_view op = kWideOps[w.op];
  Properties p;
  p.set_text("op", std::string(op));
  return MarkerNode{ids(w.index), "WideTransform_" + std::string(op),
                    transform::Custom{"spark_wide_transform"}, w.index, std::move(p)};
}

MarkerNode join_node(const JoinLine& j, const IdMaker& ids) {
  Properties p;
  p.reserve(2);
  p.set_optional_text("key_expr", j.key);
  p.set_bool("is_broadcast", j.broadcast);
  return MarkerNode{ids(j.index), "Join", transform::Custom{"spark_join"}, j.index, std::move(p)};
}

// Only when the job sets it; -1 (disabled) stays a negative number.
std::optional<MarkerNode> broadcast_threshold_node(std::string_view code) {
  const auto bytes = first_group(code, "autoBroadcastJoinThreshold", broadcast_threshold());
  if (!bytes) return std::nullopt;
  Properties p;
  p.set_optional_signed("threshold_bytes", parse_i64(*bytes));
  return MarkerNode{make_node_id("spark_broadcast_threshold", 0), "BroadcastThresholdConfig",
                    transform::Custom{"spark_broadcast_threshold_config"}, std::nullopt,
                    std::move(p)};
}

// Every setting is searched in the whole text, not tied to the query.
MarkerNode streaming_query_node(std::string_view code) {
  Properties p;
  p.set_bool("has_checkpoint_location", contains(code, "checkpointLocation"));
  p.set_bool("trigger_configured", contains(code, ".trigger("));
  p.set_optional_text("output_mode", first_group(code, "outputMode(", output_mode()));
  p.set_bool("has_aggregation", contains(code, ".groupBy("));
  p.set_bool("has_watermark", contains(code, ".withWatermark("));
  return MarkerNode{make_node_id("spark_streaming_query", 0), "StreamingQuery",
                    transform::Custom{"spark_streaming_query"}, std::nullopt, std::move(p)};
}

std::optional<MarkerNode> cache_usage_node(std::string_view code) {
  const std::size_t calls = cache_calls().count(code);
  if (calls == 0) return std::nullopt;
  Properties p;
  p.set_unsigned("cache_call_count", calls);
  p.set_bool("has_unpersist", contains(code, ".unpersist("));
  return MarkerNode{make_node_id("spark_cache_usage", 0), "CacheUsage",
                    transform::Custom{"spark_cache_usage"}, std::nullopt, std::move(p)};
}

}  // namespace

Result<PipelineIR> SparkFrameworkParser::parse(std::string_view code) const {
  if (!is_spark(code)) return Error{std::string(kNotSpark)};
  PipelineIR ir = PipelineIR::create("spark_streaming_pipeline");
  MarkerNode shuffle = shuffle_config_node(code);
  const std::vector<WideLine> wide = find_wide_lines(code);
  const std::vector<JoinLine> joins = find_join_lines(code);
  std::optional<MarkerNode> threshold = broadcast_threshold_node(code);
  const bool streaming = contains(code, ".writeStream");
  std::optional<MarkerNode> query;
  if (streaming) query = streaming_query_node(code);
  std::optional<MarkerNode> cache = cache_usage_node(code);

  // Node order is behaviour: shuffle config, wide transformations, joins,
  // then threshold, streaming query and cache usage when present.
  reserve_large(ir.nodes, 4 + wide.size() + joins.size());
  append_node(ir, std::move(shuffle));
  const IdMaker wide_ids("spark_wide_transform");
  for (const WideLine& w : wide) append_node(ir, wide_transform_node(w, wide_ids));
  const IdMaker join_ids("spark_join");
  for (const JoinLine& j : joins) append_node(ir, join_node(j, join_ids));
  for (auto* node : {&threshold, &query, &cache}) {
    if (*node) append_node(ir, std::move(**node));
  }
  chain_edges(ir);

  auto& attributes = ir.metadata.attributes;
  attributes["framework"] = "spark";
  attributes["sources"] = std::to_string(streaming_sources().count(code));
  attributes["is_streaming"] = streaming ? "true" : "false";
  return ir;
}

std::vector<const re2::RE2*> SparkFrameworkParser::patterns() {
  return {&shuffle_partitions(), &broadcast_hint(), &broadcast_threshold(), &join_key(),
          &output_mode()};
}

}  // namespace dadeduzevov
