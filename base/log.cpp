/*
 * Filters log messages by target and level and writes them as stamped lines to stderr or a
 * callback, and optionally to a size-capped file. One process-wide state holds the filter, a
 * cached spdlog logger per target and the sink they share. log_write finds or makes the target's
 * logger, tests its level, then the message regex, and passes the message on to the sink for
 * formatting. A new filter updates the loggers already made; later ones get their level when
 * created.
 */
#include "base/log.hpp"
#include "base/log_file.hpp"

#include "base/fs.hpp"

#include <re2/re2.h>
#include <fcntl.h>
#include <unistd.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

namespace base {
namespace {

// The whole word must match: "WARN" gives warn, but "warning" gives nothing, and standing alone in
// a filter it is then taken for a target name.
std::optional<LogLevel> parse_level(std::string_view s) {
  // Level names are matched without regard to case, as users type them.
  std::string l;
  for (char c : s) l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  if (l == "off") return LogLevel::off;
  if (l == "error") return LogLevel::error;
  if (l == "warn") return LogLevel::warn;
  if (l == "info") return LogLevel::info;
  if (l == "debug") return LogLevel::debug;
  if (l == "trace") return LogLevel::trace;
  return std::nullopt;
}

// The two scales run in opposite directions: LogLevel is compared here with larger meaning more
// verbose, while spdlog's numbers grow with severity. A plain cast would invert the filter.
spdlog::level::level_enum to_spdlog(LogLevel l) {
  switch (l) {
    case LogLevel::off: return spdlog::level::off;
    case LogLevel::error: return spdlog::level::err;
    case LogLevel::warn: return spdlog::level::warn;
    case LogLevel::info: return spdlog::level::info;
    case LogLevel::debug: return spdlog::level::debug;
    case LogLevel::trace: return spdlog::level::trace;
  }
  return spdlog::level::off;
}

LogLevel from_spdlog(spdlog::level::level_enum l) {
  switch (l) {
    case spdlog::level::err:
    case spdlog::level::critical: return LogLevel::error;
    case spdlog::level::warn: return LogLevel::warn;
    case spdlog::level::info: return LogLevel::info;
    case spdlog::level::debug: return LogLevel::debug;
    case spdlog::level::trace: return LogLevel::trace;
    default: return LogLevel::off;
  }
}

std::string_view level_colour(LogLevel level) {
  switch (level) {
    case LogLevel::error: return "\x1b[31m";
    case LogLevel::warn: return "\x1b[33m";
    case LogLevel::info: return "\x1b[32m";
    case LogLevel::debug: return "\x1b[34m";
    case LogLevel::trace: return "\x1b[36m";
    case LogLevel::off: break;
  }
  return "";
}

// "[2026-03-28T20:14:57Z INFO  gustline::app] message", continuation lines
// indented by four spaces.
std::string format_record(LogLevel level, std::string_view target, std::string_view message,
                          std::chrono::system_clock::time_point when, bool colour) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  const std::string_view name = log_level_name(level);
  std::string line;
  // The padding is 5 minus the name's length, so INFO gets one space and ERROR none; the min keeps
  // the unsigned subtraction from wrapping.
  if (colour) {
    // The padding stays outside the escape codes so the columns line up.
    line = fmt::format("[{} {}{}\x1b[0m{:<{}} {}] ", stamp, level_colour(level), name, "",
                       5 - std::min<std::size_t>(name.size(), 5), target);
  } else {
    line = fmt::format("[{} {:<5} {}] ", stamp, name, target);
  }
  for (char c : message) {
    line.push_back(c);
    if (c == '\n') line += "    ";
  }
  line.push_back('\n');
  return line;
}

// spdlog's base_sink locks mutex_ before it calls sink_it_ and flush_, so these and the private
// helpers run with the lock held and must not take it again. The output callback runs under it too
// and must not log, or it would wait on itself.
class RecordSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void set_output(std::function<void(std::string_view)> out) {
    std::lock_guard lock(mutex_);
    output_ = std::move(out);
  }
  void set_colour(bool on) { colour_.store(on, std::memory_order_relaxed); }
  Status set_file(const std::filesystem::path& path, std::uint64_t max_bytes, int keep) {
    std::lock_guard lock(mutex_);
    // The old file is closed before the new one is tried, so a failed open leaves no log file. An
    // empty path just turns file logging off.
    close_file();
    if (path.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    path_ = path;
    max_bytes_ = max_bytes;
    keep_ = std::max(keep, 0);
    return open_file();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string line =
        format_record(from_spdlog(msg.level), std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                      std::string_view(msg.payload.data(), msg.payload.size()), msg.time,
                      colour_.load(std::memory_order_relaxed));
    if (output_) {
      output_(line);
    } else {
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (file_) write_file(msg);
  }
  void flush_() override {
    std::fflush(stderr);
    if (file_) std::fflush(file_);
  }

 private:
  Status open_file() {
    const auto fd = open_regular_for_writing(path_, O_CREAT | O_APPEND, 0600);
    if (!fd) return fail(fd.error());
    // Once fdopen succeeds, fclose closes the descriptor too; until then it has to be closed by
    // hand.
    file_ = ::fdopen(*fd, "a");
    if (!file_) {
      ::close(*fd);
      return fail(fmt::format("cannot open {}", path_.string()));
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    // Counting starts from the existing size, so the cap holds across restarts; a size that cannot
    // be read counts as 0.
    written_ = ec ? 0 : size;
    return {};
  }
  void close_file() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  // The line goes to the file; a file past its cap moves down the row of
  // old files and a new one starts.
  void write_file(const spdlog::details::log_msg& msg) {
    const std::string line =
        format_record(from_spdlog(msg.level), std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                      std::string_view(msg.payload.data(), msg.payload.size()), msg.time, false);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fflush(file_);
    written_ += line.size();
    // Tested after the write, so a line stays whole: with a cap of 100, 90 bytes plus a 20-byte
    // line make 110 and the file is rotated. A cap of 0 rotates after each line.
    if (written_ < max_bytes_) return;
    close_file();
    std::error_code ec;
    const auto numbered = [&](int n) {
      auto p = path_;
      p += "." + std::to_string(n);
      return p;
    };
    if (keep_ == 0) {
      std::filesystem::remove(path_, ec);
    } else {
      // With keep_ 3, .3 is deleted, .2 becomes .3, .1 becomes .2 and the current file becomes .1.
      // Starting at the highest number keeps a rename from overwriting a file not yet moved. A gap
      // in the row just sets ec, which is ignored.
      std::filesystem::remove(numbered(keep_), ec);
      for (int n = keep_ - 1; n >= 1; --n) std::filesystem::rename(numbered(n), numbered(n + 1), ec);
      std::filesystem::rename(path_, numbered(1), ec);
    }
    // Whatever took the file's place meanwhile and is no file stops it.
    (void)open_file();
  }

  std::FILE* file_ = nullptr;
  std::filesystem::path path_;
  std::uint64_t max_bytes_ = 0, written_ = 0;
  int keep_ = 0;
  std::function<void(std::string_view)> output_;
  std::atomic<bool> colour_{false};
};

// The mutex covers filter, regex and loggers; the sink has its own. max_level is atomic so that
// log_enabled can turn messages down without the lock. It must follow the filter, and both start
// at info.
struct State {
  std::shared_mutex mutex;
  LogFilter filter;
  std::unique_ptr<RE2> regex;
  std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;
  std::shared_ptr<RecordSink> sink = std::make_shared<RecordSink>();
  std::atomic<int> max_level{static_cast<int>(LogLevel::info)};

  State() { filter.directives.push_back({"", LogLevel::info}); }
};

State& state() {
  static State s;
  return s;
}

std::shared_ptr<spdlog::logger> logger_for(State& s, std::string_view target) {
  {
    std::shared_lock lock(s.mutex);
    if (auto it = s.loggers.find(std::string(target)); it != s.loggers.end()) return it->second;
  }
  // Another thread may have added the logger between the two locks, so the slot is looked up again
  // and filled if still empty.
  std::unique_lock lock(s.mutex);
  auto& slot = s.loggers[std::string(target)];
  if (!slot) {
    // Our own registry: spdlog's global registry would reject a second
    // logger of the same name created by a racing thread.
    slot = std::make_shared<spdlog::logger>(std::string(target), s.sink);
    slot->set_level(to_spdlog(s.filter.level_for(target)));
  }
  return slot;
}

}  // namespace

std::string_view log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::error: return "ERROR";
    case LogLevel::warn: return "WARN";
    case LogLevel::info: return "INFO";
    case LogLevel::debug: return "DEBUG";
    case LogLevel::trace: return "TRACE";
    case LogLevel::off: return "OFF";
  }
  return "OFF";
}

// The longest matching prefix wins, and among equals the later directive. With
// "info,app=debug,app::net=warn", app::net::tcp gets warn, app::ui debug and other info. The match
// is plain text, so app also covers apple.
LogLevel LogFilter::level_for(std::string_view target) const {
  // No usable directive at all: errors only.
  if (directives.empty()) return LogLevel::error;
  const LogDirective* best = nullptr;
  for (const auto& d : directives) {
    if (!target.starts_with(d.target)) continue;
    if (!best || d.target.size() >= best->target.size()) best = &d;
  }
  return best ? best->level : LogLevel::error;
}

// Must not be less verbose than what level_for can return, or log_enabled would turn down messages
// that a logger accepts. The floor holds even for a lone "off", where the logger's own level then
// decides.
LogLevel LogFilter::max_level() const {
  if (directives.empty()) return LogLevel::error;
  int m = 0;
  for (const auto& d : directives) m = std::max(m, static_cast<int>(d.level));
  // Targets matched by no directive log errors.
  return static_cast<LogLevel>(std::max(m, static_cast<int>(LogLevel::error)));
}

// Reads comma-separated directives, then an optional regex after a slash: "app=debug,net/timeout"
// gives app debug, net trace and the regex timeout. A bad directive is reported through `warn` and
// dropped while the rest stay.
LogFilter parse_log_filter(std::string_view text, const std::function<void(std::string_view)>& warn) {
  LogFilter filter;
  std::string_view mods = text;
  std::string_view regex;
  if (auto slash = text.find('/'); slash != std::string_view::npos) {
    if (text.find('/', slash + 1) != std::string_view::npos) {
      warn(fmt::format("warning: invalid logging spec '{}' (too many '/'s), ignoring it", text));
      // The filter is still empty here, which level_for treats as errors only.
      return filter;
    }
    mods = text.substr(0, slash);
    regex = text.substr(slash + 1);
  }
  while (!mods.empty()) {
    const auto comma = mods.find(',');
    std::string_view part = mods.substr(0, comma);
    mods = comma == std::string_view::npos ? std::string_view{} : mods.substr(comma + 1);
    if (part.empty()) continue;
    const auto eq = part.find('=');
    if (eq == std::string_view::npos) {
      if (auto lvl = parse_level(part)) {
        // The empty target is a prefix of every name, so a lone level acts as the default for
        // targets without a longer match.
        filter.directives.push_back({"", *lvl});
      } else {
        filter.directives.push_back({std::string(part), LogLevel::trace});
      }
      continue;
    }
    std::string_view target = part.substr(0, eq);
    std::string_view level = part.substr(eq + 1);
    if (level.find('=') != std::string_view::npos) {
      warn(fmt::format("warning: invalid logging spec '{}', ignoring it", part));
      continue;
    }
    if (level.empty()) {
      filter.directives.push_back({std::string(target), LogLevel::trace});
      continue;
    }
    auto lvl = parse_level(level);
    if (!lvl) {
      warn(fmt::format("warning: invalid logging spec '{}', ignoring it", part));
      continue;
    }
    filter.directives.push_back({std::string(target), *lvl});
  }
  if (!regex.empty()) {
    // Compiled here just to check it; the filter carries the text and set_log_filter compiles it
    // again. After a bad regex the directives still apply.
    RE2 re{re2::StringPiece(regex.data(), regex.size()), RE2::Quiet};
    if (re.ok()) {
      filter.message_regex = std::string(regex);
    } else {
      warn(fmt::format("warning: invalid regex filter - {}, ignoring it", re.error()));
    }
  }
  return filter;
}

void set_log_filter(LogFilter filter) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  // Built before the filter is moved from. message_regex must be a valid pattern: RE2 matches
  // nothing with a broken one, and log_write would drop the messages.
  s.regex = filter.message_regex.empty() ? nullptr : std::make_unique<RE2>(filter.message_regex, RE2::Quiet);
  s.filter = std::move(filter);
  for (auto& [name, logger] : s.loggers) logger->set_level(to_spdlog(s.filter.level_for(name)));
  s.max_level.store(static_cast<int>(s.filter.max_level()), std::memory_order_relaxed);
}

LogStyle parse_log_style(const char* value) {
  if (!value) return LogStyle::automatic;
  const std::string_view v(value);
  if (v == "always") return LogStyle::always;
  if (v == "never") return LogStyle::never;
  return LogStyle::automatic;
}

bool log_colour_for(LogStyle style, bool stderr_is_terminal, const char* term) {
  switch (style) {
    case LogStyle::always: return true;
    case LogStyle::never: return false;
    case LogStyle::automatic: break;
  }
  // A terminal without a TERM, or TERM=dumb, shows escape codes as text.
  return stderr_is_terminal && term && *term && std::string_view(term) != "dumb";
}

void set_log_colour(bool on) { state().sink->set_colour(on); }

void init_logging_from_env() {
  set_log_colour(log_colour_for(parse_log_style(std::getenv("GUSTLINE_LOG_STYLE")),
                                ::isatty(STDERR_FILENO) == 1, std::getenv("TERM")));
  const char* env = std::getenv("GUSTLINE_LOG");
  // Unset means "info", but a variable set to empty text yields no directives and so errors only.
  const std::string filter = env ? env : "info";
  set_log_filter(parse_log_filter(filter, [](std::string_view w) {
    std::fwrite(w.data(), 1, w.size(), stderr);
    std::fputc('\n', stderr);
  }));
}

Status set_log_file(const std::filesystem::path& path, std::uint64_t max_bytes, int keep) {
  return state().sink->set_file(path, max_bytes, keep);
}

// An empty function brings stderr back.
void set_log_output(std::function<void(std::string_view)> output) {
  state().sink->set_output(std::move(output));
}

// The lock-free test against max_level comes first to keep disabled messages cheap. The regex is
// not consulted, so log_write may still drop a message after a true here.
bool log_enabled(LogLevel level, std::string_view target) {
  State& s = state();
  if (static_cast<int>(level) > s.max_level.load(std::memory_order_relaxed)) return false;
  return logger_for(s, target)->should_log(to_spdlog(level));
}

void log_write(LogLevel level, std::string_view target, std::string_view message) {
  State& s = state();
  auto logger = logger_for(s, target);
  if (!logger->should_log(to_spdlog(level))) return;
  {
    // The shared lock keeps set_log_filter from replacing the regex during the match. It is
    // released before the log call, so slow output does not hold up filter changes.
    std::shared_lock lock(s.mutex);
    if (s.regex && !RE2::PartialMatch(re2::StringPiece(message.data(), message.size()), *s.regex)) return;
  }
  // This overload passes the text as it is, so braces in a message are not taken for format
  // fields.
  logger->log(to_spdlog(level), spdlog::string_view_t(message.data(), message.size()));
}

}  // namespace base
