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

// Lines as LineReader numbers and cuts them, found from offsets into the
// text: for parsers that search the whole text and need the line of each
// find. Offsets must come in increasing order; a whole walk costs one pass.
class LineLocator {
 public:
  struct Line {
    std::size_t index = 0;  // 0-based line number
    std::string_view text;  // without its line feed and a carriage return before it
    std::size_t next = 0;   // offset where the following line starts
  };

  explicit LineLocator(std::string_view text) noexcept : text_(text) {}
  // The line holding text[offset]; offset < text.size().
  Line at(std::size_t offset) noexcept;

 private:
  std::string_view text_;
  std::size_t cursor_ = 0;      // newlines before here are counted
  std::size_t line_start_ = 0;  // start of the line holding cursor_
  std::size_t index_ = 0;
};

// Calls visit(line, pos) for each line on which find(text, from) finds
// something, with pos its first find on the line, in line order; `find`
// returns an offset at or after `from`, or npos. Lines without a find cost
// only the search.
template <class Find, class Visit>
void for_each_line_found(std::string_view text, Find find, Visit visit) {
  LineLocator lines(text);
  for (std::size_t from = 0;;) {
    const std::size_t pos = find(text, from);
    if (pos == std::string_view::npos) return;
    const LineLocator::Line line = lines.at(pos);
    from = line.next;  // one visit a line
    visit(line, pos);
  }
}

}  // namespace dadeduzevov
