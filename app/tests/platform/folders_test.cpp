#include "app/platform/folders.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <set>

#include "base/fs.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::ScopedEnv;

namespace fs = std::filesystem;

TEST(AppDir, KindsMapToTheXdgFolders) {
  test_support::TempHome home;
  EXPECT_EQ(gustline::app_dir("config"), home.config_home() / "gustline" / "config");
  EXPECT_EQ(gustline::app_dir("data"), home.config_home() / "gustline" / "data");
  for (const char* kind : {"cache", "tiles", "", "Config", "config "})
    EXPECT_EQ(gustline::app_dir(kind), home.cache_home() / "gustline" / "cache") << kind;
  // config and data differ only in their last name.
  EXPECT_EQ(gustline::app_dir("config")->parent_path(), gustline::app_dir("data")->parent_path());
  // Nothing is created.
  EXPECT_FALSE(fs::exists(home.config_home() / "gustline"));
}

TEST(AppDir, FallsBackToTheHomeFolderAndGivesNothingWithoutOne) {
  test_support::TempDir dir;
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv cache("XDG_CACHE_HOME", "relative/is/ignored");
  {
    ScopedEnv h("HOME", dir.path().c_str());
    EXPECT_EQ(gustline::app_dir("config"), dir.path() / ".config" / "gustline" / "config");
    EXPECT_EQ(gustline::app_dir("cache"), dir.path() / ".cache" / "gustline" / "cache");
  }
  ScopedEnv h("HOME", nullptr);
  EXPECT_EQ(gustline::app_dir("config"), std::nullopt);
  EXPECT_EQ(gustline::app_dir("cache"), std::nullopt);
}

TEST(AppDir, TheColourTableFolderIsMadeOnFirstUseAndNamedEvenWhenItCannotBe) {
  test_support::TempHome home;
  const auto folder = gustline::colortables_dir();
  ASSERT_EQ(folder, home.config_home() / "gustline" / "data" / "colortables");
  EXPECT_TRUE(fs::is_directory(*folder));
  // A file where the folder would be: the path is still the one named.
  fs::remove(*folder);
  ASSERT_TRUE(base::write_file_atomic(*folder, "not a folder"));
  EXPECT_EQ(gustline::colortables_dir(), folder);
  EXPECT_FALSE(fs::is_directory(*folder));
  ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  ScopedEnv h("HOME", nullptr);
  EXPECT_EQ(gustline::colortables_dir(), std::nullopt);
}

TEST(ShortId, EightLowercaseHexDigitsEachTimeFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = gustline::new_short_id();
    ASSERT_EQ(id.size(), 8u) << id;
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    seen.insert(id);
  }
  EXPECT_GT(seen.size(), 195u);
}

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
  EXPECT_EQ(folders_mode_of(config.parent_path()), 0700u);
  // An existing folder keeps its mode.
  EXPECT_EQ(folders_mode_of(home.config_home()), folders_mode_of(home.cache_home()));

  // A stale temporary file of a wider mode does not leak its mode: the write
  // goes through a file of its own and leaves the stale one as it was.
  const fs::path target = config / "settings.json";
  {
    std::FILE* f = std::fopen((config / "settings.tmp").c_str(), "w");
    std::fclose(f);
    ::chmod((config / "settings.tmp").c_str(), 0666);
  }
  ASSERT_TRUE(base::write_private_file_atomic(target, "{\"mqtt_pass\": \"x\"}"));
  EXPECT_EQ(folders_mode_of(target), 0600u);
  EXPECT_EQ(base::read_build_tree_file(target).value(), "{\"mqtt_pass\": \"x\"}");
  EXPECT_EQ(test_support::atomic_temp_files(target), std::vector<fs::path>{config / "settings.tmp"});
  EXPECT_EQ(base::read_build_tree_file(config / "settings.tmp").value(), "");

  // A file in the way of a folder is an error.
  ASSERT_TRUE(base::write_file_atomic(config / "plain", std::string_view("x")));
  EXPECT_FALSE(base::create_private_dirs(config / "plain" / "sub"));
}

}  // namespace
