/*
 * Follows a failure report from its text, through the file and the log, to being read back and
 * dismissed. The formatting test passes its own time and backtrace text, while the others go
 * through write_panic_report and the single file under the configuration folder. Environment
 * variables and the log output belong to the whole process, so the fixture resets them around each
 * test and gives each its own home.
 */
#include "app/crash/crash_report.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <regex>

#include "base/fs.hpp"
#include "base/log.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace gustline;
using namespace std::chrono;

// A clean environment for the backtrace switch.
class CrashReport : public testing::Test {
 protected:
  void SetUp() override { ::unsetenv("GUSTLINE_BACKTRACE"); }
  void TearDown() override {
    ::unsetenv("GUSTLINE_BACKTRACE");
    // A test may have installed a sink that refers to its local vector, which is gone by now;
    // later log lines must not reach it.
    base::set_log_output({});
  }
  test_support::TempHome home;
};

// The stream is a temporary, so the file is flushed and closed before the function returns. Binary
// mode keeps the bytes exactly as given.
void write_text(const std::filesystem::path& p, std::string_view text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST_F(CrashReport, TextTemplate) {
  // The extra 900 ms shows that the time is cut to whole seconds: 14:03:07.900 prints as
  // 14:03:07Z, not 14:03:08Z.
  const auto when = sys_days{2025y / 6 / 1} + 14h + 3min + 7s + 900ms;
  PanicInfo info{"index out of range", SourceLocation{"app/frame.cpp", 120, 9}};
  EXPECT_EQ(panic_report_text(info, when, "disabled backtrace"),
            "Gustline 0.12.0-beta.1 on linux\n2025-06-01 14:03:07Z\n\npanic: index out of range\n"
            "at app/frame.cpp:120:9\n\ndisabled backtrace");
  // With neither message nor location, both lines stay and carry fallback words, so the layout
  // doesn't change.
  EXPECT_EQ(panic_report_text(PanicInfo{}, when, "b"),
            "Gustline 0.12.0-beta.1 on linux\n2025-06-01 14:03:07Z\n\npanic: (no message)\nat unknown "
            "location\n\nb");
  const auto here = SourceLocation::from(std::source_location::current());
  // Only the end is compared, since the leading path depends on how the build names the source.
  EXPECT_TRUE(here.file.ends_with("crash_report_test.cpp"));
  EXPECT_GT(here.line, 0u);
}

TEST_F(CrashReport, WrittenLoggedAndReadBackAtTheNextStart) {
  std::vector<std::string> lines;
  base::set_log_output([&](std::string_view l) { lines.emplace_back(l); });
  const auto path = last_panic_path();
  ASSERT_EQ(path, home.config_home() / "gustline" / "config" / "last-panic.txt");
  EXPECT_FALSE(read_last_panic_report());

  write_panic_report(PanicInfo{"first", SourceLocation{"a.cpp", 1, 2}});
  write_panic_report(PanicInfo{std::nullopt, SourceLocation{"b.cpp", 3, 4}});
  const auto held = read_last_panic_report();
  ASSERT_TRUE(held);
  // Only the latest failure is kept.
  EXPECT_EQ(held->find("first"), std::string::npos);
  // The time comes from the real clock, so only its shape is matched. regex_match must cover the
  // whole text, so nothing may follow the backtrace line.
  EXPECT_TRUE(
      std::regex_match(*held, std::regex("Gustline 0\\.12\\.0-beta\\.1 on linux\n"
                                         "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\dZ\n\n"
                                         "panic: \\(no message\\)\nat b\\.cpp:3:4\n\ndisabled backtrace")))
      << *held;
  // The file keeps one report, but the log gets a record for each failure.
  ASSERT_EQ(lines.size(), 2u);
  // The record writer indents the continuation line.
  EXPECT_NE(lines[0].find("ERROR gustline::crash] panic: panicked at a.cpp:1:2:\n"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("first"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("panic: panicked at b.cpp:3:4"), std::string::npos) << lines[1];
  // Without a message the record ends at the position, with no colon after it as in the first
  // record.
  EXPECT_EQ(lines[1].find("b.cpp:3:4:"), std::string::npos) << lines[1];

  // Reading leaves the file; dismissing deletes it, twice is harmless.
  EXPECT_TRUE(std::filesystem::exists(*path));
  clear_last_panic_report();
  EXPECT_FALSE(std::filesystem::exists(*path));
  clear_last_panic_report();
  EXPECT_FALSE(read_last_panic_report());
}

TEST_F(CrashReport, BacktraceOnlyWhenSwitchedOn) {
  EXPECT_EQ(capture_backtrace_text(), "disabled backtrace");
  ::setenv("GUSTLINE_BACKTRACE", "0", 1);
  // The value counts, not just the presence of the variable: "0" is the same as unset.
  EXPECT_EQ(capture_backtrace_text(), "disabled backtrace");
  ::setenv("GUSTLINE_BACKTRACE", "1", 1);
  write_panic_report(PanicInfo{"x", std::nullopt});
  const auto held = read_last_panic_report();
  ASSERT_TRUE(held);
  EXPECT_NE(held->find("at unknown location\n\nstack backtrace:\n   0: "), std::string::npos) << *held;
}

TEST_F(CrashReport, EmptyOrNonUtf8FilesShowNothingAndStay) {
  const auto path = *last_panic_path();
  // The byte 0xff can't occur in UTF-8, so the second text is invalid from its start.
  for (std::string_view bad : {std::string_view(""), std::string_view("\xff\xfe report")}) {
    write_text(path, bad);
    EXPECT_FALSE(read_last_panic_report());
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  write_text(path, "  kept as is \n");
  // Surrounding spaces and the newline survive, so reading doesn't trim.
  EXPECT_EQ(read_last_panic_report(), "  kept as is \n");
}

TEST_F(CrashReport, NoConfigFolderMeansNoReport) {
  // Copied into a string because unsetenv may invalidate the pointer from getenv.
  const std::string home_env = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  EXPECT_FALSE(last_panic_path());
  // With no path, writing, reading and clearing must each return quietly.
  write_panic_report(PanicInfo{"x", std::nullopt});
  EXPECT_FALSE(read_last_panic_report());
  clear_last_panic_report();
  // HOME has to be put back by hand or later tests in this process would run without it.
  if (!home_env.empty()) ::setenv("HOME", home_env.c_str(), 1);
  // TempHome restores XDG_CONFIG_HOME itself.
}

}  // namespace
