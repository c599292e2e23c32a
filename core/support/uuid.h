// Random version-4 UUIDs as 36-character lower-case hyphenated text.
#pragma once

#include <string>

namespace dadeduzevov {

std::string new_uuid_v4();

}  // namespace dadeduzevov
