/*
 * Checks debug_text for each TransformType variant, with strings in Rust-like debug form: text
 * quoted and escaped, and optionals shown as None or Some(...). Also pins the variant's
 * alternative order.
 */
#include "core/ir/transform_type.h"

#include <gtest/gtest.h>

namespace dadeduzevov {
namespace {

TEST(DebugText, EveryVariant) {
  EXPECT_EQ(debug_text(transform::Source{"pubsub"}), "Source { source_type: \"pubsub\" }");
  EXPECT_EQ(debug_text(transform::ParDo{"MyFn(", false, false, false}),
            "ParDo { dofn_name: \"MyFn(\", is_stateful: false, has_side_inputs: false, "
            "has_side_outputs: false }");
  // A quote inside dofn_name is escaped as \" in the output.
  EXPECT_EQ(debug_text(transform::ParDo{"Fn(\"", true, true, true}),
            "ParDo { dofn_name: \"Fn(\\\"\", is_stateful: true, has_side_inputs: true, "
            "has_side_outputs: true }");
  EXPECT_EQ(debug_text(transform::GroupByKey{}), "GroupByKey { key_expr: None }");
  // An empty key_expr prints as Some(""), kept apart from the absent None.
  EXPECT_EQ(debug_text(transform::GroupByKey{""}), "GroupByKey { key_expr: Some(\"\") }");
  EXPECT_EQ(debug_text(transform::CoGroupByKey{"k"}), "CoGroupByKey { key_expr: Some(\"k\") }");
  EXPECT_EQ(debug_text(transform::Flatten{}), "Flatten");
  EXPECT_EQ(debug_text(transform::Partition{}), "Partition");
  EXPECT_EQ(debug_text(transform::Windowing{"fixed", 60, std::nullopt, std::nullopt, std::nullopt}),
            "Windowing { window_type: \"fixed\", duration_sec: Some(60), trigger: None, "
            "allowed_lateness_sec: None, accumulation_mode: None }");
  // UINT64_MAX is printed as its full decimal value, not truncated or wrapped.
  EXPECT_EQ(debug_text(transform::Windowing{"global", std::nullopt, "t", UINT64_MAX, "acc"}),
            "Windowing { window_type: \"global\", duration_sec: None, trigger: Some(\"t\"), "
            "allowed_lateness_sec: Some(18446744073709551615), accumulation_mode: Some(\"acc\") }");
  EXPECT_EQ(debug_text(transform::CombinePerKey{"sum"}), "CombinePerKey { combine_fn: \"sum\" }");
  EXPECT_EQ(debug_text(transform::Sink{"bigquery"}), "Sink { sink_type: \"bigquery\" }");
  EXPECT_EQ(debug_text(transform::Custom{"flink_keyed_state"}), "Custom(\"flink_keyed_state\")");
}

// These indices fix the alternative order: Source is 0, Flatten is 4 and Custom is 9. Inserting or
// reordering variants changes them.
TEST(DebugText, VariantOrder) {
  EXPECT_EQ(TransformType(transform::Source{}).index(), 0u);
  EXPECT_EQ(TransformType(transform::Flatten{}).index(), 4u);
  EXPECT_EQ(TransformType(transform::Custom{}).index(), 9u);
}

}  // namespace
}  // namespace dadeduzevov
