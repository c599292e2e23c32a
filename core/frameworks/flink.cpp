// Recognition is by pattern over the text, never by running it. Each search
// below jumps to the first place its pattern can start (a literal search) and
// lets RE2 confirm from there; literal alternations are scanned directly.
// Per-line facts walk from one candidate line to the next, so the text is
// read a fixed number of times whatever it holds.
#include "core/frameworks/flink.h"

#include <re2/re2.h>

#include "core/frameworks/marker.h"
#include "core/frameworks/scan.h"
#include "core/support/lines.h"
#include "core/support/memory.h"
#include "core/support/numbers.h"
#include "core/support/unicode.h"

namespace dadeduzevov {
namespace {

using namespace frameworks;  // NOLINT: the helpers of this parser family

constexpr std::string_view kNotFlink =
    "No Flink DataStream/Table API constructs (pyflink import or StreamExecutionEnvironment) "
    "detected in code";

// Patterns compiled once per process; each begins with the literal passed
// beside it to `first_group`.
const RE2& checkpointing() { return compiled<R"(enable_checkpointing\(\s*(\d+))">(); }
const RE2& checkpoint_mode() { return compiled<R"(CheckpointingMode\.(EXACTLY_ONCE|AT_LEAST_ONCE))">(); }
const RE2& checkpoint_timeout() { return compiled<R"(set_checkpoint_timeout\(\s*(\d+))">(); }
const RE2& min_pause() { return compiled<R"(set_min_pause_between_checkpoints\(\s*(\d+))">(); }
const RE2& rocksdb_incremental() {
  return compiled<R"(RocksDBStateBackend\(\s*(True|False|true|false)\s*\))">();
}
const RE2& rocksdb_path_incremental() {
  return compiled<R"(RocksDBStateBackend\([^,)]*,\s*(True|False|true|false)\s*\))">();
}
const RE2& bounded_watermark() {
  return compiled<R"(for_bounded_out_of_orderness\(\s*Duration\.of_seconds\(\s*(\d+))">();
}
const RE2& bounded_watermark_java() {
  return compiled<R"(forBoundedOutOfOrderness\(\s*Duration\.ofSeconds\(\s*(\d+))">();
}
const RE2& time_seconds() { return compiled<R"(Time\.seconds\(\s*(\d+))">(); }
const RE2& time_minutes() { return compiled<R"(Time\.minutes\(\s*(\d+))">(); }

// Literal alternations. "Timer" must end a word: "Timers" is not a timer.
const LiteralSet& stateful_operators() {
  static const LiteralSet set{
      {"KeyedProcessFunction"}, {"ProcessWindowFunction"}, {"ValueState"},   {"ListState"},  {"MapState"},
      {"ReducingState"},        {"AggregatingState"},      {"TimerService"}, {"Timer", true}};
  return set;
}

// Every backend name ends in this, the longest one 15 bytes after its start.
constexpr std::string_view kBackendCore = "StateBackend";
constexpr std::size_t kBackendLongestPrefix =
    std::string_view("EmbeddedRocksDBStateBackend").size() - kBackendCore.size();
const LiteralSet& state_backends() {
  static const LiteralSet set{{"EmbeddedRocksDBStateBackend"},
                              {"RocksDBStateBackend"},
                              {"HashMapStateBackend"},
                              {"MemoryStateBackend"},
                              {"FsStateBackend"}};
  return set;
}

// Every window assigner ends in this.
constexpr std::string_view kWindowCore = "Windows";
const LiteralSet& window_assigners() {
  static const LiteralSet set{{"TumblingEventTimeWindows"},
                              {"SlidingEventTimeWindows"},
                              {"EventTimeSessionWindows"},
                              {"TumblingProcessingTimeWindows"},
                              {"SlidingProcessingTimeWindows"},
                              {"ProcessingTimeSessionWindows"},
                              {"SessionWindows"}};
  return set;
}

bool is_flink(std::string_view code) noexcept {
  return contains(code, "pyflink") || contains(code, "StreamExecutionEnvironment");
}

// The mode, timeout and pause settings are looked at only when checkpointing is enabled.
std::optional<TransformNode> checkpoint_node(std::string_view code, PipelineIR& ir) {
  constexpr std::string_view kLead = "enable_checkpointing(";
  const auto interval = first_group(code, kLead, checkpointing());
  if (!interval) return std::nullopt;
  PropertiesBuilder p;
  p.set_optional_unsigned("interval_ms", parse_u64(*interval));
  p.set_optional_text("mode", first_group(code, "CheckpointingMode.", checkpoint_mode()));
  p.set_optional_unsigned("timeout_ms", first_count(code, "set_checkpoint_timeout(", checkpoint_timeout()));
  p.set_optional_unsigned("min_pause_ms",
                          first_count(code, "set_min_pause_between_checkpoints(", min_pause()));
  return marker_node(single_id(ir, "flink_checkpoint_config"), "CheckpointConfig",
                     transform::Custom{"flink_checkpoint_config"},
                     frameworks::first_matching_line(code, kLead, checkpointing()), ir.keep_properties(p));
}

std::optional<TransformNode> state_backend_node(std::string_view code, PipelineIR& ir) {
  const std::size_t core = find_literal(code, kBackendCore);
  if (core == std::string_view::npos) return std::nullopt;
  // No backend name can start further back than its longest prefix.
  const auto backend =
      state_backends().find(code, core > kBackendLongestPrefix ? core - kBackendLongestPrefix : 0);
  if (!backend) return std::nullopt;
  PropertiesBuilder p;
  p.set_text("backend", backend->text);
  std::optional<bool> incremental;
  if (contains(backend->text, "RocksDB")) {
    constexpr std::string_view kLead = "RocksDBStateBackend(";
    auto flag = first_group(code, kLead, rocksdb_incremental());
    if (!flag) flag = first_group(code, kLead, rocksdb_path_incremental());
    if (flag) incremental = to_lower(*flag) == "true";
  }
  p.set_optional_bool("incremental", incremental);
  // A literal never spans lines, so the leftmost match is on the first line that has one.
  return marker_node(single_id(ir, "flink_state_backend"), "StateBackend",
                     transform::Custom{"flink_state_backend"}, LineLocator(code).at(backend->pos).index,
                     ir.keep_properties(p));
}

// The snake-case bound wins wherever it stands, even when its number does not parse.
std::optional<TransformNode> watermark_node(std::string_view code, PipelineIR& ir) {
  std::string_view strategy = "bounded_out_of_orderness";
  std::optional<std::uint64_t> bound;
  auto seconds = first_group(code, "for_bounded_out_of_orderness(", bounded_watermark());
  if (!seconds) seconds = first_group(code, "forBoundedOutOfOrderness(", bounded_watermark_java());
  if (seconds) {
    bound = parse_u64(*seconds);
  } else if (contains(code, "for_monotonous_timestamps(") || contains(code, "forMonotonousTimestamps(")) {
    strategy = "monotonous";
  } else {
    return std::nullopt;
  }
  PropertiesBuilder p;
  p.set_text("strategy", strategy);
  p.set_optional_unsigned("out_of_orderness_sec", bound);
  return marker_node(single_id(ir, "flink_watermark"), "WatermarkStrategy",
                     transform::Custom{"flink_watermark"}, std::nullopt, ir.keep_properties(p));
}

// Per-line facts are gathered first and become nodes once their number is
// known, so the node list is sized once. Their properties are kept as they
// are found, while the line is in cache.
struct KeyedLine {
  std::size_t index;
  Properties properties;
};

// Non-comment lines with `.key_by(...)`, for their first call: the key is
// the text up to the first ")", so nested parentheses cut it short.
std::vector<KeyedLine> find_keyed_lines(std::string_view code, PipelineIR& ir) {
  constexpr std::string_view kCall = ".key_by(";
  std::vector<KeyedLine> found;
  SharedProperties no_key;
  PropertiesBuilder built;
  for_each_line_with(code, kCall, [&](const LineLocator::Line& line, std::size_t pos) {
    if (is_comment_line(line.text)) return;
    // Later calls on the line close at the same ")" or not at all.
    const std::size_t open = pos + kCall.size() - static_cast<std::size_t>(line.text.data() - code.data());
    const std::size_t close = line.text.find(')', open);
    if (close == std::string_view::npos) return;
    const std::string_view key = trim(line.text.substr(open, close - open));
    if (key.empty()) {
      found.push_back({line.index, no_key.get(ir, [](PropertiesBuilder& p) { p.set_null("key_expr"); })});
      return;
    }
    built.clear();
    built.set_text("key_expr", key);
    found.push_back({line.index, ir.keep_properties(built)});
  });
  return found;
}

struct WindowLine {
  std::size_t index;
  std::string_view assigner;  // the class name matched, not the line
  std::optional<std::uint64_t> duration_sec;
};

// Seconds win over minutes wherever they stand in the line; a seconds value
// that does not parse falls through to minutes. A minutes value whose
// seconds leave the 64-bit range gives no duration rather than a wrapped,
// meaningless one.
std::optional<std::uint64_t> window_seconds(std::string_view line) noexcept {
  if (auto seconds = first_count(line, "Time.seconds(", time_seconds())) return seconds;
  auto minutes = first_count(line, "Time.minutes(", time_minutes());
  if (!minutes || *minutes > UINT64_MAX / 60) return std::nullopt;
  return *minutes * 60;
}

// Lines (comment lines too) with a window assigner, for the leftmost one.
std::vector<WindowLine> find_window_lines(std::string_view code) {
  std::vector<WindowLine> found;
  for_each_line_with(code, kWindowCore, [&](const LineLocator::Line& line, std::size_t) {
    if (const auto assigner = window_assigners().find(line.text)) {
      found.push_back({line.index, assigner->text, window_seconds(line.text)});
    }
  });
  return found;
}

constexpr std::string_view kKeyedStream = "keyed_stream";
constexpr std::string_view kWindowedStream = "windowed_stream";

// The time domain is "processing" or "event": two sets of properties serve every window.
class WindowNodes {
 public:
  TransformNode operator()(PipelineIR& ir, const WindowLine& w) {
    const std::string_view m = w.assigner;
    transform::Windowing window;
    window.window_type = contains(m, "Sliding")   ? KeptText("sliding")
                         : contains(m, "Session") ? KeptText("session")
                                                  : KeptText("tumbling");
    window.duration_sec = w.duration_sec;
    const bool processing = contains(m, "ProcessingTime");
    const Properties p = domains_[processing ? 1 : 0].get(
        ir, [&](PropertiesBuilder& b) { b.set_text("time_domain", processing ? "processing" : "event"); });
    return marker_node(ids_(ir, w.index), "Window", std::move(window), w.index, p,
                       static_list<kWindowedStream>());
  }

 private:
  IdMaker ids_{"flink_window"};
  SharedProperties domains_[2];  // event, processing
};

}  // namespace

Result<PipelineIR> FlinkFrameworkParser::parse(std::string_view code) const {
  if (!is_flink(code)) return Error{std::string(kNotFlink)};
  PipelineIR ir = PipelineIR::create("flink_pipeline");
  std::optional<TransformNode> checkpoint = checkpoint_node(code, ir);
  std::optional<TransformNode> backend = state_backend_node(code, ir);
  const std::vector<KeyedLine> keyed = find_keyed_lines(code, ir);
  std::optional<TransformNode> watermark = watermark_node(code, ir);
  const std::vector<WindowLine> windows = find_window_lines(code);

  // Node order is behaviour: checkpoint, backend, keyed state, watermark, windows.
  reserve_large(ir.nodes, 3 + keyed.size() + windows.size());
  if (checkpoint) ir.nodes.push_back(*checkpoint);
  if (backend) ir.nodes.push_back(*backend);
  IdMaker keyed_ids("flink_keyed_state");
  for (const KeyedLine& k : keyed) {
    ir.nodes.push_back(marker_node(keyed_ids(ir, k.index), "KeyBy", transform::Custom{"flink_keyed_state"},
                                   k.index, k.properties, static_list<kKeyedStream>()));
  }
  if (watermark) ir.nodes.push_back(*watermark);
  WindowNodes window_nodes;
  for (const WindowLine& w : windows) ir.nodes.push_back(window_nodes(ir, w));
  chain_edges(ir);

  // Keyed state makes a job stateful but is not an operator of its own.
  const std::size_t operators = stateful_operators().count(code);
  auto& attributes = ir.metadata.attributes;
  attributes["framework"] = "flink";
  attributes["has_state"] = operators > 0 || !keyed.empty() ? "true" : "false";
  attributes["stateful_operator_count"] = std::to_string(operators);
  return ir;
}

std::vector<const re2::RE2*> FlinkFrameworkParser::patterns() {
  return {&checkpointing(),     &checkpoint_mode(),        &checkpoint_timeout(),
          &min_pause(),         &rocksdb_incremental(),    &rocksdb_path_incremental(),
          &bounded_watermark(), &bounded_watermark_java(), &time_seconds(),
          &time_minutes()};
}

}  // namespace dadeduzevov
