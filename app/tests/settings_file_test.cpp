/*
 * Loads, salvages and saves settings files inside a temporary home and compares the outcome on
 * disk. A test puts a text in place, runs load_settings or save_settings, then checks the returned
 * record, the captured warnings, the settings file and the kept copy of an unreadable one.
 * SettingsLog gathers warnings through the output hook of base, so it has to exist before the call
 * whose messages are checked. SettingsFolder owns the temporary home, and its paths make sense
 * just while it lives.
 */
#include "app/settings/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/settings/settings_json.hpp"
#include "app/settings/settings_text.hpp"
#include "app/tests/settings_fixture.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "test-support/temp_home.hpp"

namespace {

using namespace gustline;
namespace fs = std::filesystem;

// The warnings of the settings file, message text only, in order.
struct SettingsLog {
  std::vector<std::string> messages;
  SettingsLog() {
    // The lambda holds the address of this object, so the object has to stay where it was built
    // until the destructor takes the hook away.
    base::set_log_output([this](std::string_view line) {
      constexpr std::string_view kTag = " gustline::settings] ";
      const auto at = line.find(kTag);
      // WARN has to stand before the tag. A line of a lower level whose message merely contains
      // WARN after the tag is not counted.
      if (at != std::string_view::npos && line.substr(0, at).find("WARN") != std::string_view::npos) {
        std::string_view msg = line.substr(at + kTag.size());
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.remove_suffix(1);
        // msg is a view into the line given to the hook, so the text is stored as an owned string
        // before the hook returns.
        messages.emplace_back(msg);
      }
    });
  }
  // Replaces the hook before messages is destroyed; a later log line would otherwise be written
  // into a dead vector.
  ~SettingsLog() { base::set_log_output({}); }
};

struct SettingsFolder {
  test_support::TempHome home;
  fs::path file() const { return *settings_file_path(); }
  fs::path bad() const { return unreadable_settings_copy_path(file()); }
  // An ofstream does not create folders, so they come first. The stream is a temporary: the text
  // is flushed and closed at the end of the statement, ready for a load on the next line. Binary
  // mode keeps line ends and bytes that are not UTF-8 as given.
  void write(std::string_view text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string read(const fs::path& p) const { return base::read_file(p).value(); }
};

const std::string kParseFailed = "settings parse failed (";
const std::string kNotObject = "settings file is not a JSON object; using defaults";

// With a start position of 0, rfind can match at index 0 alone, so a mismatch does not search the
// rest of the string.
bool starts_with(const std::string& s, std::string_view prefix) {
  return s.rfind(prefix, 0) == 0;
}

TEST(LoadSettings, MissingFileGivesTheDefaultsQuietly) {
  SettingsFolder folder;
  SettingsLog log;
  EXPECT_EQ(load_settings(), default_settings());
  EXPECT_TRUE(log.messages.empty());
  EXPECT_FALSE(fs::exists(folder.file()));
  EXPECT_FALSE(fs::exists(folder.bad()));
}

TEST(LoadSettings, UnreadableTextsFallBackToTheDefaults) {
  struct C {
    std::string text;
    std::string parse_error;  // empty: no parse message (not UTF-8)
  };
  // The object in the second and third text closes at column 24, so the extra brace after one
  // space is at column 26 and the x directly behind is at 25. Text after a complete object rules
  // out salvage, even though default_site itself would read.
  const std::vector<C> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"default_site": "KLOT"} {})", "trailing characters at line 1 column 26"},
      {R"({"default_site": "KLOT"}x)", "trailing characters at line 1 column 25"},
      // A positional array with one wrong element: arrays are not salvaged.
      {R"(["KLOT", "thirty"])", "invalid type: string \"thirty\", expected u64 at line 1 column 17"},
      {"{\"default_site\": \"K\xff\"}", ""},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.text);
    // Built anew for each case, so a copy kept by an earlier case cannot satisfy the checks of
    // this one.
    SettingsFolder folder;
    folder.write(c.text);
    SettingsLog log;
    EXPECT_EQ(load_settings(), default_settings());
    // Text that parses as UTF-8 gives three warnings in this order: parse failure, kept copy, not
    // an object. The text with the byte 0xff gives the kept copy message alone.
    std::vector<std::string> want;
    if (!c.parse_error.empty()) want.push_back(kParseFailed + c.parse_error + "); salvaging what reads");
    want.push_back("settings: kept the unreadable file as " + folder.bad().string());
    if (!c.parse_error.empty()) want.push_back(kNotObject);
    EXPECT_EQ(log.messages, want);
    // Loading writes nothing over the user's file.
    EXPECT_EQ(folder.read(folder.file()), c.text);
    EXPECT_EQ(folder.read(folder.bad()), c.text);
  }
}

// White space after the closing brace belongs to a valid JSON text. The empty log and the absent
// copy show that the file was read directly and not by way of salvage.
TEST(LoadSettings, TrailingWhiteSpaceIsFine) {
  SettingsFolder folder;
  folder.write("{\"default_site\": \"KLOT\"}\n \t\r\n");
  SettingsLog log;
  EXPECT_EQ(load_settings().default_site, "KLOT");
  EXPECT_TRUE(log.messages.empty());
  EXPECT_FALSE(fs::exists(folder.bad()));
}

TEST(LoadSettings, SalvageKeepsTheKeysThatRead) {
  SettingsFolder folder;
  folder.write(
      R"({"theme": "Neon", "default_site": "KFWS", "mqtt_port": 70000, "alert_rules": [{"id": "r"}],)"
      R"( "reduce_motion": true, "unknown_key": [1, 2]})");
  SettingsLog log;
  const Settings s = load_settings();
  // Starts from the defaults, so a refused key that left part of its value behind would break the
  // comparison.
  Settings want = default_settings();
  want.default_site = "KFWS";
  want.reduce_motion = true;
  EXPECT_EQ(s, want);
  // ASSERT, because the lines below index the vector. The five are the parse failure, the kept
  // copy and one for each of the three refused keys; unknown_key is passed over without a warning.
  ASSERT_EQ(log.messages.size(), 5u);
  EXPECT_TRUE(starts_with(log.messages[0], kParseFailed + "unknown variant `Neon`"));
  EXPECT_EQ(log.messages[1], "settings: kept the unreadable file as " + folder.bad().string());
  // Members in ascending byte order of their names.
  EXPECT_EQ(log.messages[2], "settings: ignoring unreadable value for `alert_rules`");
  EXPECT_EQ(log.messages[3], "settings: ignoring unreadable value for `mqtt_port`");
  EXPECT_EQ(log.messages[4], "settings: ignoring unreadable value for `theme`");
}

// A repeated key fails the strict parse, so the record comes from salvage, where the later value
// replaces the earlier. Column 64 is the closing quote of the second default_site.
TEST(LoadSettings, RepeatedKeyKeepsTheLastValue) {
  SettingsFolder folder;
  folder.write(R"({"default_site": "KAAA", "poll_interval_secs": 5, "default_site": "KBBB"})");
  SettingsLog log;
  const Settings s = load_settings();
  EXPECT_EQ(s.default_site, "KBBB");
  EXPECT_EQ(s.poll_interval_secs, 5u);
  ASSERT_FALSE(log.messages.empty());
  EXPECT_EQ(log.messages[0],
            kParseFailed + "duplicate field `default_site` at line 1 column 64); salvaging what reads");
}

// A marker may lack its id in two ways: an object without the key, or an array whose first element
// is empty. Both are filled without a warning, while an id already present stays as it is.
TEST(LoadSettings, EmptyMarkerIdsAreFilledAndSavedOnce) {
  SettingsFolder folder;
  folder.write(R"({"markers": [{"name": "A", "lat": 1, "lon": 2}, ["", "B", 3, 4],)"
               R"( {"id": "0a1b2c3d", "name": "C", "lat": 5, "lon": 6}]})");
  SettingsLog log;
  const Settings s = load_settings();
  ASSERT_EQ(s.markers.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(s.markers[i].id.size(), 8u);
    EXPECT_EQ(s.markers[i].id.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_NE(s.markers[0].id, s.markers[1].id);
  EXPECT_EQ(s.markers[2].id, "0a1b2c3d");
  EXPECT_TRUE(log.messages.empty());
  // The file now holds the filled ids, and the next load changes nothing.
  EXPECT_EQ(folder.read(folder.file()), settings_file_text(s));
  EXPECT_EQ(load_settings(), s);
}

TEST(LoadSettings, SalvageGivesWhatReReadingTheKeptSetGives) {
  // The procedure as first described: add each member to the kept set and
  // re-read the whole set, dropping the member when that fails.
  const std::string text =
      R"({"accent": [1, 2], "alert_volume": 0.5, "bookmarks": [["b", "KTLX", 1, 2, 3]], "density": "Tight",)"
      R"( "markers": [{"name": "m", "lat": 1, "lon": 2}], "mqtt_port": -1, "presets": ["a", 2],)"
      R"( "quiet_pending": [["a", "b"]], "theme": {"Light": null}, "zzz": {}, "workspaces": [{"name": "w"}]})";
  const auto parsed = base::json::parse_document(text).value();
  base::json::Value::Object kept;
  for (const auto& [key, value] : *parsed.as_object()) {
    // A member stays only if the whole set still reads with it. That is why the last re-read below
    // can take value() without a check.
    kept.insert_or_assign(key, value);
    if (!settings_from_json_document(base::json::Value(kept).dump())) kept.erase(key);
  }
  const Settings slow = settings_from_json_document(base::json::Value(kept).dump()).value();
  EXPECT_EQ(salvage_settings(*parsed.as_object()), slow);
  // Spelled out so that the two procedures cannot pass by agreeing on a wrong record. The tagged
  // form of theme and the five-element bookmark read; density and workspaces are refused and keep
  // their defaults.
  EXPECT_EQ(slow.alert_volume, 0.5f);
  EXPECT_EQ(slow.theme, UiTheme::Light);
  EXPECT_EQ(slow.bookmarks.size(), 1u);
  EXPECT_EQ(slow.density, Density::Comfortable);
  EXPECT_TRUE(slow.workspaces.empty());
}

TEST(SaveSettings, WritesThePrivateFileAndItsFolders) {
  test_support::TempHome home;
  const fs::path file = *settings_file_path();
  // The folder must be missing at first, otherwise the 0700 checked below would not come from
  // save_settings.
  ASSERT_FALSE(fs::exists(file.parent_path()));
  const Settings s = fixtures::populated_settings();
  save_settings(s);
  EXPECT_EQ(base::read_file(file).value(), settings_file_text(s));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode. The record holds passwords and tokens, so the
  // owner alone may read it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The populated record has a marker without id: loading fills it.
  Settings loaded = load_settings();
  ASSERT_EQ(loaded.markers.size(), 2u);
  EXPECT_EQ(loaded.markers[1].id.size(), 8u);
  // The filled id is the one expected difference; with it cleared, the equality covers the rest of
  // the record.
  loaded.markers[1].id.clear();
  EXPECT_EQ(loaded, s);
}

TEST(SaveSettings, FailedMoveLogsAndLeavesNoTemporaryFile) {
  test_support::TempHome home;
  const fs::path file = *settings_file_path();
  // A folder where the file belongs: the rename over it fails.
  fs::create_directories(file / "inside");
  SettingsLog log;
  // Saves repeat every 30 s; failed ones must not fill the folder.
  save_settings(default_settings());
  save_settings(default_settings());
  // One message for each save: a repeated failure is reported again and does not throw.
  ASSERT_EQ(log.messages.size(), 2u);
  EXPECT_TRUE(starts_with(log.messages[0], "settings save failed: ")) << log.messages[0];
  EXPECT_NE(log.messages[0].find("settings.json"), std::string::npos) << log.messages[0];
  EXPECT_TRUE(fs::is_directory(file / "inside"));
  EXPECT_TRUE(test_support::atomic_temp_files(file).empty());
}

TEST(SaveSettings, UnreadableFileSurvivesTheNextSave) {
  SettingsFolder folder;
  const std::string damaged = R"({"default_site": "KLOT", "mqtt_pass": "hunter2", "theme": 7})";
  folder.write(damaged);
  const Settings s = load_settings();
  // theme 7 fails the parse, but the other two keys are salvaged. The save then replaces the
  // damaged text, which leaves the kept copy as the place where it survives.
  EXPECT_EQ(s.mqtt_pass, "hunter2");
  save_settings(s);
  EXPECT_EQ(folder.read(folder.file()), settings_file_text(s));
  EXPECT_EQ(folder.read(folder.bad()), damaged);
  struct stat st {};
  ASSERT_EQ(::stat(folder.bad().c_str(), &st), 0);
  // The copy contains the same password as the original, so it needs the same private mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the newest unreadable file is kept.
  folder.write("{");
  (void)load_settings();
  EXPECT_EQ(folder.read(folder.bad()), "{");
}

}  // namespace
