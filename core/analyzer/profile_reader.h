// Reads a DataProfile from the JSON text a caller supplies. Accepted forms:
//
//   {"key_cardinality": 500, "estimated_state_size_gb": 750}   any subset of
//       the four fields, in any order; other members skipped whatever they
//       hold; null leaves a field absent; a repeated field is an error
//   [1000.0, 512, 50, 2.5]                                     exactly four
//       elements in field order, each a value or null
//
// The float fields take any JSON number; the integer fields only integers
// without fraction or exponent, not negative, within the unsigned range.
// Either the whole profile is read or there is one error, worded like
//   invalid type: floating point `500.0`, expected usize at line 1 column 25
// whose position (1-based line, byte column) is where the fault was found.
// Works in one pass without recursion; nesting is bounded. Thread-safe.
#pragma once

#include <string_view>

#include "core/analyzer/context.h"
#include "core/support/result.h"

namespace dadeduzevov {

Result<DataProfile> read_data_profile(std::string_view json);

}  // namespace dadeduzevov
