// The Storage page: size texts, the guarded clear of a cache folder (never
// outside the cache, never through a link) and the page in the harness:
// measuring, the capped rows' buttons, Refresh, and the clamped limits.

#include "app/ui/settings_window/storage_page.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include <fstream>

#include "app/tests/ui/settings_drawn.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/settings_window/settings_window.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;

void storage_test_file(const fs::path& p, std::size_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

TEST(StoragePage, SizeTexts) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {{0, "0 B"},
                        {1023, "1023 B"},
                        {1024, "1.0 KB"},
                        {1536, "1.5 KB"},
                        {1ull << 20, "1.0 MB"},
                        {(1ull << 30) * 3 / 2, "1.5 GB"},
                        {1ull << 40, "1024.0 GB"}};
  for (const auto& c : cases) EXPECT_EQ(cache_size_text(c.bytes), c.text) << c.bytes;
  const std::vector<CacheUsageRow> rows = {{std::nullopt, {}, "a", 5}, {kMiB, {}, "b", 7}};
  EXPECT_EQ(cache_total_bytes(rows), 12u);
}

TEST(StoragePage, ClearStaysInsideTheCacheAndNeverFollowsALink) {
  test_support::TempDir dir;
  const fs::path cache = dir.path() / "cache";
  const fs::path outside = dir.path() / "precious";
  storage_test_file(outside / "keep.txt", 10);
  storage_test_file(cache / "volumes" / "a" / "KLOT.ar2v", 100);
  fs::create_directory_symlink(outside, cache / "volumes" / "link");
  fs::create_directory_symlink(outside, cache / "tiles");

  // The folder goes, the link inside it as a link: what it points to stays.
  EXPECT_TRUE(clear_cache_folder(cache, cache / "volumes"));
  EXPECT_FALSE(fs::exists(cache / "volumes"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  // A category folder that is itself a link is refused.
  EXPECT_FALSE(clear_cache_folder(cache, cache / "tiles"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  // Outside the cache, the cache itself, a way out through "..": refused.
  EXPECT_FALSE(clear_cache_folder(cache, outside));
  EXPECT_FALSE(clear_cache_folder(cache, cache));
  EXPECT_FALSE(clear_cache_folder(cache, cache / ".." / "precious"));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  // A folder reached through a link above it resolves outside: refused.
  EXPECT_FALSE(clear_cache_folder(cache, cache / "tiles" / "sub"));
  // One not there yet is nothing to do.
  EXPECT_TRUE(clear_cache_folder(cache, cache / "raob"));
}

TEST(StoragePage, MeasuringRowsRefreshAndLimits) {
  test_support::UiHarness ui;
  SettingsWindowState state;
  state.page = SettingsPage::Storage;
  Settings s = default_settings();
  SettingsWindowOutcome out;
  const auto draw = [&] {
    ImGui::SetNextWindowSize(ImVec2(380, 760));
    ImGui::Begin("Settings");
    out = draw_settings_and_apply(state, s);
    ImGui::End();
  };
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Settings", "Measuring\u2026"));
  EXPECT_FALSE(ui.find("Settings", "Refresh"));

  state.cache_results = std::vector<CacheUsageRow>{{kDefaultVolumeCacheCap, "/c/volumes", "Radar volumes", 1536},
                                                   {std::nullopt, "/c", "Other cached files", 1023}};
  ui.frame(draw);
  EXPECT_TRUE(ui.find("Settings", "2.5 KB in caches"));
  EXPECT_TRUE(ui.find("Settings", "Clear Radar volumes"));
  EXPECT_TRUE(ui.find("Settings", "Open Radar volumes"));
  EXPECT_FALSE(ui.find("Settings", "Clear Other cached files"));
  EXPECT_FALSE(ui.find("Settings", "Open Other cached files"));
  EXPECT_TRUE(ui.find("Settings", "default"));  // both limits at 0

  std::optional<std::size_t> cleared;
  std::optional<fs::path> opened;
  const auto watch = [&] {
    draw();
    if (out.clear_cache) cleared = out.clear_cache;
    if (out.open_folder) opened = out.open_folder;
  };
  ASSERT_TRUE(ui.click("Open Radar volumes", watch));
  EXPECT_EQ(opened, fs::path("/c/volumes"));
  ASSERT_TRUE(ui.click("Clear Radar volumes", watch));
  EXPECT_EQ(cleared, 0u);
  EXPECT_TRUE(state.cache_results);  // the frame reads the row's folder, then drops the list

  // A typed limit beyond the range is held to it.
  ASSERT_TRUE(ui.double_click("##Radar volumes", draw));
  ImGui::GetIO().AddInputCharactersUTF8("70000");
  ui.frame(draw);
  ui.press_key(ImGuiKey_Enter, draw);
  EXPECT_EQ(s.volume_cache_mb, 64000u);
  ASSERT_TRUE(ui.click("Refresh", draw));
  EXPECT_FALSE(state.cache_results);
}

}  // namespace
}  // namespace gustline
