#include "core/support/lines.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>

#include "core/support/unicode.h"

namespace dadeduzevov {
namespace {

#if defined(__SSE2__)
__m128i load16(const char* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// Occurrences of c in [p, end): sixteen bytes at a time into byte-wide
// counters, summed before they can overflow.
std::size_t count_byte(const char* p, const char* end, char c) noexcept {
  std::size_t total = 0;
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  const __m128i zero = _mm_setzero_si128();
  while (end - p >= 16) {
    const std::size_t blocks = std::min<std::size_t>(static_cast<std::size_t>(end - p) / 16, 255);
    __m128i counters = zero;
    for (std::size_t i = 0; i < blocks; ++i, p += 16) {
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(load16(p), needle));
    }
    alignas(16) std::uint64_t sums[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_sad_epu8(counters, zero));
    total += sums[0] + sums[1];
  }
#endif
  return total + static_cast<std::size_t>(std::count(p, end, c));
}

}  // namespace

bool LineReader::next(std::string_view& line) noexcept {
  if (done_) return false;
  const void* lf = std::memchr(rest_.data(), '\n', rest_.size());
  if (lf == nullptr) {
    line = rest_;
    done_ = true;
  } else {
    const std::size_t end = static_cast<const char*>(lf) - rest_.data();
    line = rest_.substr(0, end);
    // Only a carriage return directly before the line feed is dropped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    rest_.remove_prefix(end + 1);
    // A line feed at the very end opens no further line.
    if (rest_.empty()) done_ = true;
  }
  ++index_;
  return true;
}

bool is_comment_line(std::string_view line) noexcept {
  const std::string_view t = trim_start(line);
  return !t.empty() && t.front() == '#';
}

LineLocator::Line LineLocator::at(std::size_t offset) noexcept {
  const char* data = text_.data();
  if (offset > cursor_) {
    const std::size_t newlines = count_byte(data + cursor_, data + offset, '\n');
    if (newlines != 0) {
      index_ += newlines;
      const void* last = memrchr(data + cursor_, '\n', offset - cursor_);
      line_start_ = static_cast<std::size_t>(static_cast<const char*>(last) - data) + 1;
    }
    cursor_ = offset;
  }
  Line line;
  line.index = index_;
  const void* lf = std::memchr(data + offset, '\n', text_.size() - offset);
  std::size_t end = text_.size();
  line.next = end;
  if (lf != nullptr) {
    end = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
    line.next = end + 1;
    // Only a carriage return directly before the line feed is dropped.
    if (end > line_start_ && data[end - 1] == '\r') --end;
  }
  line.text = text_.substr(line_start_, end - line_start_);
  return line;
}

}  // namespace dadeduzevov
