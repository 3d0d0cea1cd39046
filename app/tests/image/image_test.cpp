#include "app/image/image.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/tests/tiles/tile_fixtures.hpp"
#include "test-support/image_fixtures.hpp"
#include "test-support/run_program.hpp"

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

// Decoded pixels against ImageMagick's decoding of the same frame: the same
// size, the same alpha, and within `tolerance` in colour wherever a pixel
// shows (a clear pixel's colour is nobody's business).
void image_expect_like_reference(const std::string& name, const RgbaImage& img, int tolerance) {
  const auto ref = test_support::reference_picture(*test_support::image_fixture_dir(), name);
  ASSERT_EQ(img.width, ref.width) << name;
  ASSERT_EQ(img.height, ref.height) << name;
  ASSERT_EQ(img.pixels.size(), ref.rgba.size()) << name;
  int worst = 0, alpha_off = 0;
  for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
    const auto want = [&](std::size_t k) {
      return static_cast<int>(static_cast<std::uint8_t>(ref.rgba[i + k]));
    };
    alpha_off += std::abs(img.pixels[i + 3] - want(3)) > tolerance;
    if (want(3) == 0) continue;
    for (std::size_t k = 0; k < 3; ++k) worst = std::max(worst, std::abs(img.pixels[i + k] - want(k)));
  }
  EXPECT_EQ(alpha_off, 0) << name;
  EXPECT_LE(worst, tolerance) << name;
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

TEST(DecodePng, SixteenBitSamplesWithoutAColourSpaceAreReadAsSrgb) {
  const auto dir = test_support::image_fixture_dir();
  ASSERT_TRUE(dir) << "image-fixtures.sh failed (is ImageMagick installed?)";
  const auto img = decode_image(test_support::slurp(*dir / "deep.png"));
  ASSERT_TRUE(img) << img.error();
  image_expect_like_reference("deep.png", *img, 1);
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
      {"GIF89a\1\0\1\0", "gif: "},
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

TEST(DecodeGif, FirstFrameOnItsScreenMatchesImageMagick) {
  const auto dir = test_support::image_fixture_dir();
  ASSERT_TRUE(dir) << "image-fixtures.sh failed (is ImageMagick installed?)";
  for (const char* name : {"plain.gif", "interlaced.gif", "animated.gif", "offset.gif"}) {
    const auto img = decode_image(test_support::slurp(*dir / name));
    ASSERT_TRUE(img) << name << ": " << img.error();
    image_expect_like_reference(name, *img, 0);
  }
  // The planted facts behind the references: the disc's rim is clear, the
  // animation shows its green frame, the small frame sits at +12+5 on a clear screen.
  const auto plain = decode_image(test_support::slurp(*dir / "plain.gif"));
  EXPECT_EQ(plain->pixels[3], 0);
  EXPECT_EQ(plain->pixels[(15 * 40 + 20) * 4 + 3], 255);
  const auto anim = decode_image(test_support::slurp(*dir / "animated.gif"));
  EXPECT_EQ(std::vector<std::uint8_t>(anim->pixels.begin(), anim->pixels.begin() + 4),
            (std::vector<std::uint8_t>{0, 200, 0, 255}));
  const auto offset = decode_image(test_support::slurp(*dir / "offset.gif"));
  EXPECT_EQ(offset->pixels[(5 * 40 + 11) * 4 + 3], 0);
  EXPECT_EQ(std::vector<std::uint8_t>(offset->pixels.begin() + (5 * 40 + 12) * 4,
                                      offset->pixels.begin() + (5 * 40 + 12) * 4 + 4),
            (std::vector<std::uint8_t>{0x32, 0x64, 0xc8, 255}));
}

TEST(DecodeIco, TheLargestEntryPngOrBitmapMatchesImageMagick) {
  const auto dir = test_support::image_fixture_dir();
  ASSERT_TRUE(dir) << "image-fixtures.sh failed (is ImageMagick installed?)";
  // mixed.ico holds 16, 256 (PNG) and 48 pixels: the middle one is shown.
  const auto mixed = decode_image(test_support::slurp(*dir / "mixed.ico"));
  ASSERT_TRUE(mixed) << mixed.error();
  EXPECT_EQ(mixed->width, 256u);
  image_expect_like_reference("mixed.ico", *mixed, 1);  // 16-bit PNG samples rounded to 8
  const auto bitmap = decode_image(test_support::slurp(*dir / "bitmap.ico"));
  ASSERT_TRUE(bitmap) << bitmap.error();
  EXPECT_EQ(bitmap->width, 48u);
  image_expect_like_reference("bitmap.ico", *bitmap, 0);
}

// One bitmap entry: a 40-byte header, the palette, colour rows bottom up and
// the 1-bit mask, rows padded to four bytes.
std::string image_ico_bitmap_file(std::uint16_t bits, std::uint32_t w, std::uint32_t h,
                                  const std::string& palette, const std::string& rows,
                                  const std::string& mask) {
  auto le = [](std::string& s, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i));
  };
  std::string dib;
  le(dib, 40, 4), le(dib, w, 4), le(dib, 2 * h, 4), le(dib, 1, 2), le(dib, bits, 2);
  le(dib, 0, 4), le(dib, 0, 4), le(dib, 0, 4), le(dib, 0, 4), le(dib, 0, 4), le(dib, 0, 4);
  dib += palette + rows + mask;
  std::string ico;
  le(ico, 0, 2), le(ico, 1, 2), le(ico, 1, 2);
  ico += static_cast<char>(w), ico += static_cast<char>(h), ico += '\0', ico += '\0';
  le(ico, 1, 2), le(ico, bits, 2), le(ico, static_cast<std::uint32_t>(dib.size()), 4), le(ico, 22, 4);
  return ico + dib;
}

TEST(DecodeIco, PalettedAndTrueColourBitmapsTakeTheirAlphaFromTheMask) {
  using namespace std::literals;
  // 3 x 2, 4-bit: palette 0 red, 1 green, 2 blue (stored B, G, R, 0).
  const std::string palette = "\0\0\xff\0\0\xff\0\0\xff\0\0\0"s + std::string(13 * 4, '\0');
  // Bottom row first: indices 2 1 0, then the top row 0 1 2; each row 2 bytes padded to 4.
  const std::string rows4 = "\x21\x00\0\0\x01\x20\0\0"s;
  // Mask, bottom row first: the bottom row's middle pixel clear; the top row's last one.
  const std::string mask = "\x40\0\0\0\x20\0\0\0"s;
  const auto four = decode_image(image_ico_bitmap_file(4, 3, 2, palette, rows4, mask));
  ASSERT_TRUE(four) << four.error();
  const std::vector<std::uint8_t> want = {255, 0, 0,   255, 0, 255, 0, 255, 0,   0, 255, 0,
                                          0,   0, 255, 255, 0, 255, 0, 0,   255, 0, 0,   255};
  EXPECT_EQ(four->pixels, want);
  // The same picture in 24 bits (B, G, R per pixel, rows of 9 bytes padded to 12).
  const std::string rows24 =
      "\xff\0\0\0\xff\0\0\0\xff\0\0\0"s
      "\0\0\xff\0\xff\0\xff\0\0\0\0\0"s;
  const auto true_colour = decode_image(image_ico_bitmap_file(24, 3, 2, "", rows24, mask));
  ASSERT_TRUE(true_colour) << true_colour.error();
  EXPECT_EQ(true_colour->pixels, want);
}

TEST(DecodeImage, BrokenGifAndIcoFilesFailWithAReason) {
  using namespace std::literals;
  const auto dir = test_support::image_fixture_dir();
  ASSERT_TRUE(dir);
  const std::string gif = test_support::slurp(*dir / "plain.gif");
  const std::string ico = test_support::slurp(*dir / "mixed.ico");
  // A screen of 60000 x 60000 pixels in the logical screen descriptor.
  std::string huge_gif = gif;
  huge_gif[6] = huge_gif[8] = static_cast<char>(0x60), huge_gif[7] = huge_gif[9] = static_cast<char>(0xea);
  // The 256-pixel entry's data said to lie beyond the end of the file.
  std::string far_ico = ico;
  far_ico[6 + 16 + 12] = far_ico[6 + 16 + 13] = far_ico[6 + 16 + 14] = '\x7f';
  std::size_t png_entry = 0;
  for (int i = 3; i >= 0; --i) png_entry = png_entry << 8 | static_cast<std::uint8_t>(ico[6 + 16 + 12 + i]);
  const std::pair<std::string, std::string> cases[] = {
      {gif.substr(0, gif.size() / 2), "gif: "},
      {gif.substr(0, 13) + ";", "gif: "},
      {huge_gif, "image of 60000 x 60000 pixels is larger than"},
      {ico.substr(0, 20), "ico: directory cut short"},
      {"\0\0\1\0\0\0"s, "ico: no image in the file"},
      {far_ico, "ico: image data cut short"},
      {ico.substr(0, png_entry + 60), "ico: image data cut short"},
  };
  for (const auto& [body, want] : cases) {
    const auto img = decode_image(body);
    ASSERT_FALSE(img) << want;
    EXPECT_TRUE(img.error().starts_with(want)) << img.error();
  }
}

}  // namespace
}  // namespace gustline
