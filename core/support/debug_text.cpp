#include "core/support/debug_text.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "core/support/unicode.h"

namespace dadeduzevov {
namespace {

// Printable means: not a control, format, surrogate, private-use, unassigned,
// line/paragraph separator or space separator character (the plain space
// excepted).
bool is_printable(UChar32 c) noexcept {
  if (c == ' ') return true;
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return false;
    default: return true;
  }
}

void append_escaped_code_point(std::string& out, uint32_t c) {
  fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", c);
}

}  // namespace

void append_debug_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7f) {
      if (b == '"' || b == '\\') out.push_back('\\');
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const std::size_t start = i;
    const int32_t c = next_code_point(text, i);
    switch (c) {
      case 0: out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      default: break;
    }
    if (c < 0) {
      // Not valid UTF-8 (cannot come from Python): show the lone byte as
      // the replacement character would be shown, escaped, so the text
      // stays valid UTF-8.
      append_escaped_code_point(out, 0xfffd);
      continue;
    }
    if (!is_printable(c) || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) {
      append_escaped_code_point(out, static_cast<uint32_t>(c));
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out.push_back('"');
}

}  // namespace dadeduzevov
