/*
 * Writes a report when the process dies, then lets the death go on. install_crash_hook saves the
 * earlier terminate handler and signal actions and puts its own in place; on_terminate and
 * on_fatal_signal each record the crash through record_panic and pass control to what was saved.
 * The crash_reported flag joins the two paths, so whichever comes first writes the report.
 * report_caught_panic uses the same writer for an exception that was caught, without touching the
 * flag.
 */
#include "app/main/crash_hook.hpp"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include <fmt/core.h>

#include "app/platform/folders.hpp"
#include "app/version.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::terminate_handler previous_terminate = nullptr;
// Indexed like kFatalSignals: slot_of finds the entry for a signal.
std::array<struct sigaction, kFatalSignals.size()> previous_actions{};

// One report per crash: a terminate that ends in abort() must not write a
// second report from the SIGABRT handler.
std::atomic<bool> crash_reported{false};

void write_report(const PanicInfo& info) {
  const std::string location = info.location.empty() ? "unknown location" : info.location;
  if (base::log_enabled(base::LogLevel::error, "gustline::crash")) {
    base::log_error("gustline::crash", "panic: panicked at {}:\n{}", location, info.message);
  }
  const auto dir = app_dir("config");
  if (!dir) return;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%SZ", &tm);
  const std::string report = fmt::format("Gustline {} on {}\n{}\n\npanic: {}\nat {}\n\n{}", kVersion, "linux",
                                         stamp, info.message, location, "disabled backtrace");
  // Errors here are not thrown: if the folder cannot be made, the stream fails to open and the
  // write does nothing.
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  std::ofstream out(*dir / "last-panic.txt", std::ios::binary | std::ios::trunc);
  out << report;
}

void on_terminate() {
  PanicInfo info{panic_message(std::current_exception()), {}};
  if (!crash_reported.exchange(true)) record_panic(info);
  // A terminate handler should not return; abort covers one that does, or none. Its SIGABRT
  // reaches on_fatal_signal, which finds the flag set and only passes the signal on.
  if (previous_terminate) previous_terminate();
  std::abort();
}

std::size_t slot_of(int sig) {
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
    if (kFatalSignals[i] == sig) return i;
  return 0;
}

void on_fatal_signal(int sig, siginfo_t* si, void* ctx) {
  if (!crash_reported.exchange(true)) {
    // Not async-signal-safe; the process is ending, and a report is worth the risk.
    const char* abbrev = sigabbrev_np(sig);
    // The abbreviation lacks its prefix, so SIGSEGV arrives as "SEGV"; it is null for an unknown
    // signal number.
    record_panic({fmt::format("fatal signal SIG{} ({})", abbrev ? abbrev : "?", strsignal(sig)), {}});
  }
  const struct sigaction& prev = previous_actions[slot_of(sig)];
  // Restored before chaining, so if the earlier handler returns and the fault repeats, it goes
  // there and not back here.
  sigaction(sig, &prev, nullptr);
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
    prev.sa_sigaction(sig, si, ctx);
  } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler) {
    prev.sa_handler(sig);
  } else {
    // An ignored signal is also given the default action, so the process ends. The signal is
    // blocked while its handler runs, which is why raise takes effect only afterwards.
    signal(sig, SIG_DFL);
    raise(sig);  // delivered once this handler returns
  }
}

}  // namespace

std::string panic_message(std::exception_ptr error) {
  if (!error) return "(no message)";
  // An exception_ptr can be inspected only by rethrowing it; the text is copied out before the
  // exception is released.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s ? s : "(no message)";
  } catch (...) {
  }
  return "(no message)";
}

void record_panic(const PanicInfo& info) noexcept {
  try {
    write_report(info);
  } catch (...) {
    // The report is best effort; the crash goes on regardless.
  }
}

void install_crash_hook() {
  // Install once: a second call would save these same handlers as the previous ones, and they
  // would then call themselves without end.
  previous_terminate = std::set_terminate(on_terminate);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    struct sigaction sa {};
    sa.sa_sigaction = on_fatal_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(kFatalSignals[i], &sa, &previous_actions[i]);
  }
}

void report_caught_panic(std::exception_ptr error) {
  const PanicInfo info{panic_message(error), {}};
  record_panic(info);
  std::fprintf(stderr, "blocking job panicked: %s\n", info.message.c_str());
}

}  // namespace gustline
