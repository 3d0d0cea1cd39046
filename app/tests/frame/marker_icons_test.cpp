// Marker icon textures: one load per icon name, failures remembered, and
// names from the settings kept inside the icon folder.

#include "app/frame/marker_icons.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "app/tests/tiles/tile_fixtures.hpp"
#include "base/fs.hpp"
#include "test-support/log_capture.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

Marker marker_icons_marker(std::optional<std::string> icon) {
  Marker m;
  m.icon = std::move(icon);
  return m;
}

// Counts lines, not occurrences: a line holding the needle twice still adds one.
std::size_t marker_icons_count(const test_support::LogCapture& log, std::string_view needle) {
  const auto lines = log.lines();
  return std::ranges::count_if(lines,
                               [&](const std::string& l) { return l.find(needle) != std::string::npos; });
}

TEST(MarkerIcons, OneLoadPerNameAndFailuresOnce) {
  test_support::TempDir dir;
  test_support::LogCapture log;
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "van.png", tile_fixtures::encode_png(4, 3)));
  ASSERT_TRUE(base::write_file_atomic(dir.path() / "notes.png", "not an image"));
  // A decodable PNG one level above the icon folder, so an absolute path to it fails for where it
  // lies and not for being absent or unreadable.
  ASSERT_TRUE(
      base::write_file_atomic(dir.path().parent_path() / "outside.png", tile_fixtures::encode_png(2, 2)));
  // Opening a FIFO for reading blocks until a writer comes, and none does here: a loader that
  // simply opened the name would hang the test.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.png").c_str(), 0600), 0);
  const std::string outside = "../" + dir.path().parent_path().filename().string() + "/../outside.png";
  // Seven markers, one without an icon and one repeating van.png, leave five distinct names: one
  // that loads and four that fail.
  const std::vector<Marker> markers = {
      marker_icons_marker("van.png"),
      marker_icons_marker(std::nullopt),
      marker_icons_marker("van.png"),
      marker_icons_marker("notes.png"),
      marker_icons_marker(outside),
      marker_icons_marker((dir.path().parent_path() / "outside.png").string()),
      marker_icons_marker("pipe.png")};
  std::vector<std::string> uploads;
  const MarkerTextureUpload upload = [&](const std::string& name, const RgbaImage& image) -> std::uintptr_t {
    uploads.push_back(fmt::format("{} {}x{}", name, image.width, image.height));
    return 7;
  };
  MarkerIconTextures textures;
  // Without an icon folder no name is recorded, not even as failed; a failure remembered here
  // would keep van.png from loading below.
  load_marker_icon_textures(textures, markers, std::nullopt, upload);
  EXPECT_TRUE(textures.empty());
  EXPECT_EQ(marker_icons_count(log, "marker icon load failed"), 0u);

  // The same map goes through all three passes, so the later two must find each name settled and
  // neither upload nor log again.
  for (int frame = 0; frame < 3; ++frame) load_marker_icon_textures(textures, markers, dir.path(), upload);
  EXPECT_EQ(uploads, std::vector<std::string>{"marker-van.png 4x3"});
  EXPECT_EQ(textures.at("van.png"), MarkerIconTexture(MarkerIconLoaded{7}));
  // Failures are keyed by the icon text as the marker gives it, not by a resolved path.
  for (const std::string& bad :
       {std::string("notes.png"), outside, (dir.path().parent_path() / "outside.png").string(),
        std::string("pipe.png")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(textures.at(bad), MarkerIconTexture(MarkerIconFailed{}));
  }
  EXPECT_EQ(marker_icons_count(log, "marker icon load failed: notes.png"), 1u);
  // Four bad names over three passes log four lines; retrying each pass would log twelve.
  EXPECT_EQ(marker_icons_count(log, "marker icon load failed"), 4u);
}

}  // namespace
}  // namespace gustline
