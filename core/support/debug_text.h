// The quoted, escaped form in which a text value appears inside the debug
// text of a transform type: double quotes around it; \" \\ \0 \t \r \n; any
// other non-printable or grapheme-extending character as \u{hex}; everything
// else, single quotes and printable non-ASCII included, as it is.
#pragma once

#include <string>
#include <string_view>

namespace dadeduzevov {

void append_debug_quoted(std::string& out, std::string_view text);

}  // namespace dadeduzevov
