#pragma once
// The crash report: when a thread fails beyond recovery, a short plain-text
// report goes to `last-panic.txt` in the config folder; the next start reads
// it and shows it until the user dismisses it. The report holds the version,
// platform, time, failure message, source location and a backtrace, nothing
// that identifies the user.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace gustline {

struct SourceLocation {
  std::string file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  static SourceLocation from(const std::source_location& l);
};

// What the crash hook knows of a failure.
struct PanicInfo {
  // The failure's payload when it is text; anything else has none.
  std::optional<std::string> message;
  // Where the failure was raised, when known.
  std::optional<SourceLocation> location;
};

// `last-panic.txt` in the config folder, or nothing without one. Creates nothing.
std::optional<std::filesystem::path> last_panic_path();

// "Gustline <version> on <os>\n<time>\n\npanic: <message>\nat <location>\n\n<backtrace>",
// the time as "%Y-%m-%d %H:%M:%SZ" in UTC, "(no message)" and
// "unknown location" for what the failure did not carry.
std::string panic_report_text(const PanicInfo& info, std::chrono::system_clock::time_point when,
                              std::string_view backtrace);

// The failing thread's backtrace when GUSTLINE_BACKTRACE is set to anything
// but "0", else the line "disabled backtrace".
std::string capture_backtrace_text();

// The body of the crash hook: logs the failure under `gustline::crash`, then
// writes the report over `last-panic.txt` (creating its folders). Never fails
// outwardly; reports from threads failing at once are written one after another.
void write_panic_report(const PanicInfo& info);

// The report of the last run: present when the file exists, reads as UTF-8
// and is not empty (unchanged, not trimmed). The file stays on disk.
std::optional<std::string> read_last_panic_report();

// Deletes `last-panic.txt`; a missing folder or file or a failed delete is ignored.
void clear_last_panic_report();

}  // namespace gustline
