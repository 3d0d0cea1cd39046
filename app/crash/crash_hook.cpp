/*
 * Catches the two ways a process dies, std::terminate and a fatal signal, writes one report and
 * passes control to the handler that was there before. Both routes share an atomic flag that lets
 * only the first of them report. Jobs whose exception was caught elsewhere use a separate entry
 * that leaves the flag alone.
 */
#include "app/crash/crash_hook.hpp"

#include <signal.h>
#include <string.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fmt/core.h>

namespace gustline {
namespace {

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

std::terminate_handler previous_terminate = nullptr;
std::array<struct sigaction, kFatalSignals.size()> previous_actions{};

// One report per crash: a terminate that ends in abort() must not write a
// second report from the SIGABRT handler.
std::atomic<bool> crash_reported{false};

void on_terminate() {
  const PanicInfo info{panic_message(std::current_exception()), std::nullopt};
  if (!crash_reported.exchange(true)) record_panic(info);
  // The usual handler aborts, which raises SIGABRT and enters on_fatal_signal; the flag set above
  // keeps that from reporting again.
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
    record_panic(
        {fmt::format("fatal signal SIG{} ({})", abbrev ? abbrev : "?", strsignal(sig)), std::nullopt});
  }
  const struct sigaction& prev = previous_actions[slot_of(sig)];
  // The previous action is restored before it is called, so a repeat of the signal goes to it and
  // not back here.
  sigaction(sig, &prev, nullptr);
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
    prev.sa_sigaction(sig, si, ctx);
  } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler) {
    prev.sa_handler(sig);
  } else {
    // Even a signal that was ignored before gets its default action, so the process ends.
    signal(sig, SIG_DFL);
    raise(sig);  // delivered once this handler returns
  }
}

}  // namespace

std::optional<std::string> panic_message(std::exception_ptr error) {
  if (!error) return std::nullopt;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    // A null pointer falls through to "no message", since building a string from it would be
    // undefined.
    if (s) return std::string(s);
  } catch (...) {
  }
  return std::nullopt;
}

void record_panic(const PanicInfo& info) noexcept {
  try {
    write_panic_report(info);
  } catch (...) {
    // The report is best effort; the crash goes on regardless.
  }
}

// A second call would save these handlers as the previous ones, and they would then chain to
// themselves.
void install_crash_hook() {
  previous_terminate = std::set_terminate(on_terminate);
  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    struct sigaction sa {};
    sa.sa_sigaction = on_fatal_signal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(kFatalSignals[i], &sa, &previous_actions[i]);
  }
}

// Does not set crash_reported, so a real crash later still gets its report.
void report_caught_panic(std::exception_ptr error) {
  const PanicInfo info{panic_message(error), std::nullopt};
  record_panic(info);
  std::fprintf(stderr, "blocking job panicked: %s\n", info.message ? info.message->c_str() : "(no message)");
}

}  // namespace gustline
