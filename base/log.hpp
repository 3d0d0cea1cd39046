#pragma once
// Logging by target ("gustline::app", "dezova::live", ...). Records go to
// standard error; the filter comes from GUSTLINE_LOG. Only {fmt}'s core header
// is pulled in here; spdlog stays inside log.cpp.

#include <fmt/core.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

enum class LogLevel : int { off = 0, error = 1, warn = 2, info = 3, debug = 4, trace = 5 };

// Name as written in records: ERROR, WARN, INFO, DEBUG, TRACE.
std::string_view log_level_name(LogLevel level);

// A parsed filter: the default level, target-prefix directives (longest prefix
// wins) and an optional expression messages must match.
struct LogDirective {
  std::string target;  // empty for the default level
  LogLevel level = LogLevel::trace;
};
struct LogFilter {
  std::vector<LogDirective> directives;
  std::string message_regex;  // empty: no message filter
  LogLevel level_for(std::string_view target) const;
  LogLevel max_level() const;
};

// Parses a logging filter ("info", "info,gustline::tiles=trace", "debug/chunk \d+").
// Unreadable parts are reported through `warn` (one line each, without newline)
// and skipped; a logging filter with no usable directive logs errors only.
LogFilter parse_log_filter(std::string_view text, const std::function<void(std::string_view)>& warn);

// Colouring of the level names: GUSTLINE_LOG_STYLE "always", "never", or
// anything else (and unset) for automatic: only when standard error is a
// terminal that shows colour.
enum class LogStyle { automatic, always, never };
LogStyle parse_log_style(const char* value);
bool log_colour_for(LogStyle style, bool stderr_is_terminal, const char* term);

// Installs the process-wide filter from GUSTLINE_LOG ("info" when unset) and
// the colouring from GUSTLINE_LOG_STYLE. Warnings about the filter text go to
// standard error.
void init_logging_from_env();
// Level names in colour (on) or plain (off, the default).
void set_log_colour(bool on);
// Replaces the filter (tests, and the start-up code once it has parsed the filter text).
void set_log_filter(LogFilter filter);

// Test hook: receive each formatted record line instead of standard error.
// An empty function restores standard error.
void set_log_output(std::function<void(std::string_view line)> output);

bool log_enabled(LogLevel level, std::string_view target);
void log_write(LogLevel level, std::string_view target, std::string_view message);

template <class... A>
void log(LogLevel level, std::string_view target, fmt::format_string<A...> f, A&&... args) {
  if (log_enabled(level, target)) log_write(level, target, fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void log_error(std::string_view target, fmt::format_string<A...> f, A&&... args) {
  log(LogLevel::error, target, f, std::forward<A>(args)...);
}
template <class... A>
void log_warn(std::string_view target, fmt::format_string<A...> f, A&&... args) {
  log(LogLevel::warn, target, f, std::forward<A>(args)...);
}
template <class... A>
void log_info(std::string_view target, fmt::format_string<A...> f, A&&... args) {
  log(LogLevel::info, target, f, std::forward<A>(args)...);
}
template <class... A>
void log_debug(std::string_view target, fmt::format_string<A...> f, A&&... args) {
  log(LogLevel::debug, target, f, std::forward<A>(args)...);
}
template <class... A>
void log_trace(std::string_view target, fmt::format_string<A...> f, A&&... args) {
  log(LogLevel::trace, target, f, std::forward<A>(args)...);
}

}  // namespace base
