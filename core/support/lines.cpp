#include "core/support/lines.h"

#include <cstring>

#include "core/support/unicode.h"

namespace dadeduzevov {

bool LineReader::next(std::string_view& line) noexcept {
  if (done_) return false;
  const void* lf = std::memchr(rest_.data(), '\n', rest_.size());
  if (lf == nullptr) {
    line = rest_;
    done_ = true;
  } else {
    const std::size_t end = static_cast<const char*>(lf) - rest_.data();
    line = rest_.substr(0, end);
    // Only a carriage return directly before the line feed is dropped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rest_.remove_prefix(end + 1);
    // A line feed at the very end opens no further line.
    if (rest_.empty()) done_ = true;
  }
  ++index_;
  return true;
}

bool is_comment_line(std::string_view line) noexcept {
  const std::string_view t = trim_start(line);
  return !t.empty() && t.front() == '#';
}

}  // namespace dadeduzevov
