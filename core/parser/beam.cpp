// Every question the recognisers ask of a line is "does it contain one of
// these literal words": the import test, and the ParDo, GroupByKey, window
// and sink tests, are alternations of literals. So a search of the whole
// text for the first two bytes of a trigger word picks the lines worth
// reading, and the same search within such a line stops only where a
// trigger word can open; nothing is compiled.
#include "core/parser/beam.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/support/lines.h"
#include "core/support/memory.h"
#include "core/support/numbers.h"
#include "core/support/unicode.h"

namespace dadeduzevov {
namespace {

constexpr std::string_view kNoImport = "No Apache Beam imports detected in code";

// Pipelines give about one node per 150 bytes of source. Reserving for one
// per 128 covers most files without regrowth while keeping the address space
// asked for up front near the size of what is built (a denser file just
// regrows once).
constexpr std::size_t kBytesPerNodeEstimate = 128;

bool contains(std::string_view text, std::string_view word) noexcept {
  return text.find(word) != std::string_view::npos;
}

bool has_beam_import(std::string_view code) noexcept {
  return contains(code, "import apache_beam") || contains(code, "from apache_beam");
}

// Which trigger words a trimmed line holds.
struct LineFacts {
  bool read_text = false, read_bigquery = false, read_pubsub = false;
  bool pardo = false, group_by_key = false, combine_per_key = false, co_group_by_key = false;
  bool windowing = false, fixed = false, sliding = false, session = false;
  bool write_text = false, write_bigquery = false, write_pubsub = false, beam_io_write = false;
  bool flatten = false, partition = false;

  bool any() const noexcept {
    return read_text || read_bigquery || read_pubsub || pardo || group_by_key || combine_per_key ||
           co_group_by_key || windowing || fixed || sliding || session || write_text || write_bigquery ||
           write_pubsub || beam_io_write || flatten || partition;
  }
  bool window() const noexcept { return windowing || fixed || sliding || session; }
  bool source() const noexcept { return read_text || read_bigquery || read_pubsub; }
  bool sink() const noexcept { return write_text || write_bigquery || write_pubsub || beam_io_write; }
};

// Every word `scan` tests for, each opening a case of its switch.
constexpr std::string_view kTriggerWords[] = {
    "ReadFrom",  "ParDo", "Partition",    "GroupByKey", "CombinePerKey",  "CoGroupByKey",
    "Windowing", "Write", "FixedWindows", "Flatten",    "SlidingWindows", "SessionWindows"};

// Row: a first byte; bit: a second byte. Set where a trigger word opens with
// the two, so that a line without such a pair is skipped unread.
constexpr auto kTriggerPairs = [] {
  std::array<std::array<std::uint64_t, 4>, 256> t{};
  for (std::string_view word : kTriggerWords) {
    const auto second = static_cast<unsigned char>(word[1]);
    t[static_cast<unsigned char>(word[0])][second / 64] |= std::uint64_t{1} << (second % 64);
  }
  return t;
}();

bool opens_trigger(unsigned char first, unsigned char second) noexcept {
  return ((kTriggerPairs[first][second / 64] >> (second % 64)) & 1) != 0;
}

// Offset of the first place at or after `from` where a trigger word can
// start, or npos. Every trigger word opens with an upper-case ASCII letter,
// which ordinary code holds few of: sixteen bytes at a time are tested for
// one, and only those are looked at.
std::size_t find_trigger(std::string_view text, std::size_t from) noexcept {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
#if defined(__SSE2__)
  // 'A'..'Z' moved to the bottom of the signed byte range.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - 'A'));
  const __m128i past_z = _mm_set1_epi8(static_cast<char>(-128 + 26));
  // A byte after the sixteen must exist: the second byte of a pair.
  for (; from + 16 < text.size(); from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const __m128i upper = _mm_cmplt_epi8(_mm_add_epi8(block, shift), past_z);
    for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(upper)); mask != 0; mask &= mask - 1) {
      const std::size_t pos = from + static_cast<std::size_t>(std::countr_zero(mask));
      if (opens_trigger(data[pos], data[pos + 1])) return pos;
    }
  }
#endif
  for (; from + 1 < text.size(); ++from) {
    if (opens_trigger(data[from], data[from + 1])) return from;
  }
  return std::string_view::npos;
}

bool at(std::string_view line, std::size_t i, std::string_view word) noexcept {
  return line.size() - i >= word.size() && std::memcmp(line.data() + i, word.data(), word.size()) == 0;
}

LineFacts scan(std::string_view line) noexcept {
  LineFacts f;
  // Only places where the first two bytes of a trigger word stand are
  // visited; every word tested below is one of those trigger words.
  for (std::size_t i = find_trigger(line, 0); i != std::string_view::npos; i = find_trigger(line, i + 1)) {
    switch (line[i]) {
      case 'R':
        if (at(line, i, "ReadFrom")) {
          f.read_text |= at(line, i + 8, "Text");
          f.read_bigquery |= at(line, i + 8, "BigQuery");
          f.read_pubsub |= at(line, i + 8, "PubSub");
        }
        break;
      case 'P':
        f.pardo |= at(line, i, "ParDo");
        f.partition |= at(line, i, "Partition");
        break;
      case 'G': f.group_by_key |= at(line, i, "GroupByKey"); break;
      case 'C':
        f.combine_per_key |= at(line, i, "CombinePerKey");
        f.co_group_by_key |= at(line, i, "CoGroupByKey");
        break;
      case 'W':
        f.windowing |= at(line, i, "Windowing");
        if (at(line, i, "Write")) {
          f.write_text |= at(line, i + 5, "ToText");
          f.write_bigquery |= at(line, i + 5, "ToBigQuery");
          f.write_pubsub |= at(line, i + 5, "ToPubSub");
          f.beam_io_write |= i >= 8 && at(line, i - 8, "beam.io.");
        }
        break;
      case 'F':
        f.fixed |= at(line, i, "FixedWindows");
        f.flatten |= at(line, i, "Flatten");
        break;
      case 'S':
        f.sliding |= at(line, i, "SlidingWindows");
        f.session |= at(line, i, "SessionWindows");
        break;
      default: break;
    }
  }
  return f;
}

// The text strictly between the first `open` and the first ')' after it,
// trimmed; absent when either is missing.
std::optional<std::string_view> between(std::string_view line DADEDUZEVOV_LIFETIME_BOUND,
                                        std::string_view open) noexcept {
  const std::size_t start = line.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t inner = start + open.size();
  const std::size_t close = line.find(')', inner);
  if (close == std::string_view::npos) return std::nullopt;
  return trim(line.substr(inner, close - inner));
}

std::optional<std::uint64_t> seconds_after(std::string_view line, std::string_view open) noexcept {
  const auto text = between(line, open);
  return text ? parse_u64(*text) : std::nullopt;
}

// The output labels that are the same for every node of a kind.
constexpr std::string_view kGrouped = "grouped_data";
constexpr std::string_view kCombined = "combined_data";
constexpr std::string_view kCogrouped = "cogrouped_data";
constexpr std::string_view kWindowed = "windowed_data";
constexpr std::string_view kFlattened = "flattened_data";
constexpr std::string_view kPartitioned = "partitioned_data";

// Appends the nodes of one line after another. A name taken from the line
// is kept with its id, built in a buffer reused from node to node; a fixed
// name is a literal, and every node bearing it shares one kept id.
class NodeAppender {
 public:
  explicit NodeAppender(PipelineIR& ir) : ir_(ir) {}

  void start_line(std::size_t line_number) { line_number_ = line_number; }

  // A text of the line (which the graph does not keep) kept by the graph.
  KeptText keep(std::string_view text) { return ir_.keep(text); }
  OptionalText keep(std::optional<std::string_view> text) {
    return text ? OptionalText(keep(*text)) : std::nullopt;
  }

  // `prefix` followed by `rest`, kept as one text.
  KeptText keep_joined(std::string_view prefix, std::string_view rest) {
    scratch_.assign(prefix);
    scratch_ += rest;
    return keep(std::string_view(scratch_));
  }

  // A node named by a text of the line, whose only output is its own name.
  void add_named_output(std::string_view name, TransformType type) {
    const KeptText kept_name = keep(name);
    scratch_.clear();
    append_node_id(kept_name, scratch_);
    TransformNode& node = add(kept_name, keep(std::string_view(scratch_)), std::move(type), {});
    node.outputs = ir_.keep_list({kept_name});
  }
  // A node of a fixed name, a literal.
  void add_fixed(KeptText name, TransformType type, TextList outputs) {
    add(name, fixed_id(name), std::move(type), outputs);
  }

 private:
  TransformNode& add(KeptText name, KeptText id, TransformType type, TextList outputs) {
    // Built in place rather than moved in: a node is 160 bytes.
    TransformNode& node = ir_.nodes.emplace_back();
    node.name = name;
    node.id = id;
    node.node_type = std::move(type);
    node.outputs = outputs;
    node.line_number = line_number_;
    return node;
  }

  KeptText fixed_id(std::string_view name) {
    for (const auto& [known, id] : fixed_ids_) {
      if (known == name) return id;
    }
    return fixed_ids_.emplace_back(name, ir_.keep(BeamPipelineParser::generate_id(name))).second;
  }

  PipelineIR& ir_;
  std::size_t line_number_ = 0;
  std::string scratch_;  // a text being built, before the graph keeps it
  std::vector<std::pair<std::string_view, KeptText>> fixed_ids_;  // a handful of names
};

void parse_line(std::string_view line, const LineFacts& f, NodeAppender& nodes) {
  // a: a source; its name is the text before the line's first '='.
  if (f.source()) {
    const std::size_t eq = line.find('=');
    const std::string_view name = eq == std::string_view::npos ? line : trim(line.substr(0, eq));
    const KeptText type = f.read_text       ? KeptText("text_file")
                          : f.read_bigquery ? KeptText("bigquery")
                                            : KeptText("pubsub");
    nodes.add_named_output(name, transform::Source{type});
  }
  // b: a ParDo, named after its DoFn.
  if (f.pardo) {
    constexpr std::string_view kPrefix = "ParDo_";
    // The DoFn's name is the end of the node's name: one kept text serves both.
    const KeptText kept_name =
        nodes.keep_joined(kPrefix, BeamPipelineParser::extract_dofn_name(line).value_or("DoFn"));
    transform::ParDo pardo{kept_name.substr(kPrefix.size()),
                           contains(line, "@beam.utils.timestamp_utils") || contains(line, "StateSpec") ||
                               contains(line, "TimerSpec"),
                           contains(line, "beam.pvalue.AsSingleton") || contains(line, "beam.pvalue.AsIter"),
                           contains(line, "beam.pvalue.TaggedOutput")};
    nodes.add_named_output(kept_name, std::move(pardo));
  }
  // c: also fires inside "CoGroupByKey", which then gives a second node below.
  if (f.group_by_key) {
    nodes.add_fixed("GroupByKey", transform::GroupByKey{nodes.keep(between(line, "("))},
                    static_list<kGrouped>());
  }
  if (f.combine_per_key) {
    const auto fn = BeamPipelineParser::extract_dofn_name(line);
    nodes.add_fixed("CombinePerKey", transform::CombinePerKey{nodes.keep(fn.value_or("CombineFn"))},
                    static_list<kCombined>());
  }
  if (f.co_group_by_key) {
    nodes.add_fixed("CoGroupByKey", transform::CoGroupByKey{}, static_list<kCogrouped>());
  }
  if (f.window()) {
    transform::Windowing w;
    w.window_type = f.fixed     ? KeptText("fixed")
                    : f.sliding ? KeptText("sliding")
                    : f.session ? KeptText("session")
                                : KeptText("global");
    w.duration_sec = seconds_after(line, "seconds(");
    w.allowed_lateness_sec = seconds_after(line, "allowed_lateness(");
    nodes.add_fixed("Windowing", std::move(w), static_list<kWindowed>());
  }
  if (f.sink()) {
    const KeptText type = f.write_bigquery ? KeptText("bigquery")
                          : f.write_pubsub ? KeptText("pubsub")
                          : f.write_text   ? KeptText("text")
                                           : KeptText("unknown");
    nodes.add_fixed("Sink", transform::Sink{type}, {});
  }
  if (f.flatten) nodes.add_fixed("Flatten", transform::Flatten{}, static_list<kFlattened>());
  if (f.partition) nodes.add_fixed("Partition", transform::Partition{}, static_list<kPartitioned>());
}

}  // namespace

std::optional<std::string_view> BeamPipelineParser::extract_dofn_name(std::string_view line) noexcept {
  return between(line, "(");
}

Result<PipelineIR> BeamPipelineParser::parse(std::string_view code) const {
  PipelineIR ir = PipelineIR::create("beam_pipeline");
  if (!has_beam_import(code)) return Error{std::string(kNoImport)};

  // The node list is sized once from the text's length: regrowing it on a
  // large input costs more than the scan itself, and capacity that is never
  // filled is never touched, so over-estimating is cheap.
  reserve_large(ir.nodes, code.size() / kBytesPerNodeEstimate + 1);
  // A line can give a node only if a trigger word opens somewhere in it, so
  // only such lines are read; most lines of a module hold none.
  NodeAppender nodes(ir);
  for_each_line_found(code, find_trigger, [&](const LineLocator::Line& raw, std::size_t) {
    const std::string_view line = trim(raw.text);
    if (line.empty() || line.front() == '#') return;
    const LineFacts facts = scan(line);
    if (!facts.any()) return;
    nodes.start_line(raw.index);
    parse_line(line, facts, nodes);
  });
  chain_edges(ir);
  return ir;
}

}  // namespace dadeduzevov
