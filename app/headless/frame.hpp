#pragma once
// The frame every command-line job runs in: one runtime with a single worker
// for the services that want one, a fresh HTTP client per job, the report on
// standard output and progress notes on standard error.
//
// A job is a function `base::Status run_headless_x(values...)` in a source of
// its own under app/headless/; its option row (option, value rule, failure
// line) is in the run-mode table of app/main/run_mode.cpp. The program entry
// prints "<failure line>: <error>" on standard error and exits 1 when the job
// returns an error, and exits 0 otherwise. See docs/design/command-line-jobs.md.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "base/clock.hpp"
#include "base/http.hpp"
#include "base/result.hpp"
#include "base/runtime.hpp"

namespace gustline {

// The whole time a command-line job may take: no request of the process runs
// past it, and the one that meets it fails "... stopped at the job's time limit
// of 120 s". The live job waits up to 180 s for its first update and the chase
// pack fetches up to 100,000 tiles, so those two have longer limits.
inline constexpr std::chrono::seconds kJobTimeLimit{120};
inline constexpr std::chrono::seconds kLiveJobTimeLimit{300};
inline constexpr std::chrono::seconds kChasepackTimeLimit{1800};

// Starts the job's clock on every HTTP client of the process. End-to-end tests
// shorten the limit through GUSTLINE_TEST_JOB_DEADLINE (milliseconds), honoured
// only together with GUSTLINE_TEST_REWRITE.
void start_job_time_limit(std::chrono::milliseconds limit);

class JobFrame {
 public:
  JobFrame(const JobFrame&) = delete;
  JobFrame& operator=(const JobFrame&) = delete;
  ~JobFrame();

  // The job's runtime: one worker, one blocking thread. Fetches block, so a job
  // awaits one by calling it on the main thread; services that decode on a
  // blocking pool (Level II volumes) take this runtime.
  base::Runtime& runtime() { return *runtime_; }
  // The job's own HTTP client with default settings; the process rewrite seam
  // of the tests applies to it as to every client.
  const base::HttpClient& client() const { return *client_; }

 private:
  friend base::Status run_in_job_frame(const std::function<base::Status(JobFrame&)>& job);
  JobFrame(std::unique_ptr<base::Runtime> runtime, std::unique_ptr<base::HttpClient> client);
  std::unique_ptr<base::Runtime> runtime_;
  std::unique_ptr<base::HttpClient> client_;
};

// Builds the frame on the calling (main) thread, runs `job` to its end and
// releases the frame before returning the job's result. A runtime that cannot
// be built is the job's error, with the system's text.
base::Status run_in_job_frame(const std::function<base::Status(JobFrame&)>& job);

// One report line on standard output, flushed at once so that it keeps its
// place before the lines of a later failure on standard error.
void report_line(std::string_view line);
template <class... A>
void report(fmt::format_string<A...> format, A&&... args) {
  report_line(fmt::format(format, std::forward<A>(args)...));
}

// One progress or diagnostic line on standard error; never part of the report.
void progress_line(std::string_view line);
template <class... A>
void progress(fmt::format_string<A...> format, A&&... args) {
  progress_line(fmt::format(format, std::forward<A>(args)...));
}

// The progress of a long job on standard error, never on standard output: "what:
// n of N, x.y MB". On a terminal one line is rewritten in place; on a pipe or a
// file a whole line is written at the first update and then at most once every
// `pipe_every`, so a log keeps a few lines, not thousands. finish() writes the
// last state (when a pipe has not seen it yet) and ends a terminal's line.
class JobProgress {
 public:
  using Sink = std::function<void(std::string_view)>;
  JobProgress(std::string what, Sink sink, bool terminal, const base::Clock& clock,
              std::chrono::milliseconds pipe_every = std::chrono::seconds(5));
  // On standard error, a terminal when it is one, against the process clock.
  static JobProgress on_stderr(std::string what);
  static std::unique_ptr<JobProgress> owned_on_stderr(std::string what);
  ~JobProgress();
  JobProgress(const JobProgress&) = delete;
  JobProgress& operator=(const JobProgress&) = delete;

  // `total` 0: the count is not known.
  void update(std::uint64_t done, std::uint64_t total, std::uint64_t bytes = 0);
  // A state in words ("waiting for the first update, 12 of 180 s"), throttled as update().
  void show(std::string_view state);
  // A state written at once, whatever the throttle.
  void note(std::string_view text);
  void finish();

 private:
  void emit(std::string text, bool force);
  std::string what_;
  Sink sink_;
  bool terminal_;
  const base::Clock* clock_;
  std::chrono::milliseconds pipe_every_;
  std::optional<base::SysTime> last_written_;
  std::string pending_;  // the latest state not yet written
  bool open_line_ = false;
  bool finished_ = false;
};
// The job's downloads that take a while, on standard error as JobProgress
// shows them: "downloading KLOT20220317_000842_V06: 1.2 of 2.7 MB", and
// "..., no data for 4 s" while nothing arrives. A download is shown once it
// has been under way for a second and is large (256 KiB or more, told by its
// length or by what came) or has received nothing for a second: a quick one
// and the tiles of a map that keep coming stay silent, a stalled one never
// does. One download is on the line at a time. For every HTTP client of the
// process, from the job's start.
void show_job_downloads();

// Whether no request of the process has had an answer while at least one
// found nothing to talk to: the network is likely down, so a job that tries
// several days or sources stops at the first such failure instead of
// repeating it, and the failure line ends with kOfflineHint.
bool nothing_answered();
inline constexpr std::string_view kOfflineHint = " (no server answered: is this machine offline?)";

// A result that holds less than its source had (a volume cut short or with
// records left out, a damaged product): the job still gives what it read, and
// says so with a "partial <what>: <reason>" line on standard error. Such a job
// ends with status 1, as on a failure: a script never takes it for a whole answer.
void note_partial(std::string_view what, std::string_view reason);
// Whether the job noted a partial result (the program entry's exit status).
bool partial_result_noted();

// Radar site text as a job takes it from the command line before it reaches a
// bucket key, a URL or a file name: three to five ASCII letters or digits.
// Fails with "invalid radar site <text in double quotes, escaped>".
base::Status check_site_text(std::string_view site);

// Counts the fetches of a job that tries several sources and goes on past
// single failures: once every attempt has failed the job has nothing to show,
// and that is a failure of the job, not an empty success.
class FetchTally {
 public:
  void succeeded() { ++succeeded_; }
  void failed(std::string error) {
    ++failed_;
    last_error_ = std::move(error);
  }
  // The last failure's text when at least one fetch was tried and none
  // succeeded; nothing otherwise.
  base::Status every_fetch_failed() const;

 private:
  std::size_t succeeded_ = 0;
  std::size_t failed_ = 0;
  std::string last_error_;
};

}  // namespace gustline
