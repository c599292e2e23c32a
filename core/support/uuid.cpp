#include "core/support/uuid.h"

#include <pthread.h>
#include <sys/random.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace dadeduzevov {
namespace {

void fill_from_kernel(std::uint8_t* data, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = getrandom(data + filled, size - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      // Only a kernel without getrandom (before 3.17) gets here; an id that
      // is not random would be a silent lie, so stop as for a failed
      // allocation.
      std::abort();
    }
  }
}

// Every id is drawn from the kernel's generator, but a block at a time per
// thread rather than one system call per id: a small analysis call then makes
// no system call at all most of the time. A forked child must never repeat
// its parent's ids, so a fork moves the generation on and every thread of the
// child drops the bytes it held before drawing again. (The handler goes when
// the library is unloaded.)
std::atomic<std::uint64_t> fork_generation{0};

void on_fork_in_child() noexcept { fork_generation.fetch_add(1, std::memory_order_relaxed); }

constexpr std::size_t kIdBytes = 16;

struct RandomBlock {
  std::array<std::uint8_t, 256 * kIdBytes> bytes;
  std::size_t used = bytes.size();
  std::uint64_t generation = 0;
};

std::array<std::uint8_t, kIdBytes> random_bytes() {
  [[maybe_unused]] static const int registered = pthread_atfork(nullptr, nullptr, &on_fork_in_child);
  thread_local RandomBlock block;
  const std::uint64_t generation = fork_generation.load(std::memory_order_relaxed);
  if (block.used == block.bytes.size() || block.generation != generation) {
    fill_from_kernel(block.bytes.data(), block.bytes.size());
    block.used = 0;
    block.generation = generation;
  }
  std::array<std::uint8_t, kIdBytes> bytes;
  std::memcpy(bytes.data(), block.bytes.data() + block.used, kIdBytes);
  block.used += kIdBytes;
  return bytes;
}

}  // namespace

std::string new_uuid_v4() {
  std::array<std::uint8_t, 16> bytes = random_bytes();
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(36, '-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;  // the hyphens stay
    text[at++] = kHex[bytes[i] >> 4];
    text[at++] = kHex[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace dadeduzevov
