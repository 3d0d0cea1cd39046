/*
 * Checks that a failure leaves a readable last-panic.txt whether the process dies or goes on. The
 * two death tests install the hook and die in a forked child, and the parent then reads the file
 * the child left in the temporary home they share. The background-job test stays in one process
 * and installs no hook, so there the report comes from the spawn path itself.
 */
#include "app/crash/crash_hook.hpp"

#include <gtest/gtest.h>
#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/background/spawn.hpp"
#include "base/channel.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

std::filesystem::path report_path(const test_support::TempHome& home) {
  return home.config_home() / "gustline" / "config" / "last-panic.txt";
}

// A standard exception, a string and a C string yield their text. The int 42 and a null pointer
// both yield nullopt, not an empty string.
TEST(CrashHook, MessagesOfThrownValues) {
  EXPECT_EQ(gustline::panic_message(std::make_exception_ptr(std::runtime_error("boom"))), "boom");
  EXPECT_EQ(gustline::panic_message(std::make_exception_ptr(std::string("text"))), "text");
  EXPECT_EQ(gustline::panic_message(std::make_exception_ptr("literal")), "literal");
  EXPECT_EQ(gustline::panic_message(std::make_exception_ptr(42)), std::nullopt);
  EXPECT_EQ(gustline::panic_message(nullptr), std::nullopt);
}

TEST(CrashHookDeathTest, UncaughtExceptionWritesTheReportAndStillEnds) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps the parent's temporary home
  test_support::TempHome home;
  EXPECT_DEATH(
      {
        gustline::install_crash_hook();
        // Escaping a thread's function ends in std::terminate, as in the program.
        std::thread([] { throw std::runtime_error("volume index out of range"); }).join();
      },
      "terminate called after throwing.*volume index out of range");
  const std::string report = test_support::slurp(report_path(home));
  EXPECT_TRUE(report.starts_with("Gustline 0.12.0-beta.1 on linux\n")) << report;
  // The exception carries no source position, hence the fallback location.
  EXPECT_NE(report.find("\n\npanic: volume index out of range\nat unknown location\n\n"), std::string::npos)
      << report;
}

TEST(CrashHookDeathTest, FatalSignalWritesTheReportAndChains) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps the parent's temporary home
  test_support::TempHome home;
  // The empty pattern accepts any stderr output, so only the death itself is checked here.
  EXPECT_DEATH(
      {
        gustline::install_crash_hook();
        std::raise(SIGILL);
      },
      "");
  const std::string report = test_support::slurp(report_path(home));
  EXPECT_NE(report.find("panic: fatal signal SIGILL ("), std::string::npos) << report;
}

TEST(RuntimeBridge, APanickingJobIsRecordedAndTheProcessGoesOn) {
  test_support::TempHome home;
  base::Runtime rt;
  base::Channel<int> results;
  auto sender = std::make_unique<int>(7);  // jobs may own move-only things
  gustline::spawn_blocking_detached(rt, [&results, owned = std::move(sender)] { results.send(*owned); });
  gustline::spawn_blocking_detached(rt, [] { throw std::runtime_error("tile decode blew up"); });
  gustline::spawn_blocking_detached(rt, [&results] { results.send(8); });
  // The jobs hold results by reference and it is destroyed before rt, so they must finish here.
  rt.shutdown();  // runs every queued job
  std::vector<int> got;
  while (auto v = results.try_recv()) got.push_back(*v);
  // Jobs may finish in any order, so 8 can arrive before 7.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int>{7, 8}));
  EXPECT_NE(test_support::slurp(report_path(home)).find("panic: tile decode blew up\n"), std::string::npos);
}

}  // namespace
