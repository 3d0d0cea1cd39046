/*
 * Checks the built-in logo, the squares and window icon made from it, the resampler beneath such
 * scaling, and the image encoders with their decoder. The logo is the common source: logo_square
 * scales it, and the codec tests use those squares as input. PNG and ICO contents are decoded
 * again and compared pixel by pixel, while JPEG, GIF and BMP are checked by reading bytes at fixed
 * places in the encoded file. The small helpers read little-endian numbers and alpha values for
 * these checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "app/icon/codec.hpp"
#include "app/icon/logo.hpp"
#include "app/main/window_options.hpp"

namespace {

using gustline::RgbaImage;

// The sizes are compared too, because a 10x4 and a 4x10 picture can hold the same bytes.
bool same(const RgbaImage& a, const RgbaImage& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

gustline::ImageFormat png_format() {
  return gustline::ImageFormat::png;
}

// Goes from the highest byte down, shifting the earlier ones up: 46 00 00 00 in hex gives 70. The
// cast to an unsigned byte matters where char is signed, as a byte from 0x80 up would otherwise
// spread ones over the higher bits.
std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
  return v;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1])
                                                                           << 8);
}

// Four bytes per pixel, alpha last; the row offset is worked out in size_t so that it cannot wrap
// at 32 bits.
std::uint8_t alpha_at(const RgbaImage& im, std::uint32_t x, std::uint32_t y) {
  return im.pixels[(static_cast<std::size_t>(y) * im.width + x) * 4 + 3];
}

TEST(Logo, DecodesOnceToA256SquareWithTransparentCorners) {
  const RgbaImage* seen[2] = {};
  // Both threads may make the first call at once. Each writes its own slot, and the slots are read
  // only after the joins.
  std::thread a([&] { seen[0] = &gustline::builtin_logo(); });
  std::thread b([&] { seen[1] = &gustline::builtin_logo(); });
  a.join();
  b.join();
  // Equal addresses mean that both callers share one decoded image.
  EXPECT_EQ(seen[0], seen[1]);
  const RgbaImage& logo = *seen[0];
  ASSERT_EQ(logo.width, 256u);
  ASSERT_EQ(logo.height, 256u);
  ASSERT_EQ(logo.pixels.size(), 262144u);
  EXPECT_EQ(alpha_at(logo, 0, 0), 0);
  EXPECT_EQ(alpha_at(logo, 255, 255), 0);
  EXPECT_EQ(alpha_at(logo, 128, 128), 255);
  // Built in as a palette PNG with a transparency chunk.
  const auto png = gustline::logo_png_bytes();
  // 33 bytes are the PNG signature (8) and the whole IHDR chunk (25), so byte 25 can be read
  // below.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png[25], 3);  // IHDR colour type: palette
  EXPECT_NE(std::search(png.begin(), png.end(), "tRNS", "tRNS" + 4), png.end());
}

TEST(Logo, SquaresAtEverySize) {
  EXPECT_TRUE(same(gustline::logo_square(256), gustline::builtin_logo()));
  // Covers scaling down and, with 1024, scaling up from the 256-pixel original.
  for (std::uint32_t size : {16u, 48u, 64u, 1024u}) {
    const RgbaImage s = gustline::logo_square(size);
    EXPECT_EQ(s.width, size);
    EXPECT_EQ(s.height, size);
    ASSERT_EQ(s.pixels.size(), std::size_t{size} * size * 4);
    EXPECT_EQ(alpha_at(s, 0, 0), 0) << size;
    EXPECT_EQ(alpha_at(s, size / 2, size / 2), 255) << size;
  }
}

TEST(Logo, WindowIconIs64Square) {
  for (bool decorated : {false, true}) {
    const auto o = gustline::window_options(decorated);
    EXPECT_EQ(o.decorated, decorated);
    EXPECT_EQ(o.title, "Gustline");
    EXPECT_EQ(o.app_id, "gustline");
    EXPECT_EQ(o.width, 1280u);
    EXPECT_EQ(o.min_height, 500u);
    EXPECT_TRUE(same(o.icon, gustline::logo_square(64)));
  }
}

TEST(Resize, LanczosKeepsFlatAreasAndTransparency) {
  // Left half opaque red, right half transparent black.
  RgbaImage src{std::vector<std::uint8_t>(40 * 20 * 4, 0), 40, 20};
  for (std::uint32_t y = 0; y < 20; ++y)
    for (std::uint32_t x = 0; x < 20; ++x) {
      std::uint8_t* p = &src.pixels[(y * 40 + x) * 4];
      p[0] = 255;
      p[3] = 255;
    }
  // Shrinks by four both ways, so the colour edge at source column 20 falls between output columns
  // 4 and 5.
  const RgbaImage half = gustline::resize_lanczos3(src, 10, 5);
  // Far from the edge: unchanged colour; the transparent side lends no black.
  for (std::uint32_t y = 0; y < 5; ++y) {
    // The filter reaches 3 * 4 = 12 source pixels from each output centre. Column 0 is centred at
    // 2 and sees nothing past 14; column 8 is centred at 34 and nothing before 22. Neither touches
    // the edge at 20.
    EXPECT_EQ(alpha_at(half, 0, y), 255);
    EXPECT_EQ(half.pixels[(y * 10 + 0) * 4 + 0], 255);
    EXPECT_EQ(alpha_at(half, 9, y), 0);
    EXPECT_EQ(alpha_at(half, 8, y), 0);
    // At the edge the colour stays pure red wherever anything is seen.
    const std::uint8_t* edge = &half.pixels[(y * 10 + 5) * 4];
    // Colour under zero alpha is never seen, so it is left unchecked.
    if (edge[3] > 0) {
      EXPECT_EQ(edge[0], 255) << y;
      EXPECT_EQ(edge[1], 0) << y;
    }
  }
  // A same-size resample is the identity for a flat picture.
  RgbaImage flat{std::vector<std::uint8_t>(7 * 3 * 4, 0), 7, 3};
  for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
    flat.pixels[i] = 10;
    flat.pixels[i + 1] = 200;
    flat.pixels[i + 2] = 99;
    flat.pixels[i + 3] = 255;
  }
  EXPECT_TRUE(same(gustline::resize_lanczos3(flat, 7, 3), flat));
  // Pixel 50 of a 21-pixel row is column 8 of row 2, and + 1 picks its green channel.
  EXPECT_EQ(gustline::resize_lanczos3(flat, 21, 9).pixels[4 * 50 + 1], 200);
}

TEST(Codecs, FormatFromTheExtension) {
  using F = gustline::ImageFormat;
  // Case does not matter, several spellings share a format, and only the last extension counts, as
  // in a.b.ico.
  const std::pair<const char*, F> good[] = {
      {"a.png", F::png},     {"OUT.PNG", F::png}, {"a.apng", F::png},
      {"logo.jpg", F::jpeg}, {"x.JPEG", F::jpeg}, {"x.jfif", F::jpeg},
      {"a.gif", F::gif},     {"a.Bmp", F::bmp},   {"d/a.b.ico", F::ico}};
  for (auto [name, f] : good) {
    const auto got = gustline::image_format_for(name);
    ASSERT_TRUE(got) << name;
    EXPECT_EQ(*got, f) << name;
  }
  // Refused are names without an extension, formats not supported, a dot that belongs to the
  // directory only, and a dot with nothing after it.
  for (const char* bad : {"icon", "--decorated", "out.webp", "a.tif", "a.tga", "dir.png/icon", "a."})
    EXPECT_FALSE(gustline::image_format_for(bad)) << bad;
}

TEST(Codecs, PngRoundTrip) {
  const RgbaImage logo = gustline::logo_square(48);
  const auto png = gustline::encode_image(logo, png_format());
  ASSERT_TRUE(png);
  const auto back = gustline::decode_image(*png);
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(same(*back, logo));
  // A picture without pixels is an error, not an empty file.
  EXPECT_FALSE(gustline::encode_image(RgbaImage{}, png_format()));
}

TEST(Codecs, IcoLayout) {
  std::vector<RgbaImage> images;
  for (std::uint32_t s : {16u, 32u, 48u, 256u}) images.push_back(gustline::logo_square(s));
  const auto ico = gustline::encode_ico_file(images);
  ASSERT_TRUE(ico) << ico.error();
  EXPECT_EQ(le16(*ico, 0), 0);
  EXPECT_EQ(le16(*ico, 2), 1);
  ASSERT_EQ(le16(*ico, 4), 4);
  // The first image follows the 6-byte header and four entries of 16 bytes: 6 + 4 * 16 = 70.
  std::uint32_t expected_offset = 70;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t e = 6 + 16 * i;
    // Width and height have one byte each in an entry, so 256 is stored as 0.
    EXPECT_EQ(static_cast<std::uint8_t>((*ico)[e]), images[i].width == 256 ? 0 : images[i].width);
    EXPECT_EQ(static_cast<std::uint8_t>((*ico)[e + 1]), images[i].width == 256 ? 0 : images[i].width);
    EXPECT_EQ(le16(*ico, e + 4), 0);
    EXPECT_EQ(le16(*ico, e + 6), 32);
    const std::uint32_t len = le32(*ico, e + 8);
    // Images lie one after another without gaps, each starting where the last one ended.
    ASSERT_EQ(le32(*ico, e + 12), expected_offset);
    const auto png = gustline::decode_image(ico->substr(expected_offset, len));
    ASSERT_TRUE(png) << i;
    EXPECT_TRUE(same(*png, images[i]));
    expected_offset += len;
  }
  EXPECT_EQ(expected_offset, ico->size());
  // 512 is beyond what an entry can express, so the encoder refuses it.
  EXPECT_FALSE(gustline::encode_ico_file(std::vector<RgbaImage>{gustline::logo_square(512)}));
}

TEST(Codecs, OtherFormatsCarryTheirSize) {
  const RgbaImage im = gustline::logo_square(64);
  const auto jpg = gustline::encode_image(im, gustline::ImageFormat::jpeg);
  ASSERT_TRUE(jpg) << jpg.error();
  // JPEG loses detail, so only its start and end markers are checked and not its pixels.
  EXPECT_EQ(jpg->substr(0, 3), "\xff\xd8\xff");
  EXPECT_EQ(jpg->substr(jpg->size() - 2), "\xff\xd9");

  const auto gif = gustline::encode_image(im, gustline::ImageFormat::gif);
  ASSERT_TRUE(gif) << gif.error();
  EXPECT_EQ(gif->substr(0, 6), "GIF89a");
  EXPECT_EQ(le16(*gif, 6), 64);
  EXPECT_EQ(le16(*gif, 8), 64);
  EXPECT_EQ(gif->back(), ';');

  const auto bmp = gustline::encode_image(im, gustline::ImageFormat::bmp);
  ASSERT_TRUE(bmp) << bmp.error();
  EXPECT_EQ(bmp->substr(0, 2), "BM");
  // The pixels begin after 122 bytes of headers, 14 for the file and 108 for the picture, and take
  // four bytes each with no row padding.
  ASSERT_EQ(bmp->size(), 122u + 64 * 64 * 4);
  EXPECT_EQ(le32(*bmp, 2), bmp->size());
  EXPECT_EQ(le32(*bmp, 18), 64u);
  EXPECT_EQ(le32(*bmp, 22), 64u);
  // The first stored row is the bottom one, as BGRA.
  const std::uint8_t* bottom_left = &im.pixels[(63 * 64) * 4];
  EXPECT_EQ(static_cast<std::uint8_t>((*bmp)[122]), bottom_left[2]);
  EXPECT_EQ(static_cast<std::uint8_t>((*bmp)[125]), bottom_left[3]);
}

}  // namespace
