/*
 * Checks, against a temporary home, where user files go, how they get there and who may read them.
 * Path lookups are driven purely through environment variables, so each test sets its variables
 * before it asks for a folder. The migration test seeds old and new places, runs the move and
 * compares contents on both sides, then runs it again to show that nothing is left to do. The last
 * tests cover random ids and the permission bits of private folders and files.
 */
#include "app/platform/folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/fs.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::ScopedEnv;

namespace fs = std::filesystem;

TEST(AppDir, KindsMapToTheXdgFolders) {
  test_support::TempHome home;
  EXPECT_EQ(gustline::app_dir("config"), home.config_home() / "gustline" / "config");
  EXPECT_EQ(gustline::app_dir("data"), home.data_home() / "gustline");
  EXPECT_EQ(gustline::app_dir("state"), home.state_home() / "gustline");
  // The match on the kind is exact: a capital letter, a trailing space, an empty string or an
  // unknown word all end up in the cache folder rather than failing.
  for (const char* kind : {"cache", "tiles", "", "Config", "config "})
    EXPECT_EQ(gustline::app_dir(kind), home.cache_home() / "gustline" / "cache") << kind;
  // Nothing is created.
  for (const auto& place : {home.config_home(), home.data_home(), home.state_home(), home.cache_home()})
    EXPECT_FALSE(fs::exists(place / "gustline")) << place;
}

TEST(AppDir, FallsBackToTheHomeFolderAndGivesNothingWithoutOne) {
  test_support::TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  // A relative value counts as unset, so the cache path below comes from HOME, as it does for
  // config with no variable at all.
  ScopedEnv cache("XDG_CACHE_HOME", "relative/is/ignored");
  {
    ScopedEnv h("HOME", dir.path().c_str());
    EXPECT_EQ(gustline::app_dir("config"), dir.path() / ".config" / "gustline" / "config");
    EXPECT_EQ(gustline::app_dir("cache"), dir.path() / ".cache" / "gustline" / "cache");
    // These two overrides live only as long as the block, which is why the checks without HOME
    // cover config and cache alone.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv state("XDG_STATE_HOME", "not/absolute");
    EXPECT_EQ(gustline::app_dir("data"), dir.path() / ".local" / "share" / "gustline");
    EXPECT_EQ(gustline::app_dir("state"), dir.path() / ".local" / "state" / "gustline");
  }
  ScopedEnv h("HOME", nullptr);
  EXPECT_EQ(gustline::app_dir("config"), std::nullopt);
  EXPECT_EQ(gustline::app_dir("cache"), std::nullopt);
}

TEST(AppDir, TheColourTableFolderIsMadeOnFirstUseAndNamedEvenWhenItCannotBe) {
  test_support::TempHome home;
  const auto folder = gustline::colortables_dir();
  // ASSERT rather than EXPECT: an empty optional compares unequal to a path, so the test stops
  // here before the dereferences below.
  ASSERT_EQ(folder, home.data_home() / "gustline" / "colortables");
  EXPECT_TRUE(fs::is_directory(*folder));
  // A file where the folder would be: the path is still the one named.
  fs::remove(*folder);
  // The removal before this works only on an empty folder, so the test also relies on the first
  // call having put nothing in it.
  ASSERT_TRUE(base::write_file_atomic(*folder, "not a folder"));
  EXPECT_EQ(gustline::colortables_dir(), folder);
  EXPECT_FALSE(fs::is_directory(*folder));
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv h("HOME", nullptr);
  EXPECT_EQ(gustline::colortables_dir(), std::nullopt);
}

// What older versions kept in the config place moves to the new folders
// once, and nothing is lost: a name the new place holds already stays in the
// old place, and a second start moves nothing.
TEST(AppDir, OldFilesMoveOnceToTheNewFoldersAndNoneIsLost) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> old_data;  // path under the old data folder, text
    std::vector<std::pair<std::string, std::string>> new_data;  // already in the new one
    // The interface memory is a single imgui.ini, moving from the config folder to the state
    // folder; nullopt means no such file is seeded.
    std::optional<std::string> old_ui_memory;
    std::optional<std::string> new_ui_memory;
  };
  const std::vector<Case> cases = {
      {"nothing old", {}, {}, std::nullopt, std::nullopt},
      {"all moved",
       {{"colortables/ref.pal", "Product: BR"}, {"voices/en.onnx", "voice"}, {"marker-icons/van.png", "png"}},
       {},
       "[Window][Settings]",
       std::nullopt},
      {"into folders that exist",
       {{"colortables/ref.pal", "old table"}, {"colortables/vel.pal", "Product: BV"}, {"voices/en.onnx", "v"}},
       {{"colortables/ref.pal", "newer table"}},
       "old layout",
       "newer layout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::TempHome home;
    const fs::path old_data = home.config_home() / "gustline" / "data";
    const fs::path config = *gustline::app_dir("config"), data = *gustline::app_dir("data"),
                   state = *gustline::app_dir("state");
    // A failed ASSERT inside the lambda leaves only the lambda: the failure is recorded, but the
    // test itself carries on.
    const auto put = [](const fs::path& p, const std::string& text) {
      fs::create_directories(p.parent_path());
      ASSERT_TRUE(base::write_file_atomic(p, text));
    };
    for (const auto& [rel, text] : c.old_data) put(old_data / rel, text);
    for (const auto& [rel, text] : c.new_data) put(data / rel, text);
    if (c.old_ui_memory) put(config / "imgui.ini", *c.old_ui_memory);
    if (c.new_ui_memory) put(state / "imgui.ini", *c.new_ui_memory);

    const auto moved = gustline::move_old_user_files();
    // Relative paths the new place held before the move. In the third case that is just
    // colortables/ref.pal, so vel.pal and en.onnx must still move around it.
    std::set<std::string> taken;
    for (const auto& [rel, text] : c.new_data) taken.insert(rel);
    for (const auto& [rel, text] : c.old_data) {
      SCOPED_TRACE(rel);
      if (taken.count(rel)) {
        // Both stay: the new one as it was, the old one where it was.
        EXPECT_EQ(base::read_build_tree_file(old_data / rel).value(), text);
        // Proves the new file was not overwritten, which needs a case to give the two sides
        // different texts.
        EXPECT_NE(base::read_build_tree_file(data / rel).value(), text);
      } else {
        EXPECT_EQ(base::read_build_tree_file(data / rel).value(), text);
        EXPECT_FALSE(fs::exists(old_data / rel));
      }
    }
    if (c.old_ui_memory) {
      const std::string kept = c.new_ui_memory ? *c.new_ui_memory : *c.old_ui_memory;
      EXPECT_EQ(base::read_build_tree_file(state / "imgui.ini").value(), kept);
      // The old imgui.ini survives exactly when the new place already had one.
      EXPECT_EQ(fs::exists(config / "imgui.ini"), c.new_ui_memory.has_value());
    }
    // Holds for the third case too, because two of its files move even though ref.pal and
    // imgui.ini stay behind.
    EXPECT_EQ(moved.empty(), c.old_data.empty() && !c.old_ui_memory);
    // Checked only without name clashes, since a file left behind keeps its old folder in place.
    if (taken.empty()) {
      EXPECT_FALSE(fs::exists(old_data)) << "the emptied old folder stays";
    }
    EXPECT_TRUE(gustline::move_old_user_files().empty()) << "a second start moved more";
  }
}

TEST(ShortId, EightLowercaseHexDigitsEachTimeFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = gustline::new_short_id();
    ASSERT_EQ(id.size(), 8u) << id;
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    seen.insert(id);
  }
  // Eight hex digits give about 4.3 billion values, so even one repeat in 200 draws is very
  // unlikely; the bound still tolerates up to four.
  EXPECT_GT(seen.size(), 195u);
}

// Permission bits only, without the file type. It uses EXPECT because a gtest ASSERT cannot be
// used in a function that returns a value.
mode_t folders_mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

TEST(PrivateFiles, SecretsAreReadableByTheOwnerOnly) {
  test_support::TempHome home;
  const fs::path config = *gustline::app_dir("config");
  ASSERT_TRUE(base::create_private_dirs(config));
  EXPECT_EQ(folders_mode_of(config), 0700u);
  // The parent is created by the same call and must be just as private, not only the last folder
  // of the path.
  EXPECT_EQ(folders_mode_of(config.parent_path()), 0700u);
  // An existing folder keeps its mode.
  EXPECT_EQ(folders_mode_of(home.config_home()), folders_mode_of(home.cache_home()));

  // A stale temporary file of a wider mode does not leak its mode: the write
  // goes through a file of its own and leaves the stale one as it was.
  const fs::path target = config / "settings.json";
  {
    // Left empty, so the later read can tell whether the write touched it. The chmod is needed
    // because the umask may narrow the mode fopen creates.
    std::FILE* f = std::fopen((config / "settings.tmp").c_str(), "w");
    std::fclose(f);
    ::chmod((config / "settings.tmp").c_str(), 0666);
  }
  ASSERT_TRUE(base::write_private_file_atomic(target, "{\"mqtt_pass\": \"x\"}"));
  EXPECT_EQ(folders_mode_of(target), 0600u);
  EXPECT_EQ(base::read_build_tree_file(target).value(), "{\"mqtt_pass\": \"x\"}");
  // Exactly the stale file is listed, so the write has also left no temporary file of its own
  // behind.
  EXPECT_EQ(test_support::atomic_temp_files(target), std::vector<fs::path>{config / "settings.tmp"});
  EXPECT_EQ(base::read_build_tree_file(config / "settings.tmp").value(), "");

  // A file in the way of a folder is an error.
  ASSERT_TRUE(base::write_file_atomic(config / "plain", std::string_view("x")));
  EXPECT_FALSE(base::create_private_dirs(config / "plain" / "sub"));
}

}  // namespace
