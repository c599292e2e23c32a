// DADEDUZEVOV_LIFETIME_BOUND marks a parameter (or, after a member function's
// parameter list, the object) that the returned view or reference points
// into, so that a compiler which knows the attribute warns when the result
// outlives it:
//
//   KeptText store(std::string_view text) DADEDUZEVOV_LIFETIME_BOUND;   // views the arena
//   std::string_view trim(std::string_view text DADEDUZEVOV_LIFETIME_BOUND);
//
// Clang knows it; elsewhere the mark is empty and changes nothing.
#pragma once

#if defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define DADEDUZEVOV_LIFETIME_BOUND [[clang::lifetimebound]]
#endif
#endif

#ifndef DADEDUZEVOV_LIFETIME_BOUND
#define DADEDUZEVOV_LIFETIME_BOUND
#endif
