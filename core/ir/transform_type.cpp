/*
 * Renders a TransformType as one line of text by visiting the variant with DebugVisitor. Each
 * alternative that has fields writes through a temporary FieldWriter, which opens `Name { `, puts
 * `, ` between fields and appends ` }` when it is destroyed. Flatten and Partition write their
 * bare name, and Custom writes `Custom(` with its quoted type. is_custom tests the alternative and
 * its text without building any text.
 */
#include "core/ir/transform_type.h"

#include <fmt/format.h>

#include "core/support/debug_text.h"

namespace dadeduzevov {
namespace {

// Writes `Name { field: value, ... }`, one field at a time.
class FieldWriter {
 public:
  FieldWriter(std::string& out, std::string_view name) : out_(out) {
    out_.append(name);
    out_.append(" { ");
  }
  // The closing brace comes from the destructor, so a writer must be a temporary whose chain ends
  // the statement; the text is complete only once it is destroyed.
  ~FieldWriter() { out_.append(" }"); }
  // A copy would append a second ` }` when it died, so copying is disallowed.
  FieldWriter(const FieldWriter&) = delete;
  FieldWriter& operator=(const FieldWriter&) = delete;

  FieldWriter& text(std::string_view name, std::string_view value) {
    key(name);
    append_debug_quoted(out_, value);
    return *this;
  }
  FieldWriter& flag(std::string_view name, bool value) {
    key(name);
    out_.append(value ? "true" : "false");
    return *this;
  }
  FieldWriter& optional_text(std::string_view name, const OptionalText& value) {
    key(name);
    if (!value) {
      out_.append("None");
    } else {
      out_.append("Some(");
      append_debug_quoted(out_, *value);
      out_.push_back(')');
    }
    return *this;
  }
  FieldWriter& number(std::string_view name, const std::optional<std::uint64_t>& value) {
    key(name);
    if (!value) {
      out_.append("None");
    } else {
      // Formatted straight into the string: 60 gives `Some(60)`.
      fmt::format_to(std::back_inserter(out_), "Some({})", *value);
    }
    return *this;
  }

 private:
  void key(std::string_view name) {
    // The separator goes only between fields: two fields give `a: x, b: y`, with none before the
    // first.
    if (!first_) out_.append(", ");
    first_ = false;
    out_.append(name);
    out_.append(": ");
  }
  std::string& out_;
  bool first_ = true;
};

struct DebugVisitor {
  std::string& out;

  void operator()(const transform::Source& t) const {
    FieldWriter(out, "Source").text("source_type", t.source_type);
  }
  void operator()(const transform::ParDo& t) const {
    FieldWriter(out, "ParDo")
        .text("dofn_name", t.dofn_name)
        .flag("is_stateful", t.is_stateful)
        .flag("has_side_inputs", t.has_side_inputs)
        .flag("has_side_outputs", t.has_side_outputs);
  }
  void operator()(const transform::GroupByKey& t) const {
    FieldWriter(out, "GroupByKey").optional_text("key_expr", t.key_expr);
  }
  void operator()(const transform::CoGroupByKey& t) const {
    FieldWriter(out, "CoGroupByKey").optional_text("key_expr", t.key_expr);
  }
  // With no fields it uses no FieldWriter, so the text is `Flatten` rather than `Flatten {  }`.
  void operator()(const transform::Flatten&) const { out.append("Flatten"); }
  void operator()(const transform::Partition&) const { out.append("Partition"); }
  void operator()(const transform::Windowing& t) const {
    FieldWriter(out, "Windowing")
        .text("window_type", t.window_type)
        .number("duration_sec", t.duration_sec)
        .optional_text("trigger", t.trigger)
        .number("allowed_lateness_sec", t.allowed_lateness_sec)
        .optional_text("accumulation_mode", t.accumulation_mode);
  }
  void operator()(const transform::CombinePerKey& t) const {
    FieldWriter(out, "CombinePerKey").text("combine_fn", t.combine_fn);
  }
  void operator()(const transform::Sink& t) const { FieldWriter(out, "Sink").text("sink_type", t.sink_type); }
  void operator()(const transform::Custom& t) const {
    out.append("Custom(");
    append_debug_quoted(out, t.type);
    out.push_back(')');
  }
};

}  // namespace

std::string debug_text(const TransformType& type) {
  std::string out;
  std::visit(DebugVisitor{out}, type);
  return out;
}

bool is_custom(const TransformType& type, std::string_view type_string) noexcept {
  const auto* custom = std::get_if<transform::Custom>(&type);
  // get_if gives null for every other alternative, so a Source whose text equals `type_string`
  // never matches. The match must be exact.
  return custom != nullptr && custom->type == type_string;
}

}  // namespace dadeduzevov
