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
const RE2& shuffle_partitions() { return compiled<R"(shuffle\.partitions["']?\s*,\s*["']?(\d+))">(); }
const RE2& broadcast_hint() { return compiled<R"(broadcast\(|\.hint\(\s*["']broadcast["'])">(); }
const RE2& broadcast_threshold() {
  return compiled<R"(autoBroadcastJoinThreshold["']?\s*,\s*["']?(-?\d+))">();
}
const RE2& join_key() { return compiled<R"(on\s*=\s*["']([^"']+)["'])">(); }
const RE2& output_mode() { return compiled<R"(outputMode\(\s*["'](append|update|complete)["'])">(); }

// The method calls the parser looks for, all opening with '.': the wide
// transformations (in kWideOps order), the caching calls, and the settings
// of a streaming query. One walk over their matches answers every question
// about them. No literal holds a second '.', and none is a prefix of another,
// so no two occurrences overlap: the walk meets every occurrence of every
// literal, just as a separate search for each group would.
const LiteralSet& method_calls() {
  static const LiteralSet set{{".groupBy("},      {".join("},      {".distinct("},   {".repartition("},
                              {".coalesce("},     {".orderBy("},   {".sort("},       {".cache()"},
                              {".persist("},      {".unpersist("}, {".writeStream"}, {".trigger("},
                              {".withWatermark("}};
  return set;
}
constexpr std::array<std::string_view, 7> kWideOps = {"groupby",  "join",    "distinct", "repartition",
                                                      "coalesce", "orderby", "sort"};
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
  return contains(code, "pyspark") || contains(code, "SparkSession") || contains(code, "SparkContext");
}

// Present always, first; null when no count is set or it does not fit.
TransformNode shuffle_config_node(std::string_view code, PipelineIR& ir) {
  PropertiesBuilder p;
  p.set_optional_unsigned("shuffle_partitions",
                          first_count(code, "shuffle.partitions", shuffle_partitions()));
  return marker_node(single_id(ir, "spark_shuffle_config"), "ShuffleConfig",
                     transform::Custom{"spark_shuffle_config"}, std::nullopt, ir.keep_properties(p));
}

// Per-line facts are gathered first and become nodes once their number is
// known, so the node list is sized once. A join's properties are kept as it
// is found, while its line is in cache.
struct WideLine {
  std::size_t index;
  std::size_t op;  // index into kWideOps
};

struct JoinLine {
  std::size_t index;
  Properties properties;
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
// join line as well. Joins without a key share their properties.
class JoinLines {
 public:
  explicit JoinLines(PipelineIR& ir) : ir_(ir) {}

  JoinLine operator()(const LineLocator::Line& line) {
    const auto key = first_group(line.text, "on", join_key());
    // Every hint holds "broadcast"; most lines do not, and skip the search.
    const bool broadcast =
        contains(line.text, "broadcast") &&
        RE2::PartialMatch(re2::StringPiece(line.text.data(), line.text.size()), broadcast_hint());
    const auto fill = [&](PropertiesBuilder& p) {
      p.set_optional_text("key_expr", key);
      p.set_bool("is_broadcast", broadcast);
    };
    if (!key) return {line.index, without_key_[broadcast ? 1 : 0].get(ir_, fill)};
    built_.clear();
    fill(built_);
    return {line.index, ir_.keep_properties(built_)};
  }

 private:
  PipelineIR& ir_;
  PropertiesBuilder built_;
  SharedProperties without_key_[2];  // not broadcast, broadcast
};

MethodCalls read_method_calls(std::string_view code, PipelineIR& ir) {
  MethodCalls calls;
  LineLocator lines(code);
  LineLocator::Line line;     // the line of the last wide transformation or join
  std::size_t wide_done = 0;  // lines starting before these offsets are recorded
  std::size_t join_done = 0;
  JoinLines join_line(ir);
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

// The nodes of one operation share their name and properties, kept once.
class WideNodes {
 public:
  TransformNode operator()(PipelineIR& ir, const WideLine& w) {
    const std::string_view op = kWideOps[w.op];
    KeptText& name = names_[w.op];
    if (name.empty()) name = ir.keep("WideTransform_" + std::string(op));
    const Properties p = properties_[w.op].get(ir, [&](PropertiesBuilder& b) { b.set_text("op", op); });
    return marker_node(ids_(ir, w.index), name, transform::Custom{"spark_wide_transform"}, w.index, p);
  }

 private:
  IdMaker ids_{"spark_wide_transform"};
  std::array<KeptText, kWideOps.size()> names_{};
  std::array<SharedProperties, kWideOps.size()> properties_{};
};

// Only when the job sets it; -1 (disabled) stays a negative number.
std::optional<TransformNode> broadcast_threshold_node(std::string_view code, PipelineIR& ir) {
  const auto bytes = first_group(code, "autoBroadcastJoinThreshold", broadcast_threshold());
  if (!bytes) return std::nullopt;
  PropertiesBuilder p;
  p.set_optional_signed("threshold_bytes", parse_i64(*bytes));
  return marker_node(single_id(ir, "spark_broadcast_threshold"), "BroadcastThresholdConfig",
                     transform::Custom{"spark_broadcast_threshold_config"}, std::nullopt,
                     ir.keep_properties(p));
}

// Every setting is searched in the whole text, not tied to the query.
TransformNode streaming_query_node(std::string_view code, const MethodCalls& calls, PipelineIR& ir) {
  PropertiesBuilder p;
  p.set_bool("has_checkpoint_location", contains(code, "checkpointLocation"));
  p.set_bool("trigger_configured", calls.trigger);
  p.set_optional_text("output_mode", first_group(code, "outputMode(", output_mode()));
  p.set_bool("has_aggregation", calls.group_by);
  p.set_bool("has_watermark", calls.watermark);
  return marker_node(single_id(ir, "spark_streaming_query"), "StreamingQuery",
                     transform::Custom{"spark_streaming_query"}, std::nullopt, ir.keep_properties(p));
}

std::optional<TransformNode> cache_usage_node(const MethodCalls& calls, PipelineIR& ir) {
  if (calls.cache_calls == 0) return std::nullopt;
  PropertiesBuilder p;
  p.set_unsigned("cache_call_count", calls.cache_calls);
  p.set_bool("has_unpersist", calls.unpersist);
  return marker_node(single_id(ir, "spark_cache_usage"), "CacheUsage", transform::Custom{"spark_cache_usage"},
                     std::nullopt, ir.keep_properties(p));
}

}  // namespace

Result<PipelineIR> SparkFrameworkParser::parse(std::string_view code) const {
  if (!is_spark(code)) return Error{std::string(kNotSpark)};
  PipelineIR ir = PipelineIR::create("spark_streaming_pipeline");
  const TransformNode shuffle = shuffle_config_node(code, ir);
  const MethodCalls calls = read_method_calls(code, ir);
  const std::optional<TransformNode> threshold = broadcast_threshold_node(code, ir);
  const bool streaming = calls.write_stream;
  const std::optional<TransformNode> query =
      streaming ? std::optional(streaming_query_node(code, calls, ir)) : std::nullopt;
  const std::optional<TransformNode> cache = cache_usage_node(calls, ir);

  // Node order is behaviour: shuffle config, wide transformations, joins,
  // then threshold, streaming query and cache usage when present.
  reserve_large(ir.nodes, 4 + calls.wide.size() + calls.joins.size());
  ir.nodes.push_back(shuffle);
  WideNodes wide_nodes;
  for (const WideLine& w : calls.wide) ir.nodes.push_back(wide_nodes(ir, w));
  IdMaker join_ids("spark_join");
  for (const JoinLine& j : calls.joins) {
    ir.nodes.push_back(
        marker_node(join_ids(ir, j.index), "Join", transform::Custom{"spark_join"}, j.index, j.properties));
  }
  for (const auto* node : {&threshold, &query, &cache}) {
    if (*node) ir.nodes.push_back(**node);
  }
  chain_edges(ir);

  auto& attributes = ir.metadata.attributes;
  attributes["framework"] = "spark";
  attributes["sources"] = std::to_string(streaming_sources().count(code));
  attributes["is_streaming"] = streaming ? "true" : "false";
  return ir;
}

std::vector<const re2::RE2*> SparkFrameworkParser::patterns() {
  return {&shuffle_partitions(), &broadcast_hint(), &broadcast_threshold(), &join_key(), &output_mode()};
}

}  // namespace dadeduzevov
