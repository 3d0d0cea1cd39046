#include "app/settings/settings_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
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
    base::set_log_output([this](std::string_view line) {
      constexpr std::string_view kTag = " gustline::settings] ";
      const auto at = line.find(kTag);
      if (at != std::string_view::npos && line.substr(0, at).find("WARN") != std::string_view::npos) {
        std::string_view msg = line.substr(at + kTag.size());
        while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.remove_suffix(1);
        messages.emplace_back(msg);
      }
    });
  }
  ~SettingsLog() { base::set_log_output({}); }
};

struct SettingsFolder {
  test_support::TempHome home;
  fs::path file() const { return *settings_file_path(); }
  // The newest copy kept of an unreadable file (a path that does not exist
  // when none is).
  fs::path bad() const {
    const auto copies = unreadable_settings_copies(file());
    return copies.empty() ? unreadable_settings_copy_path(file()) : copies.back();
  }
  bool no_copies() const { return unreadable_settings_copies(file()).empty(); }
  void write(std::string_view text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << text;
  }
  std::string read(const fs::path& p) const { return base::read_build_tree_file(p).value(); }
};

const std::string kParseFailed = "settings parse failed (";
const std::string kNotObject = "settings file is not a JSON object; using defaults";

bool starts_with(const std::string& s, std::string_view prefix) {
  return s.rfind(prefix, 0) == 0;
}

TEST(LoadSettings, MissingFileGivesTheDefaultsQuietly) {
  SettingsFolder folder;
  SettingsLog log;
  EXPECT_EQ(load_settings(), default_settings());
  EXPECT_TRUE(log.messages.empty());
  EXPECT_FALSE(fs::exists(folder.file()));
  EXPECT_TRUE(folder.no_copies());
}

TEST(LoadSettings, UnreadableTextsFallBackToTheDefaults) {
  struct C {
    std::string text;
    std::string parse_error;  // empty: no parse message (not UTF-8: what stands before is salvaged)
  };
  const std::vector<C> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {R"(x{"default_site": "KLOT"})", "expected value at line 1 column 1"},
      // A positional array with one wrong element: arrays are not salvaged.
      {R"(["KLOT", "thirty"])", "invalid type: string \"thirty\", expected u64 at line 1 column 17"},
      {"{\"default_site\": \"K\xff\"}", ""},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.text);
    SettingsFolder folder;
    folder.write(c.text);
    SettingsLog log;
    EXPECT_EQ(load_settings(), default_settings());
    std::vector<std::string> want;
    if (!c.parse_error.empty())
      want.push_back(kParseFailed + c.parse_error + "); salvaging what reads");
    else
      want.push_back("settings file is not UTF-8 from byte 19; salvaging what reads before it");
    want.push_back("settings: kept the unreadable file as " + folder.bad().string());
    if (!c.parse_error.empty()) want.push_back(kNotObject);
    EXPECT_EQ(log.messages, want);
    // Loading writes nothing over the user's file.
    EXPECT_EQ(folder.read(folder.file()), c.text);
    EXPECT_EQ(folder.read(folder.bad()), c.text);
  }
}

TEST(LoadSettings, TrailingWhiteSpaceIsFine) {
  SettingsFolder folder;
  folder.write("{\"default_site\": \"KLOT\"}\n \t\r\n");
  SettingsLog log;
  EXPECT_EQ(load_settings().default_site, "KLOT");
  EXPECT_TRUE(log.messages.empty());
  EXPECT_TRUE(folder.no_copies());
}

TEST(LoadSettings, SalvageKeepsTheKeysThatRead) {
  SettingsFolder folder;
  folder.write(
      R"({"theme": "Neon", "default_site": "KFWS", "mqtt_port": 70000, "alert_rules": [{"id": "r"}],)"
      R"( "reduce_motion": true, "unknown_key": [1, 2]})");
  SettingsLog log;
  const Settings s = load_settings();
  Settings want = default_settings();
  want.default_site = "KFWS";
  want.reduce_motion = true;
  EXPECT_EQ(s, want);
  ASSERT_EQ(log.messages.size(), 5u);
  EXPECT_TRUE(starts_with(log.messages[0], kParseFailed + "unknown variant `Neon`"));
  EXPECT_EQ(log.messages[1], "settings: kept the unreadable file as " + folder.bad().string());
  // Members in ascending byte order of their names.
  // The one rule misses its trigger: the list stays, without it.
  EXPECT_EQ(log.messages[2], "settings: kept what reads of `alert_rules`, 1 damaged item(s) left out");
  EXPECT_EQ(log.messages[3], "settings: ignoring unreadable value for `mqtt_port`");
  EXPECT_EQ(log.messages[4], "settings: ignoring unreadable value for `theme`");
}

// A file cut short or damaged part-way keeps the keys that read in whole
// before the first byte that does not: what the same members give when the
// object is closed right after them. A value is whole once it is closed (a
// number only once something follows it: "120" cut to "12" still reads). A
// list or map the cut runs into keeps the elements before it.
TEST(LoadSettings, ACutFileKeepsTheKeysBeforeTheCut) {
  const std::string text = settings_file_text(fixtures::populated_settings());
  // Top-level keys stand at two spaces of indent, nested ones deeper.
  std::vector<std::size_t> key_starts;
  for (std::size_t at = text.find("\n  \""); at != std::string::npos; at = text.find("\n  \"", at + 1))
    key_starts.push_back(at + 1);
  ASSERT_GT(key_starts.size(), 50u);
  // Where the value that begins at `value` ends, one past its last byte,
  // when it ends before `cut` whole; `indent` is its line's.
  const auto whole_end = [&](std::size_t value, std::size_t indent, std::size_t cut) -> std::optional<std::size_t> {
    const char open = text[value];
    std::size_t last;
    if ((open == '[' || open == '{') && text[value + 1] == '\n') {
      last = text.find("\n" + std::string(indent, ' ') + (open == '[' ? ']' : '}'), value) + indent + 1;
    } else {
      const std::size_t eol = text.find('\n', value);
      last = text[eol - 1] == ',' ? eol - 2 : eol - 1;
      const bool number = open == '-' || (open >= '0' && open <= '9');
      if (number) return last + 1 < cut ? std::optional(last + 1) : std::nullopt;  // its follower read too
    }
    return last < cut ? std::optional(last + 1) : std::nullopt;
  };
  const auto closed_after_members_before = [&](std::size_t cut) {
    // The members that end before the cut: those before the last key begun
    // before it (the comma before that key ends the member before it).
    std::size_t end = 1;  // just the opening brace
    std::optional<std::size_t> cut_key;
    for (std::size_t k : key_starts)
      if (k < cut) end = text.rfind(',', k), cut_key = k;
    if (!cut_key) return settings_from_json_document(text.substr(0, end) + "}").value();
    const std::size_t value = text.find(": ", *cut_key) + 2;
    if (value < cut) {
      if (const auto e = whole_end(value, 2, cut)) return settings_from_json_document(text.substr(0, *e) + "}").value();
    }
    // Cut inside a list or map: its elements, one or more lines at four
    // spaces of indent, each whole once closed before the cut.
    if (value < cut && (text[value] == '[' || text[value] == '{') && text[value + 1] == '\n') {
      std::optional<std::size_t> last_whole;
      for (std::size_t line = text.find("\n    ", value); line < cut; line = text.find("\n    ", line + 1)) {
        if (text[line + 5] == ' ' || text[line + 5] == '}' || text[line + 5] == ']') continue;
        std::size_t element = line + 5;
        if (text[value] == '{') element = text.find("\": ", element) + 3;
        if (const auto e = whole_end(element, 4, cut)) last_whole = e;
      }
      if (last_whole) {
        const auto doc = base::json::parse_document(text.substr(0, *last_whole) + (text[value] == '[' ? "]}" : "}}"));
        return salvage_settings(*doc.value().as_object());
      }
    }
    return settings_from_json_document(text.substr(0, end) + "}").value();
  };
  std::size_t kept_some = 0;
  for (std::size_t cut = 1; cut < text.size() - 2; cut += 37) {
    SCOPED_TRACE(cut);
    SettingsFolder folder;
    folder.write(text.substr(0, cut));
    const Settings want = closed_after_members_before(cut);
    SettingsLog log;
    EXPECT_TRUE(read_settings_as_stored() == want)
        << "cut after: " << text.substr(cut > 40 ? cut - 40 : 0, 40);
    kept_some += want != default_settings();
    ASSERT_GE(log.messages.size(), 2u);
    EXPECT_TRUE(starts_with(log.messages[0], kParseFailed)) << log.messages[0];
    EXPECT_EQ(folder.read(folder.bad()), text.substr(0, cut));
  }
  EXPECT_GT(kept_some, 10u);
  // Damage part-way, and a whole object with something after it.
  const std::pair<std::string, std::string> damaged[] = {
      {R"({"default_site": "KLOT", "poll_interval_secs": 7, "theme": Dark", "reduce_motion": true})", "KLOT"},
      {R"({"default_site": "KLOT"} {})", "KLOT"},
      {R"({"default_site": "KLOT"}x)", "KLOT"},
      {"{\"default_site\": \"KLOT\", \"poll_interval_secs\": 7, \"default_site\": \"KF", "KLOT"},
  };
  // A number the cut runs into may read as another number: it is not taken.
  {
    SettingsFolder folder;
    folder.write(R"({"default_site": "KLOT", "poll_interval_secs": 12)");  // of 120
    EXPECT_EQ(read_settings_as_stored().poll_interval_secs, default_settings().poll_interval_secs);
    EXPECT_EQ(read_settings_as_stored().default_site, "KLOT");
  }
  for (const auto& [file_text, site] : damaged) {
    SCOPED_TRACE(file_text);
    SettingsFolder folder;
    folder.write(file_text);
    SettingsLog log;
    const Settings got = read_settings_as_stored();
    EXPECT_EQ(got.default_site, site);
    EXPECT_FALSE(got.reduce_motion);  // after the damage: not read
    EXPECT_EQ(std::find(log.messages.begin(), log.messages.end(), kNotObject), log.messages.end());
  }
}

// A 32-bit number written beyond the float range would read as infinity and
// be saved as null, which the next start refuses: it is held to the range,
// and what is read writes out and reads back the same.
TEST(LoadSettings, NumbersBeyondTheFloatRangeAreHeldToItAndSavedAsNumbers) {
  SettingsFolder folder;
  folder.write(
      R"({"etop_dbz": 1e39, "ui_scale": -3.5e38, "alert_volume": 1e300, "placefiles": [["u1", true, 1e39]]})");
  const Settings loaded = load_settings();
  EXPECT_EQ(loaded.etop_dbz, std::numeric_limits<float>::max());
  EXPECT_EQ(loaded.ui_scale, -std::numeric_limits<float>::max());
  EXPECT_EQ(loaded.alert_volume, std::numeric_limits<float>::max());
  ASSERT_EQ(loaded.placefiles.size(), 1u);
  save_settings(loaded);
  SettingsLog log;
  const auto again = settings_from_json_document(folder.read(folder.file()));
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_TRUE(*again == loaded);
  EXPECT_TRUE(read_settings_as_stored() == loaded);
  EXPECT_TRUE(log.messages.empty()) << log.messages.front();
}

// A file that broke off among the markers keeps every marker written whole
// before the break, and the keys before the list; the marker the cut runs
// into is not taken, wherever in it the cut falls.
TEST(LoadSettings, AFileCutInsideAListKeepsTheWholeElementsBeforeTheCut) {
  Settings s = default_settings();
  s.default_site = "KTLX";
  for (int i = 0; i < 200; ++i) {
    Marker m;
    m.id = fmt::format("{:08x}", i);
    m.name = fmt::format("spot {}", i);
    m.lat = 35.0 + i * 0.01;
    m.lon = -97.0;
    m.icon = "van";
    s.markers.push_back(std::move(m));
  }
  const std::string text = settings_file_text(s);
  ASSERT_LT(text.find("\"default_site\""), text.find("\"markers\""));
  // The 101st marker, from its opening brace to the comma after it.
  const std::size_t begin = text.find("\"spot 100\"");
  const std::size_t open = text.rfind('{', begin), close = text.find("\n    }", begin) + 6;
  ASSERT_EQ(text[close], ',');
  const std::vector<Marker> first_hundred(s.markers.begin(), s.markers.begin() + 100);
  for (const std::size_t cut : {open, open + 1, begin, begin + 4, close - 1}) {
    SCOPED_TRACE(text.substr(0, cut).substr(cut - 30));
    SettingsFolder folder;
    folder.write(text.substr(0, cut));
    const Settings got = read_settings_as_stored();
    EXPECT_EQ(got.markers, first_hundred);
    EXPECT_EQ(got.default_site, "KTLX");
  }
  // The whole 101st marker, closed, with or without the comma after it.
  SettingsFolder folder;
  for (const std::size_t cut : {close, close + 1}) {
    folder.write(text.substr(0, cut));
    EXPECT_EQ(read_settings_as_stored().markers.size(), 101u) << cut;
  }
  // Cut before any whole element: the list keeps its default.
  folder.write(text.substr(0, text.find('{', text.find("\"markers\"")) + 3));
  EXPECT_TRUE(read_settings_as_stored().markers.empty());
}

// A settings file kept elsewhere through a link (with the user's other
// dotfiles) is read and saved through the link, which stays. A link to a
// file of another user (the program run as root over a user's folder) is
// neither read, nor copied beside the settings, nor written through: the
// save replaces the link and says so.
TEST(LoadSettings, ALinkIsFollowedOnlyToAFileOfItsOwnOwner) {
  {
    SettingsFolder folder;
    const fs::path real = folder.home.root() / "dotfiles" / "gustline.json";
    fs::create_directories(real.parent_path());
    std::ofstream(real) << R"({"default_site": "KTLX"})";
    fs::create_directories(folder.file().parent_path());
    fs::create_symlink(real, folder.file());
    Settings s = load_settings();
    EXPECT_EQ(s.default_site, "KTLX");
    s.default_site = "KFWS";
    save_settings(s);
    EXPECT_TRUE(fs::is_symlink(folder.file()));
    EXPECT_EQ(settings_from_json_document(folder.read(real)).value().default_site, "KFWS");
  }
  SettingsFolder folder;
  test_support::TempDir elsewhere;
  fs::path other = "/etc/passwd";  // root's, when the tests do not run as root
  if (::geteuid() == 0) {
    other = elsewhere.path() / "secret";
    std::ofstream(other) << "not for this user\n";
    ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(other.c_str(), 0600), 0);
  }
  const std::string before = folder.read(other);
  fs::create_directories(folder.file().parent_path());
  fs::create_symlink(other, folder.file());
  SettingsLog log;
  const Settings s = load_settings();
  EXPECT_TRUE(s == default_settings());
  EXPECT_TRUE(folder.no_copies());
  ASSERT_EQ(log.messages.size(), 1u);
  EXPECT_EQ(log.messages[0], "settings: " + folder.file().string() + " links to " + other.string() +
                                 ", a file of another user; using defaults");
  save_settings(s);
  EXPECT_FALSE(fs::is_symlink(folder.file()));
  EXPECT_TRUE(settings_from_json_document(folder.read(folder.file())).value() == s);
  EXPECT_EQ(folder.read(other), before);
  EXPECT_EQ(log.messages.back(), "settings: " + folder.file().string() + " was a link to " + other.string() +
                                     ", which is not followed; saved as a file of its own");
}

// A named pipe holds a plain read until someone writes to it, a link to
// /dev/zero reads until memory runs out: neither is a settings file.
TEST(LoadSettings, APipeOrADeviceIsNoSettingsFileAndTheStartGoesOn) {
  {
    SettingsFolder folder;
    fs::create_directories(folder.file().parent_path());
    ASSERT_EQ(::mkfifo(folder.file().c_str(), 0600), 0);
    SettingsLog log;
    auto loaded = std::async(std::launch::async, [] { return load_settings(); });
    if (loaded.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      // Let the reader go, so the test ends.
      std::ofstream(folder.file()) << "{}";
      loaded.wait();
      FAIL() << "loading waited on the pipe";
    }
    EXPECT_EQ(loaded.get(), default_settings());
    EXPECT_EQ(log.messages, std::vector<std::string>{"settings: " + folder.file().string() +
                                                     " is not a regular file; using defaults"});
    EXPECT_TRUE(folder.no_copies());
  }
  {
    SettingsFolder folder;
    fs::create_directories(folder.file().parent_path());
    fs::create_symlink("/dev/zero", folder.file());
    SettingsLog log;
    EXPECT_EQ(load_settings(), default_settings());
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0],
              "settings: " + folder.file().string() + " is not a regular file; using defaults");
    // A save replaces the link, never writes through it.
    save_settings(default_settings());
    EXPECT_FALSE(fs::is_symlink(folder.file()));
    EXPECT_EQ(folder.read(folder.file()), settings_file_text(default_settings()));
  }
  {
    // Larger than any settings: not read, but kept before a save replaces it.
    SettingsFolder folder;
    fs::create_directories(folder.file().parent_path());
    std::ofstream(folder.file()) << "{\"default_site\": \"KLOT\"}";
    fs::resize_file(folder.file(), (64u << 20) + 1);
    SettingsLog log;
    EXPECT_EQ(load_settings(), default_settings());
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_EQ(log.messages[0],
              "settings: " + folder.file().string() + " is larger than 67108864 bytes; using defaults");
    EXPECT_EQ(log.messages[1], "settings: kept the unreadable file as " + folder.bad().string());
    EXPECT_EQ(fs::file_size(folder.bad()), (64u << 20) + 1);
    struct stat st {};
    ASSERT_EQ(::stat(folder.bad().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

// Every save killed before its rename leaves a temporary of its own; the
// start removes those old enough to belong to no save still going on.
TEST(LoadSettings, TheStartRemovesWhatKilledSavesLeft) {
  SettingsFolder folder;
  folder.write(R"({"default_site": "KLOT"})");
  const auto left = [&](const std::string& name, std::chrono::minutes age) {
    const fs::path p = folder.file().parent_path() / name;
    std::ofstream(p) << std::string(1000, ' ');
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
    return p;
  };
  std::vector<fs::path> killed;
  for (const char* suffix : {"1f03a9c2", "90ab37de", "00c0ffee"})
    killed.push_back(left(std::string("settings.tmp.") + suffix, std::chrono::minutes(3)));
  killed.push_back(left("settings.json.tmp.5a5a5a5a", std::chrono::minutes(3)));  // of the unreadable copy
  const fs::path running = left("settings.tmp.7777aaaa", std::chrono::minutes(0));
  const fs::path someone_elses = left("settings.tmp.notours1", std::chrono::minutes(3));
  EXPECT_EQ(load_settings().default_site, "KLOT");
  for (const auto& p : killed) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(someone_elses));
  // Reading for a job that must leave the folder as it is removes nothing.
  const fs::path later = left("settings.tmp.12345678", std::chrono::minutes(3));
  EXPECT_EQ(read_settings_as_stored().default_site, "KLOT");
  EXPECT_TRUE(fs::exists(later));
}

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
    kept.insert_or_assign(key, value);
    if (!settings_from_json_document(base::json::Value(kept).dump())) kept.erase(key);
  }
  const Settings slow = settings_from_json_document(base::json::Value(kept).dump()).value();
  // One difference: of a list with a bad element the salvage keeps the
  // rest, where the re-read drops the list whole.
  Settings salvaged = salvage_settings(*parsed.as_object());
  EXPECT_TRUE(slow.presets.empty());
  EXPECT_EQ(salvaged.presets, std::vector<std::string>{"a"});
  salvaged.presets = slow.presets;
  EXPECT_EQ(salvaged, slow);
  EXPECT_EQ(slow.alert_volume, 0.5f);
  EXPECT_EQ(slow.theme, UiTheme::Light);
  EXPECT_EQ(slow.bookmarks.size(), 1u);
  EXPECT_EQ(slow.density, Density::Comfortable);
  EXPECT_TRUE(slow.workspaces.empty());
}

TEST(SaveSettings, WritesThePrivateFileAndItsFolders) {
  test_support::TempHome home;
  const fs::path file = *settings_file_path();
  ASSERT_FALSE(fs::exists(file.parent_path()));
  const Settings s = fixtures::populated_settings();
  save_settings(s);
  EXPECT_EQ(base::read_build_tree_file(file).value(), settings_file_text(s));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The populated record has a marker without id: loading fills it.
  Settings loaded = load_settings();
  ASSERT_EQ(loaded.markers.size(), 2u);
  EXPECT_EQ(loaded.markers[1].id.size(), 8u);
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
  EXPECT_EQ(s.mqtt_pass, "hunter2");
  save_settings(s);
  EXPECT_EQ(folder.read(folder.file()), settings_file_text(s));
  EXPECT_EQ(folder.read(folder.bad()), damaged);
  struct stat st {};
  ASSERT_EQ(::stat(folder.bad().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A later unreadable file is kept beside the earlier one.
  folder.write("{");
  (void)load_settings();
  const auto copies = unreadable_settings_copies(folder.file());
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(folder.read(copies[0]), damaged);
  EXPECT_EQ(folder.read(copies[1]), "{");
}

}  // namespace
