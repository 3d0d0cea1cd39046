#include "app/headless/frame.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "base/debug_text.hpp"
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
    return base::fail(e.what());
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

namespace {
std::atomic<bool> g_partial_noted{false};
}  // namespace

void note_partial(std::string_view what, std::string_view reason) {
  g_partial_noted = true;
  progress("partial {}: {}", what, reason.empty() ? std::string_view("part of it could not be read") : reason);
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
