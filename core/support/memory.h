// Large lists that are filled front to back right after they are allocated
// (a parser's nodes, the chained edges) spend much of their time in page
// faults: one per 4 KiB touched. Asking for huge pages on such a buffer turns
// thousands of faults into a few. It is only a hint: the contents and the
// ownership of the memory do not change, and where the system offers no
// huge pages nothing happens.
#pragma once

#include <cstddef>
#include <vector>

namespace dadeduzevov {

// Advises huge pages for the 2 MiB-aligned interior of [data, data + bytes).
void advise_huge_pages(const void* data, std::size_t bytes) noexcept;

// reserve(), then the advice above when the buffer is large enough to gain.
template <class T>
void reserve_large(std::vector<T>& list, std::size_t count) {
  list.reserve(count);
  advise_huge_pages(list.data(), list.capacity() * sizeof(T));
}

}  // namespace dadeduzevov
