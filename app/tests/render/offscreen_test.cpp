/*
 * Tests the headless renderer from its readback arithmetic up to the PNG on disk. The pitch and
 * row-flip helpers, the size setting and the fallback switch are checked on plain values, while
 * the later tests render real frames and compare the resulting bytes. The image size and the
 * GUSTLINE_GPU_FALLBACK variable outlive a single test, so a test that changes one saves the old
 * value and puts it back. Files are written to a TempDir and read back through decode_image.
 */
#include "app/headless/offscreen.hpp"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/headless/gpu_device.hpp"
#include "app/image/image.hpp"
#include "test-support/data.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

TEST(ReadbackPitch, RowsAreRoundedUpTo256Bytes) {
  EXPECT_EQ(readback_row_pitch(1000), 4096u);  // 4000 bytes of pixels, 96 of padding
  EXPECT_EQ(readback_row_pitch(256), 1024u);   // no padding
  EXPECT_EQ(readback_row_pitch(2048), 8192u);
  EXPECT_EQ(readback_row_pitch(1), 256u);
  // 65 pixels are 260 bytes, 4 past one block of 256, so the pitch grows to two blocks.
  EXPECT_EQ(readback_row_pitch(65), 512u);
}

TEST(ReadbackPitch, PaddingIsStrippedAndRowsFlippedToTopFirst) {
  // Two rows of two pixels with a pitch of 12 bytes; GL hands the bottom row first.
  std::vector<std::uint8_t> rows(24, 0xEE);
  // Each row holds 8 pixel bytes; bytes 8 to 11 and 20 to 23 keep the 0xEE filler, so padding left
  // in the output would break the comparison.
  for (std::uint8_t i = 0; i < 8; ++i) rows[i] = static_cast<std::uint8_t>(10 + i);       // bottom row
  for (std::uint8_t i = 0; i < 8; ++i) rows[12 + i] = static_cast<std::uint8_t>(50 + i);  // top row
  auto out = strip_row_padding_flipped(rows, 2, 2, 12);
  ASSERT_TRUE(out) << out.error();
  const std::vector<std::uint8_t> want = {50, 51, 52, 53, 54, 55, 56, 57, 10, 11, 12, 13, 14, 15, 16, 17};
  EXPECT_EQ(*out, want);
}

TEST(ReadbackPitch, ShortOrNarrowBuffersAreRefused) {
  // Two rows at a pitch of 12 need 24 bytes: the last row's padding counts too, though the pixels
  // end at byte 20.
  std::vector<std::uint8_t> rows(23);
  EXPECT_FALSE(strip_row_padding_flipped(rows, 2, 2, 12));  // one byte short
  // 64 bytes are plenty for two rows of 12, so only the width can be the reason here: 4 pixels
  // need 16 bytes.
  std::vector<std::uint8_t> enough(64);
  EXPECT_FALSE(strip_row_padding_flipped(enough, 4, 2, 12));  // a row is wider than its pitch
}

TEST(HeadlessImageSize, SettingsAreClamped) {
  const auto before = headless_image_size();
  // Values out of range are not refused but moved to the nearer bound, and the getter returns the
  // moved value.
  set_headless_image_size(100);
  EXPECT_EQ(headless_image_size(), 256u);
  set_headless_image_size(5000);
  EXPECT_EQ(headless_image_size(), 2048u);
  set_headless_image_size(before);
}

TEST(GpuFallback, EmptyTextForcesItAndAbsenceDoesNot) {
  const char* old = std::getenv("GUSTLINE_GPU_FALLBACK");
  // Copied at once, since the setenv and unsetenv calls below may invalidate the pointer. After
  // that, old only tells whether the variable was set, which keeps "set to empty text" apart from
  // "absent" when restoring.
  const std::string saved = old ? old : "";
  ::unsetenv("GUSTLINE_GPU_FALLBACK");
  EXPECT_FALSE(gpu_fallback_forced());
  ::setenv("GUSTLINE_GPU_FALLBACK", "", 1);
  EXPECT_TRUE(gpu_fallback_forced());
  ::setenv("GUSTLINE_GPU_FALLBACK", "0", 1);
  EXPECT_TRUE(gpu_fallback_forced());
  ::setenv("GUSTLINE_GPU_FALLBACK", "\xff", 1);  // not valid UTF-8
  EXPECT_FALSE(gpu_fallback_forced());
  if (old)
    ::setenv("GUSTLINE_GPU_FALLBACK", saved.c_str(), 1);
  else
    ::unsetenv("GUSTLINE_GPU_FALLBACK");
}

class EmptyFrame : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(EmptyFrame, EveryPixelIsTheBackground) {
  const std::uint32_t edge = GetParam();
  HeadlessFrame frame;
  frame.draw_radar = false;
  frame.draw_overlay = false;
  auto pixels = render_offscreen_pixels(std::move(frame), edge);
  ASSERT_TRUE(pixels) << pixels.error();
  ASSERT_EQ(pixels->size(), std::size_t{edge} * edge * 4);
  // Mismatches are counted and checked once; a check per pixel could print some four million
  // failures at an edge of 2048.
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < pixels->size(); i += 4) {
    const auto* p = pixels->data() + i;
    if (p[0] != 63 || p[1] != 63 || p[2] != 80 || p[3] != 255) ++wrong;
  }
  EXPECT_EQ(wrong, 0u) << "first pixel " << int((*pixels)[0]) << "," << int((*pixels)[1]) << ","
                       << int((*pixels)[2]) << "," << int((*pixels)[3]);
}

// An edge of 1000 gives rows of 4000 bytes that need padding in the readback, while 256 and 2048
// give rows that need none.
INSTANTIATE_TEST_SUITE_P(Edges, EmptyFrame, ::testing::Values(256u, 1000u, 2048u));

// A file that cannot be opened yields an empty string rather than an error.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RenderOffscreenFrame, WritesAPngOfTheFrameEdgeAndNamesAdapterAndFile) {
  test_support::TempDir dir;
  const auto path = dir.path() / "frame.PNG";  // the extension is read without regard to case
  const auto before = headless_image_size();
  set_headless_image_size(256);
  testing::internal::CaptureStdout();
  const auto st = render_offscreen_frame(HeadlessFrame{}, path);
  const std::string out = testing::internal::GetCapturedStdout();
  // Put back before the first ASSERT, which would leave the test on failure and skip the restore.
  set_headless_image_size(before);
  ASSERT_TRUE(st) << st.error();
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" check.
  EXPECT_EQ(out.rfind("adapter: ", 0), 0u) << out;
  EXPECT_NE(out.find("\nwrote " + path.string() + "\n"), std::string::npos) << out;
  auto img = decode_image(read_file(path));
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->width, 256u);
  EXPECT_EQ(img->height, 256u);
  EXPECT_EQ(img->pixels[0], 63);
  EXPECT_EQ(img->pixels[2], 80);
}

// Counts pixels by exact colour in an RGBA buffer.
std::size_t count_colour(const std::vector<std::uint8_t>& px, std::array<std::uint8_t, 4> c) {
  std::size_t n = 0;
  // The bound on i + 3 keeps a trailing partial pixel from being read past the end; an empty
  // buffer counts 0.
  for (std::size_t i = 0; i + 3 < px.size(); i += 4)
    n += px[i] == c[0] && px[i + 1] == c[1] && px[i + 2] == c[2] && px[i + 3] == c[3];
  return n;
}

TEST(RenderOffscreenPixels, PaintsThePaneTheFrameNames) {
  // Two panes with different content: an opaque red triangle over the upper
  // right half of the world, and a blue one over the lower left half.
  auto pane = [](std::int32_t id, float r, float b, bool upper) {
    HeadlessFrame f;
    f.view_id = id;
    OverlayGeometry g;
    const float c[4] = {r, 0, b, 1};
    // World y grows downward from the top left corner at (0, 0), and the two triangles meet along
    // the diagonal from there to (1, 1).
    const std::array<std::array<float, 2>, 3> corners =
        upper ? std::array<std::array<float, 2>, 3>{{{0, 0}, {1, 0}, {1, 1}}}
              : std::array<std::array<float, 2>, 3>{{{0, 0}, {0, 1}, {1, 1}}};
    for (const auto& p : corners) g.vertices.push_back({{p[0], p[1]}, {c[0], c[1], c[2], c[3]}});
    g.indices = {0, 1, 2};
    f.overlay = g;
    f.draw_overlay = true;
    // Centre 0.5 and scale 2 take world 0..1 to -1..1, and the minus turns y upward: y = 0 gives
    // (0 - 0.5) * -2 = 1, the top.
    f.camera = {0.5f, 0.5f, 2, -2};  // the whole world
    return f;
  };
  constexpr std::uint32_t edge = 64;
  const std::array<std::uint8_t, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, background{63, 63, 80, 255};
  // Pane 1 is drawn blue in the first round and red in the second, so content kept from an earlier
  // call would fail the colour checks.
  for (std::int32_t id : {0, 1, 3}) {
    auto upper = render_offscreen_pixels(pane(id, 1, 0, true), edge);
    auto lower = render_offscreen_pixels(pane(id + 1, 0, 1, false), edge);
    ASSERT_TRUE(upper && lower);
    // Top right is red in the first pane's image, bottom left blue in the
    // second's; neither shows the other's colour.
    const auto at = [&](const std::vector<std::uint8_t>& px, std::uint32_t x, std::uint32_t y) {
      // Rows are top first: with an edge of 64, (60, 3) starts at byte (3 * 64 + 60) * 4 = 1008.
      const std::size_t i = (std::size_t{y} * edge + x) * 4;
      return std::array<std::uint8_t, 4>{px[i], px[i + 1], px[i + 2], px[i + 3]};
    };
    EXPECT_EQ(at(*upper, edge - 4, 3), red) << "pane " << id;
    EXPECT_EQ(at(*upper, 3, edge - 4), background) << "pane " << id;
    EXPECT_EQ(at(*lower, 3, edge - 4), blue) << "pane " << id + 1;
    EXPECT_EQ(at(*lower, edge - 4, 3), background) << "pane " << id + 1;
    EXPECT_EQ(count_colour(*upper, blue), 0u);
    EXPECT_EQ(count_colour(*lower, red), 0u);
    // A triangle covers about half of the 4096 pixels; the bound of 1365 leaves room for how the
    // diagonal is rasterised.
    EXPECT_GT(count_colour(*upper, red), std::size_t{edge} * edge / 3);
    EXPECT_GT(count_colour(*lower, blue), std::size_t{edge} * edge / 3);
  }
}

TEST(EncodePng, RoundTripsRgbaAndRefusesOtherFormatsAndWrongSizes) {
  test_support::TempDir dir;
  // The alphas differ, so a round trip that premultiplied colour would fail: blue at alpha 0 would
  // come back black.
  std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};
  ASSERT_TRUE(encode_png(dir.path() / "a.png", px, 2, 2));
  auto img = decode_image(read_file(dir.path() / "a.png"));
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->pixels, px);
  EXPECT_FALSE(encode_png(dir.path() / "a.jpg", px, 2, 2));
  // 3 by 2 pixels need 24 bytes and px has 16; the refusal must also leave no file behind.
  EXPECT_FALSE(encode_png(dir.path() / "b.png", px, 3, 2));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.png"));
}

}  // namespace
}  // namespace gustline
