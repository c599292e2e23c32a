// The order of a stable sort, for lists whose keys may not be a strict weak
// order: a float key that is NaN compares with nothing, so it counts as equal
// to everything. std::stable_sort leaves such a comparison undefined; this
// bottom-up merge sort only ever asks whether the next entry of the right run
// goes before the next one of the left run, so any answer gives a defined
// permutation, and entries that no comparison separates keep their input
// order. O(n log n) comparisons; entries are addressed by index, so the
// caller's records are never moved while sorting.
//
//   auto order = stable_order(scores.size(),
//                             [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace dadeduzevov::py {

// Indices 0..count-1 in sorted order; `before(a, b)` says whether entry a
// must come before entry b.
template <class Before>
std::vector<std::size_t> stable_order(std::size_t count, Before before) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::size_t> merged(count);
  for (std::size_t width = 1; width < count; width *= 2) {
    for (std::size_t low = 0; low < count; low += 2 * width) {
      const std::size_t middle = std::min(low + width, count);
      const std::size_t high = std::min(low + 2 * width, count);
      std::size_t left = low;
      std::size_t right = middle;
      std::size_t out = low;
      while (left < middle && right < high) {
        // Ties take the left run first: that is what keeps the sort stable.
        merged[out++] = before(order[right], order[left]) ? order[right++] : order[left++];
      }
      while (left < middle) merged[out++] = order[left++];
      while (right < high) merged[out++] = order[right++];
    }
    order.swap(merged);
  }
  return order;
}

}  // namespace dadeduzevov::py
