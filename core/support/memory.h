// Hints to the system about memory, none of which changes contents or
// ownership.
//
// Large lists that are filled front to back right after they are allocated
// (a parser's nodes, the chained edges) spend much of their time in page
// faults: one per 4 KiB touched. Asking for huge pages on such a buffer turns
// thousands of faults into a few; where the system offers no huge pages
// nothing happens.
//
// A call's results are many small blocks, which the C allocator keeps for
// reuse once they are freed. Handing those pages back to the system only
// lowers the peak when the next block is large enough to need fresh pages of
// its own: the Python copy of a large output text.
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

// Whether an output text of `bytes` is large enough that returning the free
// pages before copying it lowers the peak. Measured on the three roads: from
// about 300 KB of output the peak is 5 to 14 % lower with the pages returned;
// below 256 KiB it is not lower at all (the copy fits in the freed blocks),
// and the trim would only cost a system call and the faults of taking the
// pages back on the next call.
constexpr std::size_t kReturnPagesFromBytes = std::size_t{256} << 10;
constexpr bool worth_returning_free_pages(std::size_t bytes) noexcept {
  return bytes >= kReturnPagesFromBytes;
}

// Hands the allocator's whole free pages back to the system (a no-op where
// the C library has no such call). It walks the whole process's heap.
void return_free_pages() noexcept;

}  // namespace dadeduzevov
