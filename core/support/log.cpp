#include "core/support/log.h"

#include <atomic>

namespace dadeduzevov {
namespace {

// The facade's only state; atomics so that reading it never races with an
// embedding program changing it.
std::atomic<LogLevel> g_max_level{LogLevel::Off};
std::atomic<LogSink> g_sink{nullptr};

}  // namespace

LogLevel max_log_level() noexcept { return g_max_level.load(std::memory_order_relaxed); }

void set_max_log_level(LogLevel level) noexcept { g_max_level.store(level, std::memory_order_relaxed); }

void set_log_sink(LogSink sink) noexcept { g_sink.store(sink, std::memory_order_release); }

bool log_enabled(LogLevel level) noexcept {
  return level != LogLevel::Off && level <= max_log_level() &&
         g_sink.load(std::memory_order_acquire) != nullptr;
}

void log(LogLevel level, std::string_view target, std::string_view message) {
  if (level == LogLevel::Off || level > max_log_level()) return;
  const LogSink sink = g_sink.load(std::memory_order_acquire);
  if (sink != nullptr) sink(LogRecord{level, target, message});
}

}  // namespace dadeduzevov
