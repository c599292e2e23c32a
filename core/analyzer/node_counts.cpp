/*
 * Case-insensitive substring search over text.
 */
#include "core/analyzer/node_counts.h"

#include "core/support/unicode.h"

namespace dadeduzevov {

// The lowered buffer is reused across calls, and needles are matched as given, so they must
// already be lower-case.
bool LowerCaseSearch::contains_any(std::string_view text, std::initializer_list<std::string_view> needles) {
  lowered_.clear();
  append_lower(text, lowered_);
  for (std::string_view needle : needles) {
    if (lowered_.find(needle) != std::string::npos) return true;
  }
  return false;
}

}  // namespace dadeduzevov
