#include "app/crash/crash_report.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <fmt/core.h>

#include "app/platform/folders.hpp"
#include "app/platform/version.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

constexpr std::string_view kOsName = "linux";
// A report is a message, a location and a backtrace of some kB; a larger
// file is not one of ours.
constexpr std::uint64_t kMaxPanicReportBytes = 1 << 20;

std::string location_text(const PanicInfo& info) {
  if (!info.location) return "unknown location";
  return fmt::format("{}:{}:{}", info.location->file, info.location->line, info.location->column);
}

std::string crash_report_utc_text(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[32];
  const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%SZ", &tm);
  return std::string(buf, n);
}

// A plain write, not the atomic one: the process is going down and a
// half-written report still says more than none.
void write_plain(const std::filesystem::path& path, std::string_view text) {
  // A pipe in the report's place must not hold a failing process for ever.
  const auto opened = base::open_regular_for_writing(path, O_CREAT | O_TRUNC, 0644);
  if (!opened) return;
  const int fd = *opened;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

SourceLocation SourceLocation::from(const std::source_location& l) {
  return SourceLocation{l.file_name(), l.line(), l.column()};
}

std::optional<std::filesystem::path> last_panic_path() {
  auto dir = app_dir("config");
  if (!dir) return std::nullopt;
  return *dir / "last-panic.txt";
}

std::string panic_report_text(const PanicInfo& info, std::chrono::system_clock::time_point when,
                              std::string_view backtrace) {
  return fmt::format("Gustline {} on {}\n{}\n\npanic: {}\nat {}\n\n{}", kVersion, kOsName,
                     crash_report_utc_text(when),
                     info.message ? std::string_view(*info.message) : std::string_view("(no message)"),
                     location_text(info), backtrace);
}

std::string capture_backtrace_text() {
  const char* env = std::getenv("GUSTLINE_BACKTRACE");
  if (!env || !*env || std::string_view(env) == "0") return "disabled backtrace";
  void* frames[128];
  const int n = ::backtrace(frames, 128);
  char** symbols = ::backtrace_symbols(frames, n);
  if (!symbols) return "unsupported backtrace";
  std::string text = "stack backtrace:";
  for (int i = 0; i < n; ++i) text += fmt::format("\n{:4}: {}", i, symbols[i]);
  std::free(symbols);
  return text;
}

void write_panic_report(const PanicInfo& info) {
  // Several threads failing at once each write a whole report in turn; a
  // failure inside the hook on the same thread must not wait for itself.
  static std::recursive_mutex serial;
  const std::lock_guard lock(serial);
  if (base::log_enabled(base::LogLevel::error, "gustline::crash")) {
    std::string description = "panicked at " + location_text(info);
    if (info.message) description += ":\n" + *info.message;
    base::log_error("gustline::crash", "panic: {}", description);
  }
  const std::string report =
      panic_report_text(info, std::chrono::system_clock::now(), capture_backtrace_text());
  const auto path = last_panic_path();
  if (!path) return;
  (void)base::create_private_dirs(path->parent_path());
  write_plain(*path, report);
}

std::optional<std::string> read_last_panic_report() {
  const auto path = last_panic_path();
  if (!path) return std::nullopt;
  auto text = base::read_regular_file_if_present(*path, kMaxPanicReportBytes);
  if (!text) {
    base::log_warn("gustline::crash", "{}; no crash report is shown", text.error());
    return std::nullopt;
  }
  if (!*text || (*text)->empty() || !base::is_valid_utf8(**text)) return std::nullopt;
  return std::move(**text);
}

void clear_last_panic_report() {
  const auto path = last_panic_path();
  if (!path) return;
  std::error_code ec;
  std::filesystem::remove(*path, ec);
}

}  // namespace gustline
