#include "app/headless/frame.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include <unistd.h>

#include "base/debug_text.hpp"
#include "base/exception_words.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"

namespace gustline {

JobFrame::JobFrame(std::unique_ptr<base::Runtime> runtime, std::unique_ptr<base::HttpClient> client)
    : runtime_(std::move(runtime)), client_(std::move(client)) {}

JobFrame::~JobFrame() {
  // The client goes before the runtime whose tasks may still hold requests.
  client_.reset();
  if (runtime_) runtime_->shutdown();
}

void start_job_time_limit(std::chrono::milliseconds limit) {
  const char* text = std::getenv("GUSTLINE_TEST_JOB_DEADLINE");
  if (text && std::getenv("GUSTLINE_TEST_REWRITE")) {
    if (const auto ms = base::parse_u64(text); ms && *ms > 0 && *ms <= 3'600'000) {
      limit = std::chrono::milliseconds(*ms);
      base::log_warn("gustline::test", "GUSTLINE_TEST_JOB_DEADLINE is set: the job's time limit is {} ms",
                     *ms);
    }
  }
  base::set_process_deadline(base::HttpDeadline{std::chrono::steady_clock::now() + limit, limit});
}

base::Status run_in_job_frame(const std::function<base::Status(JobFrame&)>& job) {
  std::unique_ptr<base::Runtime> runtime;
  try {
    runtime =
        std::make_unique<base::Runtime>(base::RuntimeOptions{.worker_threads = 1, .blocking_threads = 1});
  } catch (const std::system_error& e) {
    return base::fail(base::exception_words(e));
  }
  JobFrame frame(std::move(runtime), std::make_unique<base::HttpClient>());
  return job(frame);
}

void report_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void progress_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

JobProgress::JobProgress(std::string what, Sink sink, bool terminal, const base::Clock& clock,
                         std::chrono::milliseconds pipe_every)
    : what_(std::move(what)),
      sink_(std::move(sink)),
      terminal_(terminal),
      clock_(&clock),
      pipe_every_(pipe_every) {}

namespace {
void write_to_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}
}  // namespace

JobProgress JobProgress::on_stderr(std::string what) {
  return JobProgress(std::move(what), write_to_stderr, ::isatty(STDERR_FILENO) == 1, base::clock());
}

std::unique_ptr<JobProgress> JobProgress::owned_on_stderr(std::string what) {
  return std::make_unique<JobProgress>(std::move(what), write_to_stderr, ::isatty(STDERR_FILENO) == 1,
                                       base::clock());
}

JobProgress::~JobProgress() {
  if (sink_) finish();
}

void JobProgress::update(std::uint64_t done, std::uint64_t total, std::uint64_t bytes) {
  std::string text = total > 0 ? fmt::format("{} of {}", done, total) : fmt::format("{}", done);
  if (bytes > 0)
    text += fmt::format(", {} MB", base::fixed_number(static_cast<double>(bytes) / 1'000'000.0, 1));
  show(text);
}

void JobProgress::show(std::string_view state) {
  emit(fmt::format("{}: {}", what_, state), false);
}

void JobProgress::note(std::string_view text) {
  emit(fmt::format("{}: {}", what_, text), true);
}

void JobProgress::emit(std::string text, bool force) {
  if (finished_) return;
  const base::SysTime now = clock_->now();
  // A terminal line costs nothing to rewrite, but a redraw per tile is still
  // noise: a few a second is what the eye can follow.
  const auto every = terminal_ ? std::chrono::milliseconds(200) : pipe_every_;
  if (!force && last_written_ && now - *last_written_ < every) {
    pending_ = std::move(text);
    return;
  }
  pending_.clear();
  last_written_ = now;
  if (terminal_) {
    sink_("\r" + text + "\x1b[K");
    open_line_ = true;
  } else {
    sink_(text + "\n");
  }
}

void JobProgress::finish() {
  if (finished_) return;
  if (!pending_.empty()) emit(std::move(pending_), true);
  if (open_line_) sink_("\n");
  finished_ = true;
}

namespace {

constexpr std::uint64_t kShownDownloadBytes = 256 * 1024;
constexpr auto kShownDownloadAfter = std::chrono::seconds(1);
// A download that has received nothing for this long is shown whatever its size.
constexpr auto kShownQuietAfter = std::chrono::seconds(1);

std::string megabytes(std::uint64_t bytes) {
  return base::fixed_number(static_cast<double>(bytes) / 1'000'000.0, 1);
}

// The last part of the address's path: the object or file a user knows.
std::string download_name(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  const auto slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

class JobDownloads {
 public:
  void told(std::string_view url, std::uint64_t received, std::uint64_t total, bool done) {
    const std::lock_guard lock(mutex_);
    const auto now = base::clock().now();
    auto [it, fresh] = shown_.try_emplace(std::string(url));
    Shown& d = it->second;
    if (fresh) d.started = d.data_at = now;
    if (received > d.received) {
      d.received = received;
      d.data_at = now;
    }
    const auto quiet = now - d.data_at;
    // One download on the line at a time: a slow tile server must not give
    // every tile a line of its own.
    if (!d.progress && !done && !showing_ && now - d.started >= kShownDownloadAfter &&
        (std::max(received, total) >= kShownDownloadBytes || quiet >= kShownQuietAfter)) {
      d.progress = JobProgress::owned_on_stderr("downloading " + download_name(url));
      showing_ = true;
    }
    if (d.progress) d.progress->show(state_text(received, total, done ? std::chrono::milliseconds{} : quiet));
    if (done) {
      if (d.progress) showing_ = false;
      shown_.erase(it);
    }
  }

 private:
  // "1.2 of 2.7 MB", and ", no data for 4 s" while nothing arrives.
  static std::string state_text(std::uint64_t received, std::uint64_t total,
                                std::chrono::milliseconds quiet) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(quiet).count();
    const std::string stalled = quiet >= kShownQuietAfter ? fmt::format("no data for {} s", seconds) : "";
    if (received == 0 && total == 0 && !stalled.empty()) return stalled;
    std::string text = total > 0 ? fmt::format("{} of {} MB", megabytes(received), megabytes(total))
                                 : fmt::format("{} MB", megabytes(received));
    if (!stalled.empty()) text += ", " + stalled;
    return text;
  }
  struct Shown {
    base::SysTime started;
    base::SysTime data_at;  // when bytes last arrived (the start until they do)
    std::uint64_t received = 0;
    std::unique_ptr<JobProgress> progress;  // finishes its line when the download ends
  };
  std::mutex mutex_;
  std::map<std::string, Shown, std::less<>> shown_;
  bool showing_ = false;
};

std::atomic<bool> g_partial_noted{false};

}  // namespace

void show_job_downloads() {
  // Never destroyed: a transfer may still tell it while the process ends.
  static auto* downloads = new JobDownloads;
  base::set_process_download_progress([](std::string_view url, std::uint64_t received, std::uint64_t total,
                                         bool done) { downloads->told(url, received, total, done); });
}

bool nothing_answered() {
  return base::process_http_reach().nothing_answered();
}

void note_partial(std::string_view what, std::string_view reason) {
  g_partial_noted = true;
  progress("partial {}: {}", what,
           reason.empty() ? std::string_view("part of it could not be read") : reason);
}

bool partial_result_noted() {
  return g_partial_noted;
}

base::Status check_site_text(std::string_view site) {
  bool ok = site.size() >= 3 && site.size() <= 5;
  for (char c : site) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    ok = ok && alnum;
  }
  if (!ok) return base::fail(fmt::format("invalid radar site {}", base::debug_quoted(site)));
  return {};
}

base::Status FetchTally::every_fetch_failed() const {
  if (failed_ > 0 && succeeded_ == 0) return base::fail(last_error_);
  return {};
}

}  // namespace gustline
