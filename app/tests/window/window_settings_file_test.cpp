// The settings file in the real window over the real KLOT scan and two
// warnings: started on a damaged file (cut inside a character of a
// workspace's name, one marker's latitude a text), the window says on screen
// what it kept and where the original is, and the save at its close writes
// back every marker but the bad one. Started on a config folder it cannot
// write into, it says on screen that the settings stay unsaved, and saves
// once the folder takes writes again. Neither notice takes the scan or the
// warnings off the map.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings/settings_file.hpp"
#include "app/settings/settings_json.hpp"
#include "app/tests/window_support.hpp"
#include "base/fs.hpp"
#include "test-support/data.hpp"
#include "test-support/temp_home.hpp"
#include "test-support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace window_test;

TEST(SettingsFileXvfb, RunsTheWindowCases) {
  run_suite_under_xvfb("SettingsFileOnDisplay");
}

// The settings notices: amber text on the dark card at the bottom centre.
// Counted by its blend with the card, as few glyph pixels are pure ink and
// their number follows the length of the paths the notice names.
std::size_t settings_notice_pixels(const gustline::RgbaImage& im) {
  const int w = static_cast<int>(im.width), h = static_cast<int>(im.height);
  return count_text_colour(im, {250, 214, 140}, {12, 14, 18}, 24, w / 2 - 300, h - 260, w / 2 + 300, h - 100);
}

// Checks that the screen comes to show the settings notices at the bottom
// centre, with the scan's colours above them and the warnings' outlines
// where the warnings lie.
void expect_settings_notice_over_the_scan(const KlotWarningsWindow& w, const char* shot) {
  std::size_t notice = 0;
  bool scan = false;
  const auto shown = screenshot_when(
      w.dir(), shot,
      [&](const gustline::RgbaImage& im) {
        notice = settings_notice_pixels(im);
        scan = w.scan_and_warnings(im, {340, 150, 940, 530});
        return notice > 400 && scan;
      },
      180s);
  ASSERT_TRUE(shown) << "no screenshot";
  EXPECT_GT(notice, 400u) << "no settings notice on screen\n" << slurp(w.window.err);
  EXPECT_TRUE(scan) << "the scan or the warnings are not on screen\n" << slurp(w.window.err);
}

// A folder this process cannot create files in, for root as for anyone:
// root passes over permissions, so for root the folder is made immutable.
class UnwritableFolder {
 public:
  explicit UnwritableFolder(std::filesystem::path dir) : dir_(std::move(dir)) {
    if (::geteuid() != 0) {
      std::filesystem::permissions(dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
      held_ = true;
      return;
    }
    held_ = set_immutable(true);
  }
  ~UnwritableFolder() { release(); }
  bool held() const { return held_; }
  void release() {
    if (!held_) return;
    if (::geteuid() != 0)
      std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    else
      set_immutable(false);
    held_ = false;
  }

 private:
  bool set_immutable(bool on) {
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
  }
  std::filesystem::path dir_;
  bool held_ = false;
};

TEST(SettingsFileOnDisplay, ADamagedFileIsNamedOnScreenAndWhatWasKeptIsSaved) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  KlotWarningsWindow scene(klot);
  const auto& home = scene.home;
  gustline::Settings s = KlotWarningsWindow::settings();
  s.default_site = "KLOT";
  for (int i = 0; i < 30; ++i) {
    gustline::Marker m;
    m.id = fmt::format("{:08x}", 0x100 + i);
    m.name = fmt::format("Spotter {} {}", i, i % 3 == 0 ? "Zürich" : i % 3 == 1 ? "北京" : "🌪");
    m.lat = 41.0 + i * 0.01;
    m.lon = -88.0;
    s.markers.push_back(std::move(m));
  }
  gustline::Workspace w;
  w.name = "Sturm 北 east";
  s.workspaces = {w};
  s.seeded_workspaces = true;
  std::string text = gustline::settings_file_text(s);
  // The eleventh marker's latitude a text; the file cut inside the "北" of
  // the workspace's name, after its first byte.
  const std::size_t eleventh = text.find("\"Spotter 10 ");
  const std::size_t lat = text.find("\"lat\": ", eleventh) + 7;
  text.replace(lat, text.find(',', lat) - lat, "\"abc\"");
  const std::size_t cut = text.find("Sturm ") + 7;
  text.resize(cut);
  // What shows the scan and the warnings stands before the cut.
  ASSERT_LT(text.find("\"overlays_on\""), cut);
  ASSERT_LT(text.find("\"setup_done\""), cut);
  const auto file = config_dir(home.path()) / "settings.json";
  std::ofstream(file, std::ios::binary) << text;

  std::string why;
  ASSERT_TRUE(scene.open(why)) << why;
  const Child& window = scene.window;
  const Reaper reaper{window.pid};

  expect_settings_notice_over_the_scan(scene, "damaged_settings.png");
  const std::string err = slurp(window.err);
  EXPECT_NE(err.find("settings: kept the unreadable file as " + file.string() + "."), std::string::npos) << err;

  ASSERT_TRUE(ends_on_sigterm(window));
  // The close saved what was kept: every marker but the bad one, in order,
  // the site; the original stays in its copy.
  gustline::Settings saved;
  {
    test_support::ScopedEnv config("XDG_CONFIG_HOME", (home.path() / "config").c_str());
    saved = gustline::read_settings_as_stored();
    const auto copies = gustline::unreadable_settings_copies(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(base::read_build_tree_file(copies[0]).value(), text);
  }
  EXPECT_EQ(saved.default_site, "KLOT");
  ASSERT_EQ(saved.markers.size(), 29u);
  for (std::size_t i = 0, j = 0; i < 30; ++i) {
    if (i == 10) continue;
    EXPECT_EQ(saved.markers[j++], s.markers[i]) << i;
  }
  EXPECT_NE(base::read_build_tree_file(file).value(), text) << "the close did not save";
}

TEST(SettingsFileOnDisplay, AFolderThatTakesNoWritesIsNamedOnScreenAndTheSaveComesLater) {
  GUSTLINE_WINDOW_CASE();
  GUSTLINE_REQUIRE_DATA(klot, "level2/KLOT20220317_000842_V06");
  KlotWarningsWindow scene(klot);
  const auto& home = scene.home;
  // Past the first run, without the default workspaces: the start adds them
  // and saves at once.
  gustline::Settings s = KlotWarningsWindow::settings();
  s.seeded_workspaces = false;
  ASSERT_TRUE(scene.save(s));
  const auto file = config_dir(home.path()) / "settings.json";
  const std::string before = base::read_build_tree_file(file).value();
  UnwritableFolder folder(config_dir(home.path()));
  if (!folder.held()) GTEST_SKIP() << "this file system cannot make a folder unwritable for this user";

  std::string why;
  ASSERT_TRUE(scene.open(why)) << why;
  const Child& window = scene.window;
  const Reaper reaper{window.pid};
  expect_settings_notice_over_the_scan(scene, "unsaved_settings.png");
  EXPECT_NE(slurp(window.err).find("settings save failed: "), std::string::npos);
  EXPECT_EQ(base::read_build_tree_file(file).value(), before);

  // The folder takes writes again: the close's save gets through.
  folder.release();
  ASSERT_TRUE(ends_on_sigterm(window));
  test_support::ScopedEnv config("XDG_CONFIG_HOME", (home.path() / "config").c_str());
  const gustline::Settings saved = gustline::read_settings_as_stored();
  EXPECT_TRUE(saved.seeded_workspaces);
  EXPECT_FALSE(saved.workspaces.empty());
}

// A settings file holding one value 10,000 objects deep once crashed the
// window before its first frame, at every start. It opens, and says on
// screen that the settings were damaged and where the original is.
TEST(SettingsFileOnDisplay, ASettingsValueNestedTenThousandDeepOpensTheWindowAndIsSaid) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  std::string text = R"({"setup_done": true, "seeded_workspaces": true, "theme": )";
  for (int i = 0; i < 10000; ++i) text += R"({"a": )";
  text += "1";
  text.append(10000, '}');
  text += "}";
  std::filesystem::create_directories(config_dir(home.path()));
  std::ofstream(config_dir(home.path()) / "settings.json", std::ios::binary) << text;
  std::string why;
  const Child window = open_window({}, window_env_without_basemap(home.path()), home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  std::size_t notice = 0;
  const auto shown = screenshot_when(home.path(), "deep_settings.png", [&](const gustline::RgbaImage& im) {
    notice = settings_notice_pixels(im);
    return notice > 400;
  }, 180s);
  ASSERT_TRUE(shown) << "no screenshot";
  EXPECT_GT(notice, 400u) << "no settings notice on screen\n" << slurp(window.err);
  EXPECT_NE(slurp(window.err).find("settings: kept the unreadable file as "), std::string::npos)
      << slurp(window.err);
  EXPECT_TRUE(ends_on_sigterm(window));
}

// A named pipe at every name the window keeps a file under (its log among
// them, whose open once waited for a reader before the window showed) holds
// nothing up: the window draws, says once that the log has no file, and ends
// as always.
TEST(SettingsFileOnDisplay, APipeAtEachFixedNameLetsTheWindowOpen) {
  GUSTLINE_WINDOW_CASE();
  test_support::TempDir home;
  const auto config = config_dir(home.path());
  const auto cache = cache_dir(home.path());
  const auto state = home.path() / "state" / "gustline";
  const std::vector<std::filesystem::path> pipes = {
      config / "settings.json", config / "google-tokens.json", config / "sync-state.json",
      config / "imgui.ini",     config / "last-panic.txt",     state / "gustline.log",
      state / "imgui.ini",      cache / "alerts-last.json",    cache / "goto.txt"};
  for (const auto& p : pipes) {
    std::filesystem::create_directories(p.parent_path());
    ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
  }
  std::string why;
  const Child window = open_window({}, window_env_without_basemap(home.path()), home.path(), why);
  ASSERT_NE(window.pid, -1) << why;
  const Reaper reaper{window.pid};
  const std::string err = slurp(window.err);
  const std::string log = "no log file: " + (state / "gustline.log").string() + " is not a regular file";
  EXPECT_NE(err.find(log), std::string::npos) << err;
  EXPECT_EQ(err.find(log), err.rfind(log)) << "said more than once\n" << err;
  EXPECT_TRUE(ends_on_sigterm(window));
}

}  // namespace
