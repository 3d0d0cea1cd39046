#include "app/image/image.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/tests/tiles/tile_fixtures.hpp"

namespace gustline {
namespace {

TEST(ImageFormat, RecognisedFromTheFirstBytes) {
  using namespace std::literals;
  EXPECT_EQ(sniff_image_format(tile_fixtures::encode_png(2, 2)), ImageFormat::png);
  EXPECT_EQ(sniff_image_format(tile_fixtures::encode_jpeg(2, 2, 1, 2, 3)), ImageFormat::jpeg);
  EXPECT_EQ(sniff_image_format("GIF89a..."), ImageFormat::gif);
  EXPECT_EQ(sniff_image_format("BM\x10\0"sv), ImageFormat::bmp);
  EXPECT_EQ(sniff_image_format("\0\0\1\0\1\0"sv), ImageFormat::ico);
  EXPECT_EQ(sniff_image_format("<!DOCTYPE html>"), ImageFormat::unknown);
  EXPECT_EQ(sniff_image_format(""), ImageFormat::unknown);
  EXPECT_EQ(sniff_image_format("\x89PN"), ImageFormat::unknown);
}

TEST(DecodePng, RgbaKeepsStraightAlphaExactly) {
  const auto img = decode_image(tile_fixtures::encode_png(37, 11, tile_fixtures::PngColour::rgba));
  ASSERT_TRUE(img) << img.error();
  EXPECT_EQ(img->width, 37u);
  EXPECT_EQ(img->height, 11u);
  EXPECT_EQ(img->pixels, tile_fixtures::pattern_rgba(37, 11));
}

TEST(DecodePng, OtherColourTypesBecomeRgba) {
  const auto rgb = decode_image(tile_fixtures::encode_png(5, 4, tile_fixtures::PngColour::rgb));
  ASSERT_TRUE(rgb) << rgb.error();
  const auto want = tile_fixtures::pattern_rgba(5, 4);
  for (std::size_t i = 0; i < want.size(); i += 4) {
    EXPECT_EQ(rgb->pixels[i], want[i]);
    EXPECT_EQ(rgb->pixels[i + 2], want[i + 2]);
    EXPECT_EQ(rgb->pixels[i + 3], 255) << "opaque without an alpha channel";
  }
  const auto grey = decode_image(tile_fixtures::encode_png(5, 4, tile_fixtures::PngColour::grey));
  ASSERT_TRUE(grey) << grey.error();
  EXPECT_EQ(grey->pixels[4 * 6 + 0], grey->pixels[4 * 6 + 1]);
  EXPECT_EQ(grey->pixels[4 * 6 + 0], want[4 * 6]);
  EXPECT_EQ(grey->pixels[4 * 6 + 3], 255);
  const auto pal = decode_image(tile_fixtures::encode_png(4, 1, tile_fixtures::PngColour::palette));
  ASSERT_TRUE(pal) << pal.error();
  const std::vector<std::uint8_t> want_pal = {0,   0,   0,   255, 60,  60,  60,  255,
                                              120, 120, 120, 255, 180, 180, 180, 128};
  EXPECT_EQ(pal->pixels, want_pal);
}

TEST(DecodeJpeg, OpaqueRgbaAtTheDecodedSize) {
  for (bool progressive : {false, true}) {
    const auto img = decode_image(tile_fixtures::encode_jpeg(512, 512, 200, 40, 90, progressive));
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->width, 512u);
    EXPECT_EQ(img->height, 512u);
    ASSERT_EQ(img->pixels.size(), 512u * 512u * 4u);
    bool opaque = true, close = true;
    for (std::size_t i = 0; i < img->pixels.size(); i += 4) {
      opaque &= img->pixels[i + 3] == 255;
      close &= std::abs(img->pixels[i] - 200) <= 3 && std::abs(img->pixels[i + 1] - 40) <= 3 &&
               std::abs(img->pixels[i + 2] - 90) <= 3;
    }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(close);
  }
}

TEST(DecodeImage, BadBodiesFailWithAReason) {
  const std::string png = tile_fixtures::encode_png(64, 64);
  const std::string jpeg = tile_fixtures::encode_jpeg(64, 64, 1, 2, 3);
  const std::pair<std::string, std::string> cases[] = {
      {"<html><body>Too many requests</body></html>", "not a recognised image format"},
      {"", "not a recognised image format"},
      {"GIF89a\1\0\1\0", "gif images are not supported"},
      {png.substr(0, png.size() / 2), "png"},
      {png.substr(0, 40), "png"},
      {jpeg.substr(0, jpeg.size() / 2), "jpeg: "},
      {jpeg.substr(0, 3), "jpeg: "},
  };
  for (const auto& [body, want] : cases) {
    const auto img = decode_image(body);
    ASSERT_FALSE(img) << "size " << body.size();
    EXPECT_TRUE(img.error().starts_with(want)) << img.error();
  }
}

// Entropy-coded data that stop at a marker before the image is whole leave
// the rest padded with grey: a failure, as a body cut short is, and the decode
// ends there rather than padding every row.
TEST(DecodeImage, AJpegWhoseDataStopAtAMarkerFails) {
  const std::string jpeg = tile_fixtures::encode_jpeg(512, 512, 200, 40, 90);
  for (const std::size_t keep : {jpeg.size() / 2, jpeg.size() * 3 / 4, jpeg.size() - 8}) {
    const auto img = decode_image(jpeg.substr(0, keep) + "\xff\xd9");
    ASSERT_FALSE(img) << keep << " of " << jpeg.size();
    EXPECT_EQ(img.error(), "jpeg: image data ends early");
  }
}

// The IHDR of a PNG claiming `w` x `h`, with a valid CRC so the reader gets as
// far as the size.
std::string png_header_claiming(std::uint32_t w, std::uint32_t h) {
  std::string png = tile_fixtures::encode_png(1, 1);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(16, w);
  put32(20, h);
  // CRC over chunk type and data (bytes 12..28).
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 12; i < 29; ++i) {
    crc ^= static_cast<unsigned char>(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  put32(29, ~crc);
  return png;
}

TEST(DecodeImage, HeadersClaimingHugeImagesAreRefusedBeforeAllocating) {
  const auto png = decode_image(png_header_claiming(100'000, 100'000));
  ASSERT_FALSE(png);
  EXPECT_NE(png.error().find("larger than"), std::string::npos) << png.error();

  // A baseline JPEG whose frame header says 60000 x 60000.
  std::string jpeg = tile_fixtures::encode_jpeg(8, 8, 9, 9, 9);
  const auto sof = jpeg.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  for (std::size_t at : {sof + 5, sof + 7}) {
    jpeg[at] = static_cast<char>(60000 >> 8);
    jpeg[at + 1] = static_cast<char>(60000 & 0xff);
  }
  const auto big = decode_image(jpeg);
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().find("larger than"), std::string::npos) << big.error();

  // The cap is a parameter: a 64 x 64 tile passes 4096 pixels and fails 4095.
  EXPECT_TRUE(decode_image(tile_fixtures::encode_png(64, 64), 4096));
  EXPECT_FALSE(decode_image(tile_fixtures::encode_png(64, 64), 4095));
}

}  // namespace
}  // namespace gustline
