// A small logging facade for the core: records carry a level, a target and a
// message, and go to at most one sink. Nothing in the library installs a sink
// or raises the maximum level, so by default every record is dropped before
// its message is even formatted; an embedding program (or a test) may opt in.
//
//   if (log_enabled(LogLevel::Warn)) {
//     log(LogLevel::Warn, kCoreLogTarget, fmt::format("Analyzer {} failed: {}", name, why));
//   }
//
// The level and the sink are process-wide and safe to read and change from any
// thread; a sink must be safe to call from any thread that analyses.
#pragma once

#include <cstdint>
#include <string_view>

namespace dadeduzevov {

// Ordered by verbosity: a maximum level admits every level at or below it.
enum class LogLevel : std::uint8_t { Off = 0, Error, Warn, Info, Debug, Trace };

// The target of every record the core library writes.
inline constexpr std::string_view kCoreLogTarget = "dadeduzevov_core";

struct LogRecord {
  LogLevel level;
  std::string_view target;
  std::string_view message;
};

using LogSink = void (*)(const LogRecord& record);

// Off unless someone raises it.
LogLevel max_log_level() noexcept;
void set_max_log_level(LogLevel level) noexcept;

// Null unless someone installs one; null drops every record.
void set_log_sink(LogSink sink) noexcept;

// Whether a record at `level` would reach the sink; test it before building
// an expensive message.
bool log_enabled(LogLevel level) noexcept;

// Hands the record to the sink when the level admits it and a sink is set.
void log(LogLevel level, std::string_view target, std::string_view message);

}  // namespace dadeduzevov
