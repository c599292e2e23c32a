#include "core/support/uuid.h"

#include <uuid/uuid.h>

namespace dadeduzevov {

std::string new_uuid_v4() {
  uuid_t raw;
  uuid_generate_random(raw);
  char text[37];
  uuid_unparse_lower(raw, text);
  return std::string(text, 36);
}

}  // namespace dadeduzevov
