// The GIF and MP4 encoders, checked by reading their files back with giflib
// and the ffmpeg tools: frame count, size, delay and the colours of a frame.

#include <gtest/gtest.h>

#include <gif_lib.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "app/serve/animation.hpp"
#include "app/serve/neuquant.hpp"
#include "app/tests/video_probe.hpp"
#include "test-support/http_server.hpp"
#include "test-support/temp_home.hpp"

namespace {

using gustline::RgbaFrame;

// Four flat quadrants whose colours move with the frame number, so every
// frame differs and each pixel's colour is known.
std::array<std::uint8_t, 3> quadrant_colour(std::uint32_t frame, std::uint32_t x, std::uint32_t y,
                                            std::uint32_t w, std::uint32_t h) {
  // Bit 0 is the right half and bit 1 the lower half. With an odd size the middle goes right or
  // down: for w = 101 the split is at 50.
  const std::uint32_t q = (x >= w / 2 ? 1u : 0u) + (y >= h / 2 ? 2u : 0u);
  static constexpr std::array<std::array<std::uint8_t, 3>, 4> base{
      {{200, 30, 30}, {30, 180, 40}, {40, 60, 210}, {230, 220, 60}}};
  // Each frame shifts the colours by one quadrant, so the top left is red in frame 0 and green in
  // frame 1. Frame 4 looks like frame 0 again, so use at most four frames when they must differ.
  auto c = base[(q + frame) % 4];
  return c;
}

RgbaFrame quadrant_frame(std::uint32_t frame, std::uint32_t w, std::uint32_t h) {
  // Widening before the multiplication keeps the byte count from wrapping at 32 bits.
  RgbaFrame f{std::vector<std::uint8_t>(std::size_t{w} * h * 4), w, h};
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const auto c = quadrant_colour(frame, x, y, w, h);
      std::uint8_t* p = &f.pixels[(std::size_t{y} * w + x) * 4];
      p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
    }
  return f;
}

// The largest difference in one of the three channels, not their sum: (200, 30, 30) against (198,
// 31, 30) gives 2. The pointer must have three readable bytes; an alpha byte after them is
// ignored.
int channel_distance(const std::uint8_t* a, std::array<std::uint8_t, 3> b) {
  int d = 0;
  for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int{a[c]} - int{b[c]}));
  return d;
}

// Owns a giflib handle for a file read whole into memory. gif is null when opening or reading
// failed, so check it before calling the methods that look into images.
struct GifFile {
  GifFileType* gif = nullptr;
  explicit GifFile(const std::filesystem::path& p) {
    int error = 0;
    gif = DGifOpenFileName(p.c_str(), &error);
    // DGifSlurp decodes all images into SavedImages, which the methods below index.
    if (gif && DGifSlurp(gif) != GIF_OK) close();
  }
  ~GifFile() { close(); }
  // Clearing the pointer makes a second call do nothing, as when the destructor follows a failed
  // read.
  void close() {
    int e = 0;
    if (gif) DGifCloseFile(gif, &e);
    gif = nullptr;
  }
  // The looping application extension and its count (0: for ever).
  std::optional<int> loop_count() const {
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      // Stops one short of the end because the count sits in the block after the name.
      for (int b = 0; b + 1 < s.ExtensionBlockCount; ++b) {
        const ExtensionBlock& e = s.ExtensionBlocks[b];
        if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
            std::string_view(reinterpret_cast<char*>(e.Bytes), 11) == "NETSCAPE2.0") {
          const ExtensionBlock& sub = s.ExtensionBlocks[b + 1];
          // The sub-block is a 1 followed by the count, low byte first: 1, 44, 1 means 44 + 256 =
          // 300.
          if (sub.ByteCount == 3 && sub.Bytes[0] == 1) return sub.Bytes[1] | (sub.Bytes[2] << 8);
        }
      }
    }
    return std::nullopt;
  }
  int delay_of(int image) const {
    GraphicsControlBlock gcb{};
    // -1 marks an image without a graphics control block and can't be confused with a delay of 0.
    if (DGifSavedExtensionToGCB(gif, image, &gcb) != GIF_OK) return -1;
    return gcb.DelayTime;
  }
  std::array<std::uint8_t, 3> pixel(int image, std::uint32_t x, std::uint32_t y) const {
    const SavedImage& s = gif->SavedImages[image];
    // An image's local palette takes precedence over the file's shared one.
    const ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : gif->SColorMap;
    // x and y count from the corner of the image's own rectangle, whose width is the row stride.
    const GifByteType i = s.RasterBits[std::size_t{y} * static_cast<std::size_t>(s.ImageDesc.Width) + x];
    const GifColorType c = map->Colors[i];
    return {c.Red, c.Green, c.Blue};
  }
};

TEST(GifDelay, MillisecondsBecomeHundredthsAsSixteenBits) {
  // Division by 10 drops the remainder: 333 gives 33 and 5 gives 0. The cut to 16 bits comes
  // first: 65736 becomes 200 and then 20, where dividing first would give 6573.
  const std::pair<std::uint32_t, std::uint16_t> cases[] = {
      {200, 20}, {333, 33}, {142, 14}, {1000, 100}, {5, 0}, {500, 50}, {65536 + 200, 20}};
  for (const auto& [ms, cs] : cases) EXPECT_EQ(gustline::gif_delay_centiseconds(ms), cs) << ms;
}

TEST(NeuQuant, FlatColoursGetEntriesOfTheirOwn) {
  const RgbaFrame f = quadrant_frame(0, 40, 30);
  const auto q = gustline::neuquant_frame(f.pixels, f.width, f.height, 1);
  ASSERT_EQ(q.indices.size(), 1200u);
  // The four corner pixels take one sample from each quadrant.
  for (std::uint32_t frame_y : {0u, 29u})
    for (std::uint32_t x : {0u, 39u}) {
      const std::size_t i = std::size_t{frame_y} * 40 + x;
      const std::uint8_t* entry = &q.palette[std::size_t{q.indices[i]} * 3];
      EXPECT_LE(channel_distance(entry, quadrant_colour(0, x, frame_y, 40, 30)), 2) << x << "," << frame_y;
    }
  // A smooth ramp of 256 greys keeps its order through the palette.
  RgbaFrame ramp{std::vector<std::uint8_t>(256 * 8 * 4), 256, 8};
  // The width is 256, so i % 256 is the column and all eight rows are the same; reading back row 0
  // is enough.
  for (std::size_t i = 0; i < 256 * 8; ++i)
    for (int c = 0; c < 3; ++c) ramp.pixels[i * 4 + c] = static_cast<std::uint8_t>(i % 256), ramp.pixels[i * 4 + 3] = 255;
  const auto g = gustline::neuquant_frame(ramp.pixels, 256, 8, 1);
  int worst = 0;
  for (std::size_t x = 0; x < 256; ++x) {
    const std::uint8_t* entry = &g.palette[std::size_t{g.indices[x]} * 3];
    // Red, green and blue are equal in the ramp, so the green channel stands for the grey.
    worst = std::max(worst, std::abs(int{entry[1]} - static_cast<int>(x)));
  }
  EXPECT_LE(worst, 4);
}

TEST(GifEncoder, FramesDelaysLoopAndColoursReadBack) {
  GUSTLINE_REQUIRE_FFMPEG();
  test_support::TempDir dir;
  std::vector<RgbaFrame> frames;
  for (std::uint32_t i = 0; i < 3; ++i) frames.push_back(quadrant_frame(i, 64, 48));
  const auto out = dir.path() / "loop.gif";
  ASSERT_TRUE(gustline::encode_frames_gif(frames, 333, out));

  const auto p = video_probe::probe(out);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 64u);
  EXPECT_EQ(p->height, 48u);
  EXPECT_EQ(p->frames, 3u);
  ASSERT_FALSE(p->packet_seconds.empty());
  // 333 ms is stored as 33 hundredths, so the time read back is 0.33 and not 0.333.
  EXPECT_DOUBLE_EQ(p->packet_seconds[0], 0.33);

  GifFile gif(out);
  ASSERT_NE(gif.gif, nullptr);
  EXPECT_EQ(gif.gif->SWidth, 64);
  EXPECT_EQ(gif.gif->SColorMap, nullptr);  // each frame has its own palette
  ASSERT_EQ(gif.gif->ImageCount, 3);
  EXPECT_EQ(gif.loop_count(), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(gif.gif->SavedImages[i].ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(gif.delay_of(i), 33);
    // One point in each quadrant, away from the borders at x = 32 and y = 24.
    for (auto [x, y] : {std::pair{5u, 5u}, {60u, 5u}, {5u, 40u}, {60u, 40u}})
      EXPECT_LE(channel_distance(gif.pixel(i, x, y).data(), quadrant_colour(static_cast<std::uint32_t>(i), x, y, 64, 48)),
                2)
          << i << " " << x << "," << y;
  }
}

TEST(GifEncoder, OneFrameStillLoopsAndDelaysFollowTheTable) {
  test_support::TempDir dir;
  const std::pair<std::uint32_t, int> delays[] = {{1000, 100}, {5, 0}, {200, 20}};
  for (const auto& [ms, cs] : delays) {
    const RgbaFrame f = quadrant_frame(1, 17, 9);
    const auto out = dir.path() / "one.gif";
    ASSERT_TRUE(gustline::encode_frames_gif(std::span(&f, 1), ms, out));
    GifFile gif(out);
    ASSERT_NE(gif.gif, nullptr);
    EXPECT_EQ(gif.gif->ImageCount, 1);
    // The loop extension is present even with a single image.
    EXPECT_EQ(gif.loop_count(), 0);
    EXPECT_EQ(gif.delay_of(0), cs) << ms;
  }
}

TEST(GifEncoder, RefusedInputsLeaveNoFile) {
  test_support::TempDir dir;
  const auto out = dir.path() / "x.gif";
  EXPECT_EQ(gustline::encode_frames_gif({}, 200, out).error(), "no frames captured");
  // The buffer holds all 70000 pixels, so the width alone causes the refusal.
  const RgbaFrame wide{std::vector<std::uint8_t>(70000u * 4), 70000, 1};
  EXPECT_EQ(gustline::encode_frames_gif(std::span(&wide, 1), 200, out).error(),
            "gif frames are at most 65535 pixels a side");
  // A frame whose pixels fall short of its size is refused, not read past its end.
  const RgbaFrame short_frame{std::vector<std::uint8_t>(10 * 4), 10, 10};
  EXPECT_EQ(gustline::encode_frames_gif(std::span(&short_frame, 1), 200, out).error(),
            "frame holds fewer pixels than its size");
  EXPECT_FALSE(std::filesystem::exists(out));
  const RgbaFrame f = quadrant_frame(0, 8, 8);
  // The frame is valid but the parent folder doesn't exist; the error has to name the path.
  const auto s = gustline::encode_frames_gif(std::span(&f, 1), 200, dir.path() / "missing" / "x.gif");
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("missing"), std::string::npos) << s.error();
}

TEST(Mp4Encoder, ArgumentVectorIsFixed) {
  const auto args = gustline::mp4_encoder_arguments("/tmp/gustline_mp4_abc", 5, "/c/loop-k.mp4");
  // The pad filter rounds both sides up to even, 101 to 102, because yuv420p halves the colour
  // planes in each direction. -framerate has to come before -i to apply to the image sequence. The
  // file: prefix makes ffmpeg take the rest as a file name, whatever it looks like.
  const std::vector<std::string> expected{
      "-nostdin", "-y",      "-protocol_whitelist", "file",     "-framerate",
      "5",        "-i",      "/tmp/gustline_mp4_abc/f%04d.png", "-vf",
      "pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
      "-movflags", "+faststart", "file:/c/loop-k.mp4"};
  EXPECT_EQ(args, expected);
}

// Counts direct entries without descending. The folder must exist, or the iterator throws.
std::size_t entries_in(const std::filesystem::path& dir) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

TEST(Mp4Encoder, OddFramesArePaddedAndReadBack) {
  GUSTLINE_REQUIRE_FFMPEG();
  // temp is kept apart from the output folder, so counting its entries shows only what the encoder
  // left there.
  test_support::TempDir dir, temp;
  std::vector<RgbaFrame> frames;
  for (std::uint32_t i = 0; i < 4; ++i) frames.push_back(quadrant_frame(i, 101, 75));
  const auto out = dir.path() / "loop.mp4";
  ASSERT_TRUE(gustline::encode_frames_mp4(frames, 5, out, {.temp_root = temp.path()}));
  EXPECT_EQ(entries_in(temp.path()), 0u);  // the frame folder is gone

  const auto p = video_probe::probe(out);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->width, 102u);
  EXPECT_EQ(p->height, 76u);
  EXPECT_EQ(p->frames, 4u);
  EXPECT_EQ(p->frame_rate, "5/1");
  // Frame 2 shows the colours of frame 2 (H.264 is lossy: near, not equal).
  const auto f2 = video_probe::decoded_frame(out, 2, 102, 76);
  ASSERT_TRUE(f2);
  // Rows are 102 pixels long after padding, but the quadrants are still split by the original 101
  // x 75.
  for (auto [x, y] : {std::pair{10u, 10u}, {90u, 10u}, {10u, 60u}, {90u, 60u}})
    EXPECT_LE(channel_distance(&f2->pixels[(std::size_t{y} * 102 + x) * 4], quadrant_colour(2, x, y, 101, 75)), 12)
        << x << "," << y;
}

TEST(Mp4Encoder, FailuresNameTheEncoderAndLeaveNoFrames) {
  GUSTLINE_REQUIRE_FFMPEG();
  test_support::TempDir dir, temp;
  const RgbaFrame f = quadrant_frame(0, 16, 16);
  EXPECT_EQ(gustline::encode_frames_mp4({}, 5, dir.path() / "a.mp4", {.temp_root = temp.path()}).error(),
            "no frames captured");
  const auto missing = gustline::encode_frames_mp4(std::span(&f, 1), 5, dir.path() / "a.mp4",
                                                   {.program = "gustline-no-such-encoder", .temp_root = temp.path()});
  // The program can't be started, and the system's reason appears in the brackets. The check below
  // shows that no frame folder stays behind on this path either.
  EXPECT_EQ(missing.error(), "ffmpeg not available (No such file or directory); GIF export works without it");
  EXPECT_EQ(entries_in(temp.path()), 0u);
  // ffmpeg cannot write into a folder that does not exist.
  const auto failed =
      gustline::encode_frames_mp4(std::span(&f, 1), 5, dir.path() / "none" / "a.mp4", {.temp_root = temp.path()});
  ASSERT_FALSE(failed);
  // Only the start is compared, which leaves the exit code itself open.
  EXPECT_TRUE(failed.error().starts_with("ffmpeg exited exit code: ")) << failed.error();
  EXPECT_EQ(entries_in(temp.path()), 0u);
}

TEST(Mp4Encoder, AnOutputThatLooksLikeAnAddressStaysAFileName) {
  GUSTLINE_REQUIRE_FFMPEG();
  test_support::FixtureServer server;
  test_support::TempDir temp;
  const RgbaFrame f = quadrant_frame(0, 16, 16);
  const auto r = gustline::encode_frames_mp4(std::span(&f, 1), 5, server.base_url() + "/upload.mp4",
                                             {.temp_root = temp.path()});
  EXPECT_FALSE(r);  // no folder "http:" here
  // The server is listening, so a request would have been counted; zero shows that the address was
  // used as a path.
  EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
