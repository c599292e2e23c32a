// The data-profile JSON reader. A text either loads, and then the profile
// written back as JSON (object and array form) loads to the same profile, or
// it gives one error ending in " at line L column C" with a position inside
// the text.
#include <fmt/format.h>

#include <algorithm>

#include "fuzz/fuzz_support.h"

namespace dadeduzevov::fuzz {
namespace {

// Writes an absent field as JSON null and a present one with fmt's default format.
template <class T>
std::string json_value(const std::optional<T>& v) {
  return v ? fmt::format("{}", *v) : std::string("null");
}

// The object form; the doubled braces are fmt's escape for literal braces.
std::string as_object(const DataProfile& p) {
  return fmt::format(R"({{"estimated_throughput_per_sec": {}, "average_element_size_bytes": {}, )"
                     R"("key_cardinality": {}, "estimated_state_size_gb": {}}})",
                     json_value(p.estimated_throughput_per_sec), json_value(p.average_element_size_bytes),
                     json_value(p.key_cardinality), json_value(p.estimated_state_size_gb));
}

// The array form gives the same four fields by position, in the object form's order.
std::string as_array(const DataProfile& p) {
  return fmt::format("[{}, {}, {}, {}]", json_value(p.estimated_throughput_per_sec),
                     json_value(p.average_element_size_bytes), json_value(p.key_cardinality),
                     json_value(p.estimated_state_size_gb));
}

// std::optional equality: two absent fields are equal, and an absent field never equals a present
// one.
bool same(const DataProfile& a, const DataProfile& b) {
  return a.estimated_throughput_per_sec == b.estimated_throughput_per_sec &&
         a.average_element_size_bytes == b.average_element_size_bytes &&
         a.key_cardinality == b.key_cardinality && a.estimated_state_size_gb == b.estimated_state_size_gb;
}

void check_round_trip(const DataProfile& profile) {
  // A profile with every field absent is checked both as an object of four nulls and as [null,
  // null, null, null].
  for (const std::string& text : {as_object(profile), as_array(profile)}) {
    Result<DataProfile> again = read_data_profile(text);
    // The message is read only when the read failed.
    FUZZ_CHECK(again.ok(), text + "\n" + (again.ok() ? "" : again.message()));
    FUZZ_CHECK(same(profile, again.value()), text);
  }
}

void check_error(std::string_view text, const std::string& message) {
  // The last " at line " is taken, so earlier text that quotes those words is not mistaken for the
  // position.
  const std::size_t at = message.rfind(" at line ");
  FUZZ_CHECK(at != std::string::npos && at > 0, message);
  const auto position = read_position(message, at);
  // The column digits must end the message.
  FUZZ_CHECK(position && position->second == message.size(), message);
  // Lines are newlines plus one: "a\nb" has 2, and an empty text has 1.
  const std::size_t lines = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  FUZZ_CHECK(position->first.line >= 1 && position->first.line <= lines, message);
  // The column is bounded only by the text's byte length and may be 0.
  FUZZ_CHECK(position->first.column <= text.size(), message);
}

}  // namespace
}  // namespace dadeduzevov::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dadeduzevov;
  const std::string_view text = fuzz::as_text(data, size);
  Result<DataProfile> profile = read_data_profile(text);
  if (profile.ok()) {
    fuzz::check_round_trip(profile.value());
  } else {
    fuzz::check_error(text, profile.message());
  }
  return 0;
}
