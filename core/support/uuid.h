// Random version-4 UUIDs as 36-character lower-case hyphenated text, each
// from 16 bytes of the kernel's random generator, drawn a block at a time per
// thread and never shared with a forked child. Safe from any thread.
#pragma once

#include <string>

namespace dadeduzevov {

std::string new_uuid_v4();

}  // namespace dadeduzevov
