// Source lines as every parser sees them: split at each line feed, a carriage
// return directly before it dropped, a final line feed opening no further
// line. Lines are numbered from 0 over all lines, blank and comment ones too.
#pragma once

#include <cstddef>
#include <string_view>

namespace dadeduzevov {

// Iterates the lines of a text without copying. Cost is one memchr pass.
//
//   for (LineReader lines(code); auto line = lines.next();) { use(*line, lines.index()); }
class LineReader {
 public:
  explicit LineReader(std::string_view text) noexcept : rest_(text), done_(text.empty()) {}

  // The next line (a view into the text), or false at the end.
  bool next(std::string_view& line) noexcept;
  // 0-based number of the line last returned by next().
  std::size_t index() const noexcept { return index_ - 1; }

 private:
  std::string_view rest_;
  std::size_t index_ = 0;
  bool done_;
};

// True when the first character after leading white space is '#'.
bool is_comment_line(std::string_view line) noexcept;

}  // namespace dadeduzevov
