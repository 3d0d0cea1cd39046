/*
 * Checks the logger: parsing of the filter text, the layout of a record, colour choice and the
 * rotated log file. A filter holds a level for each target prefix and, after a slash, an
 * expression the message must match; a record has to pass both before it reaches the output
 * function and, if one is set, the file. Filter, output, colour and file are settings of the whole
 * process, so tests that change them must put them back.
 */
#include "base/log.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/log_file.hpp"
#include "test-support/temp_home.hpp"

#include <cstdio>
#include <filesystem>


namespace {

using base::LogLevel;

// Parses a filter and, if asked, collects the warnings. Each warning arrives as a view and is
// copied into the vector, so it can be checked after the call.
base::LogFilter parse(std::string_view spec, std::vector<std::string>* warnings = nullptr) {
  return base::parse_log_filter(spec, [&](std::string_view w) {
    if (warnings) warnings->emplace_back(w);
  });
}

// `gustline::tiles::disk` matches both `gustline` and `gustline::tiles`, and the longer one
// decides. A target that matches no prefix gets the bare level, here warn. max_level is the most
// verbose level in any directive.
TEST(LogFilter, LongestMatchingTargetPrefixWins) {
  auto f = parse("warn,gustline=info,gustline::tiles=trace,dezova::live=off");
  const std::pair<const char*, LogLevel> cases[] = {
      {"gustline::app", LogLevel::info},       {"gustline::tiles", LogLevel::trace},
      {"gustline::tiles::disk", LogLevel::trace}, {"dezova::live", LogLevel::off},
      {"dezova::feeds", LogLevel::warn},       {"radar_archive", LogLevel::warn},
  };
  for (auto [target, level] : cases) EXPECT_EQ(f.level_for(target), level) << target;
  EXPECT_EQ(f.max_level(), LogLevel::trace);
}

TEST(LogFilter, LevelsTargetsAndDefaults) {
  EXPECT_EQ(parse("debug").level_for("anything"), LogLevel::debug);
  EXPECT_EQ(parse("INFO").level_for("x"), LogLevel::info);
  // A target alone enables all of its levels; other targets log errors.
  auto t = parse("gustline::notify");
  EXPECT_EQ(t.level_for("gustline::notify"), LogLevel::trace);
  EXPECT_EQ(t.level_for("gustline::app"), LogLevel::error);
  // No usable directive: errors only.
  EXPECT_EQ(parse("").level_for("gustline"), LogLevel::error);
  EXPECT_EQ(parse("").max_level(), LogLevel::error);
}

// One bad directive does not spoil the rest: `info` still applies to the target whose own level
// could not be read.
TEST(LogFilter, BadPartsAreWarnedAboutAndSkipped) {
  std::vector<std::string> w;
  auto f = parse("info,gustline::app=loud,a=b=c", &w);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0], "warning: invalid logging spec 'gustline::app=loud', ignoring it");
  EXPECT_EQ(w[1], "warning: invalid logging spec 'a=b=c', ignoring it");
  EXPECT_EQ(f.level_for("gustline::app"), LogLevel::info);

  w.clear();
  parse("info/a/b", &w);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0], "warning: invalid logging spec 'info/a/b' (too many '/'s), ignoring it");

  w.clear();
  auto bad_re = parse("debug/(unclosed", &w);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_TRUE(w[0].starts_with("warning: invalid regex filter - ")) << w[0];
  EXPECT_TRUE(w[0].ends_with(", ignoring it")) << w[0];
  // The expression is dropped, but the level in front of the slash stays in force.
  EXPECT_EQ(bad_re.message_regex, "");
  EXPECT_EQ(bad_re.level_for("x"), LogLevel::debug);
}

// Collects finished records in memory in place of the normal output.
class LogCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_log_output([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    // The output function holds `this`, so it has to be removed before the fixture and its `lines`
    // are destroyed; a later record would otherwise write into a dead object.
    base::set_log_output({});
    base::set_log_filter(parse("info"));
  }
  std::vector<std::string> lines;
};

TEST_F(LogCapture, RecordsCarryTimeLevelAndTarget) {
  base::set_log_filter(parse("info,dezova::live=debug"));
  base::log_info("gustline::app", "opening link {}", "gustline://goto/KLOT");
  base::log_debug("gustline::app", "hidden");
  base::log_debug("dezova::live", "chunk {} of {}", 3, 16);
  base::log_warn("gustline::app", "two\nlines");
  ASSERT_EQ(lines.size(), 3u);
  // "[2026-12-15T05:26:26Z INFO  gustline::app] ..."
  const std::string& l = lines[0];
  // Guards the cuts below, since substr throws when it starts beyond the end. Byte 0 is the
  // bracket, bytes 1 to 20 the time, and the level field starts at byte 21.
  ASSERT_GE(l.size(), 22u);
  EXPECT_EQ(l[0], '[');
  EXPECT_TRUE(base::parse_rfc3339(l.substr(1, 20))) << l;
  EXPECT_EQ(l.substr(21), " INFO  gustline::app] opening link gustline://goto/KLOT\n") << l;
  EXPECT_NE(lines[1].find(" DEBUG dezova::live] chunk 3 of 16\n"), std::string::npos) << lines[1];
  // A line feed inside a message is followed by four spaces, so a continuation cannot be mistaken
  // for a new record.
  EXPECT_TRUE(lines[2].ends_with(" WARN  gustline::app] two\n    lines\n")) << lines[2];
}

// The expression may match anywhere in the message. Both records pass the level, so only the text
// separates them.
TEST_F(LogCapture, MessageExpressionFiltersRecords) {
  base::set_log_filter(parse("info/chunk \\d+"));
  base::log_info("dezova::live", "chunk 12 listed");
  base::log_info("dezova::live", "volume done");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("chunk 12 listed"), std::string::npos);
}

// The words must match exactly, in lower case; anything else, null included, means automatic.
// Automatic colour needs both a terminal and a terminal name that is neither empty nor `dumb`,
// while the other two styles ignore both.
TEST(LogStyle, VariableAndTerminal) {
  using base::LogStyle;
  EXPECT_EQ(base::parse_log_style("always"), LogStyle::always);
  EXPECT_EQ(base::parse_log_style("never"), LogStyle::never);
  for (const char* other : {"", "auto", "Always", "NEVER", "yes"})
    EXPECT_EQ(base::parse_log_style(other), LogStyle::automatic) << other;
  EXPECT_EQ(base::parse_log_style(nullptr), LogStyle::automatic);

  EXPECT_TRUE(base::log_colour_for(LogStyle::always, false, nullptr));
  EXPECT_FALSE(base::log_colour_for(LogStyle::never, true, "xterm-256color"));
  EXPECT_TRUE(base::log_colour_for(LogStyle::automatic, true, "xterm-256color"));
  EXPECT_FALSE(base::log_colour_for(LogStyle::automatic, false, "xterm-256color"));
  EXPECT_FALSE(base::log_colour_for(LogStyle::automatic, true, "dumb"));
  EXPECT_FALSE(base::log_colour_for(LogStyle::automatic, true, nullptr));
  EXPECT_FALSE(base::log_colour_for(LogStyle::automatic, true, ""));
}

// The padding stands outside the colour codes: INFO is followed by the reset code and two spaces,
// ERROR by the reset code and one, so targets line up as in plain text.
TEST_F(LogCapture, ColouredLevelsKeepTheirColumns) {
  base::set_log_colour(true);
  base::log_info("gustline", "handed {} to the running instance", "gustline://goto/KTLX");
  base::log_error("gustline::crash", "panic: x");
  // TearDown does not reset colour, so the test has to switch it off itself.
  base::set_log_colour(false);
  base::log_warn("gustline", "plain");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].ends_with(" \x1b[32mINFO\x1b[0m  gustline] handed gustline://goto/KTLX to the running instance\n"))
      << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" \x1b[31mERROR\x1b[0m gustline::crash] panic: x\n")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(" WARN  gustline] plain\n")) << lines[2];
}

TEST_F(LogCapture, DisabledLevelsAreNotFormatted) {
  base::set_log_filter(parse("warn"));
  EXPECT_FALSE(base::log_enabled(LogLevel::info, "gustline::app"));
  EXPECT_TRUE(base::log_enabled(LogLevel::warn, "gustline::app"));
  base::log_info("gustline::app", "{}", "dropped");
  EXPECT_TRUE(lines.empty());
}

}  // namespace

namespace {

// Returns the bytes of a file, or an empty string when it cannot be opened.
std::string log_test_slurp(const std::filesystem::path& p) {
  std::string out;
  if (std::FILE* f = std::fopen(p.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
  }
  return out;
}

// The log file takes every record, plain, and is rotated at its cap: the
// newest records in the file, the older ones in .1 and .2, nothing older.
TEST_F(LogCapture, TheLogFileIsRotatedAndCapped) {
  test_support::TempDir dir;
  const auto file = dir.path() / "state" / "gustline.log";
  ASSERT_TRUE(base::set_log_file(file, 400, 2));
  // Colour is on for the normal output, which makes the absence of escape codes in the file a real
  // check.
  base::set_log_colour(true);
  // A plain record here is 53 bytes, so forty take 2120. Three files below 480 bytes each hold at
  // most 27 of them, so the oldest have to be dropped.
  for (int i = 0; i < 40; ++i) base::log_info("gustline::app", "record {:02}", i);
  base::set_log_colour(false);
  // An empty path stops writing to the file, so the three files no longer change while they are
  // read.
  ASSERT_TRUE(base::set_log_file({}, 0, 0));
  base::log_info("gustline::app", "after the file was stopped");
  const std::string now = log_test_slurp(file), one = log_test_slurp(file.string() + ".1"),
                    two = log_test_slurp(file.string() + ".2");
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".3"));
  EXPECT_EQ(now.find("\x1b["), std::string::npos) << "colour codes in the file";
  EXPECT_EQ(one.find("\x1b["), std::string::npos) << "colour codes in the file";
  // Each file stays near its cap; the three hold the newest records in order.
  for (const auto* text : {&now, &one, &two}) EXPECT_LT(text->size(), 400u + 80u);
  // Joined from oldest to newest, so that increasing positions mean increasing record numbers.
  const std::string all = two + one + now;
  EXPECT_NE(all.find("record 39"), std::string::npos) << "the newest record is lost";
  EXPECT_EQ(all.find("after the file"), std::string::npos) << "written after the file was stopped";
  std::size_t at = 0;
  int first = -1;
  for (int i = 0; i < 40; ++i) {
    const auto found = all.find(fmt::format("record {:02}\n", i));
    if (found == std::string::npos) {
      // `first` is the oldest record kept. Gaps are allowed before it and nowhere after it.
      EXPECT_EQ(first, -1) << "record " << i << " missing after newer ones were kept";
      continue;
    }
    if (first == -1) first = i;
    EXPECT_GE(found, at);
    at = found;
  }
  EXPECT_GT(first, 0) << "nothing was dropped: the cap does not hold";
  // The file is readable and writable by its owner alone, whatever the process would grant by
  // default.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
