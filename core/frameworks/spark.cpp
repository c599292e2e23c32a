// Recognition is by pattern over the text, never by running it. Searches of
// the whole text jump to the first place their pattern can start (a literal
// search) and let RE2 confirm from there; literal alternations are scanned
// directly. The method calls are read in one walk from one match to the
// next, so the text is read a fixed number of times.
#include "core/frameworks/spark.h"

#include <re2/re2.h>

#include <array>

#include "core/frameworks/marker.h"
#include "core/frameworks/scan.h"
#include "core/support/lines.h"
#include "core/support/memory.h"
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

// The method calls the parser looks for, all opening with '.': the wide
// transformations (in kWideOps order), the caching calls, and the settings
// of a streaming query. One walk over their matches answers every question
// about them. No literal holds a second '.', and none is a prefix of another,
// so no two occurrences overlap: the walk meets every occurrence of every
// literal, just as a separate search for each group would.
const LiteralSet& method_calls() {
  static const LiteralSet set{
      {".groupBy("},     {".join("},    {".distinct("}, {".repartition("}, {".coalesce("},
      {".orderBy("},     {".sort("},    {".cache()"},   {".persist("},     {".unpersist("},
      {".writeStream"},  {".trigger("}, {".withWatermark("}};
  return set;
}
constexpr std::array<std::string_view, 7> kWideOps = {
    "groupby", "join", "distinct", "repartition", "coalesce", "orderby", "sort"};
// Indexes of the alternatives of method_calls().
enum Call : std::size_t {
  kGroupBy = 0,
  kJoin = 1,
  kCache = kWideOps.size(),
  kPersist,
  kUnpersist,
  kWriteStream,
  kTrigger,
  kWithWatermark,
};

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

struct JoinLine {
  std::size_t index;
  std::optional<std::string> key;  // copied while the line is in cache
  bool broadcast;
};

struct MethodCalls {
  std::vector<WideLine> wide;   // non-comment lines, for their leftmost wide transformation
  std::vector<JoinLine> joins;  // lines holding ".join(", comment lines too
  std::size_t cache_calls = 0;
  bool group_by = false;  // anywhere, comment lines too
  bool unpersist = false;
  bool write_stream = false;
  bool trigger = false;
  bool watermark = false;
};

// A join line's key and broadcast hint. No word boundary before "on":
// condition='x' names a key too. A string join such as ", ".join(cols) is a
// join line as well.
JoinLine join_line(const LineLocator::Line& line) {
  const auto key = first_group(line.text, "on", join_key());
  // Every hint holds "broadcast"; most lines do not, and skip the search.
  const bool broadcast =
      contains(line.text, "broadcast") &&
      RE2::PartialMatch(re2::StringPiece(line.text.data(), line.text.size()), broadcast_hint());
  return {line.index, key ? std::optional<std::string>(*key) : std::nullopt, broadcast};
}

MethodCalls read_method_calls(std::string_view code) {
  MethodCalls calls;
  LineLocator lines(code);
  LineLocator::Line line;  // the line of the last wide transformation or join
  std::size_t wide_done = 0;  // lines starting before these offsets are recorded
  std::size_t join_done = 0;
  for (std::size_t from = 0;;) {
    const auto m = method_calls().find(code, from);
    if (!m) break;
    from = m->pos + 1;
    const std::size_t call = m->alternative;
    if (call < kWideOps.size()) {
      if (m->pos >= line.next) line = lines.at(m->pos);
      if (m->pos >= wide_done) {
        wide_done = line.next;
        if (!is_comment_line(line.text)) calls.wide.push_back({line.index, call});
      }
      if (call == kJoin && m->pos >= join_done) {
        join_done = line.next;
        calls.joins.push_back(join_line(line));
      }
      calls.group_by = calls.group_by || call == kGroupBy;
      continue;
    }
    switch (call) {
      case kCache:
      case kPersist: ++calls.cache_calls; break;
      case kUnpersist: calls.unpersist = true; break;
      case kWriteStream: calls.write_stream = true; break;
      case kTrigger: calls.trigger = true; break;
      case kWithWatermark: calls.watermark = true; break;
      default: break;
    }
  }
  return calls;
}

MarkerNode wide_transform_node(const WideLine& w, const IdMaker& ids) {
  const std::string_view op = kWideOps[w.op];
  Properties p;
  p.set_text("op", std::string(op));
  return MarkerNode{ids(w.index), "WideTransform_" + std::string(op),
                    transform::Custom{"spark_wide_transform"}, w.index, std::move(p)};
}

MarkerNode join_node(JoinLine& j, const IdMaker& ids) {
  Properties p;
  p.reserve(2);
  if (j.key) {
    p.set_text("key_expr", std::move(*j.key));
  } else {
    p.set_null("key_expr");
  }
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
MarkerNode streaming_query_node(std::string_view code, const MethodCalls& calls) {
  Properties p;
  p.set_bool("has_checkpoint_location", contains(code, "checkpointLocation"));
  p.set_bool("trigger_configured", calls.trigger);
  p.set_optional_text("output_mode", first_group(code, "outputMode(", output_mode()));
  p.set_bool("has_aggregation", calls.group_by);
  p.set_bool("has_watermark", calls.watermark);
  return MarkerNode{make_node_id("spark_streaming_query", 0), "StreamingQuery",
                    transform::Custom{"spark_streaming_query"}, std::nullopt, std::move(p)};
}

std::optional<MarkerNode> cache_usage_node(const MethodCalls& calls) {
  if (calls.cache_calls == 0) return std::nullopt;
  Properties p;
  p.set_unsigned("cache_call_count", calls.cache_calls);
  p.set_bool("has_unpersist", calls.unpersist);
  return MarkerNode{make_node_id("spark_cache_usage", 0), "CacheUsage",
                    transform::Custom{"spark_cache_usage"}, std::nullopt, std::move(p)};
}

}  // namespace

Result<PipelineIR> SparkFrameworkParser::parse(std::string_view code) const {
  if (!is_spark(code)) return Error{std::string(kNotSpark)};
  PipelineIR ir = PipelineIR::create("spark_streaming_pipeline");
  MarkerNode shuffle = shuffle_config_node(code);
  MethodCalls calls = read_method_calls(code);
  std::optional<MarkerNode> threshold = broadcast_threshold_node(code);
  const bool streaming = calls.write_stream;
  std::optional<MarkerNode> query;
  if (streaming) query = streaming_query_node(code, calls);
  std::optional<MarkerNode> cache = cache_usage_node(calls);

  // Node order is behaviour: shuffle config, wide transformations, joins,
  // then threshold, streaming query and cache usage when present.
  reserve_large(ir.nodes, 4 + calls.wide.size() + calls.joins.size());
  append_node(ir, std::move(shuffle));
  const IdMaker wide_ids("spark_wide_transform");
  for (const WideLine& w : calls.wide) append_node(ir, wide_transform_node(w, wide_ids));
  const IdMaker join_ids("spark_join");
  for (JoinLine& j : calls.joins) append_node(ir, join_node(j, join_ids));
  for (auto* node : {&threshold, &query, &cache}) {
    if (*node) append_node(ir, std::move(**node));
  }
  // The edges come after every node: strings freed together are then
  // allocated together, which keeps the allocator's work on a large graph low.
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
