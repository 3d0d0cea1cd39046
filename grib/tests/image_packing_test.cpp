// JPEG 2000 and PNG packing, on images encoded in the test with the same
// libraries, and the in-memory stream behind the JPEG 2000 decoder.
#include <gtest/gtest.h>
#include <openjpeg.h>
#include <png.h>

#include <cstring>

#include "builders.hpp"
#include "grib/templates/data_representation/data_representation_template.hpp"
#include "grib/utils/jpeg.hpp"

namespace {

using grib_test::Octets;

// Turns a simple packing section into one for template 40 or 41. Only the low octet of the number
// is stored, so it must stay below 256. The section grows to 23 octets and its length octet has to
// follow. Both scale factors are 0, so a decoded value is r plus the sample.
Octets image_packing_section5(std::uint16_t number, unsigned bits, std::uint32_t n = 0, float r = 0.0f) {
  Octets s = grib_test::simple_section5(n, r, 0, 0, bits);
  s[10] = static_cast<std::uint8_t>(number);
  s.resize(23, 0);
  s[3] = 23;
  return s;
}

// The selected template is used without a null check, so s5 must carry a supported number. No grid
// size is passed with the payload here; the test of the image size passes one.
grib::GribResult<std::vector<double>> image_packing_unpack(const Octets& s5, const Octets& data) {
  return grib::select_data_representation_template(s5)->unpack_values(grib::BitPayload{data});
}

// A one-component J2K code stream of w x h samples, written through the
// decoder's own output stream function.
Octets encode_j2k(int w, int h, int prec, bool sgnd, const std::vector<int>& samples) {
  // Zero initialisation leaves the component's offsets at 0, so the image area set below starts at
  // the origin.
  opj_image_cmptparm_t cp{};
  cp.dx = cp.dy = 1;
  cp.w = w;
  cp.h = h;
  cp.prec = prec;
  cp.sgnd = sgnd;
  opj_image_t* image = opj_image_create(1, &cp, OPJ_CLRSPC_GRAY);
  // The image's own extent is set apart from the component's; the encoder takes the area to code
  // from it.
  image->x1 = w;
  image->y1 = h;
  // The copy has no bound of its own: samples must hold no more than w * h numbers, the size of
  // the component's buffer.
  std::copy(samples.begin(), samples.end(), image->comps[0].data);
  opj_cparameters_t params;
  opj_set_default_encoder_parameters(&params);
  params.tcp_numlayers = 1;
  params.tcp_rates[0] = 0;  // lossless
  params.cp_disto_alloc = 1;
  // One resolution means no wavelet decomposition, which images only a few samples wide could not
  // support at the library's default depth.
  params.numresolution = 1;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &params, image);
  grib::jpeg::StreamRecord rec;
  rec.direction = grib::jpeg::StreamRecord::Direction::Output;
  opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
  // OpenJPEG takes a plain function pointer, so the lambda captures nothing and reaches the record
  // through the user pointer.
  opj_stream_set_write_function(stream, [](void* buf, OPJ_SIZE_T n, void* user) -> OPJ_SIZE_T {
    return grib::jpeg::stream_write(buf, n, *static_cast<grib::jpeg::StreamRecord*>(user));
  });
  // No release function is given because the record is a local variable that outlives the stream.
  opj_stream_set_user_data(stream, &rec, nullptr);
  const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                  opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  // The check comes after the clean-up, so a failed encode still frees its objects. ASSERT_TRUE
  // cannot be used in a function that returns a value.
  EXPECT_TRUE(ok);
  return rec.output;
}

// The rows must come already packed as PNG stores them, each starting on a whole octet. The row
// length is found by division, so h must be nonzero and divide the size: 4 octets over 2 rows give
// 2 per row.
Octets encode_png(int w, int h, int depth, int color, const std::vector<std::uint8_t>& rows_bytes) {
  Octets out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* o = static_cast<Octets*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, depth, color, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t row = rows_bytes.size() / h;
  for (int r = 0; r < h; ++r) png_write_row(png, const_cast<png_bytep>(rows_bytes.data() + r * row));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TEST(JpegStream, ReadSkipSeek) {
  const Octets input(120, 7);
  grib::jpeg::StreamRecord s;
  s.input = input;
  s.position = 90;
  // A skip past the end is cut short and returns the distance really moved: 120 - 90 = 30.
  EXPECT_EQ(grib::jpeg::stream_skip(100, s), 30);
  EXPECT_EQ(s.position, 120u);
  std::uint8_t buf[8];
  EXPECT_EQ(grib::jpeg::stream_read(buf, 8, s), 0u);
  // Unlike a skip, a seek past the end is refused outright and leaves the position alone.
  EXPECT_FALSE(grib::jpeg::stream_seek(121, s));
  EXPECT_EQ(s.position, 120u);
  EXPECT_TRUE(grib::jpeg::stream_seek(115, s));
  // Only 120 - 115 = 5 of the 8 octets asked for remain.
  EXPECT_EQ(grib::jpeg::stream_read(buf, 8, s), 5u);
  EXPECT_EQ(grib::jpeg::stream_skip(-200, s), -120);  // never before the start
  EXPECT_EQ(s.position, 0u);
  // The position is back at 0 with all input ahead, so the zero comes from the null buffer and not
  // from the end of the data.
  EXPECT_EQ(grib::jpeg::stream_read(nullptr, 8, s), 0u);
}

TEST(JpegPacking, SamplesInOrderMaskedToTheirPrecision) {
  const Octets j2k = encode_j2k(3, 2, 12, true, {1, 2, 3, 4, 5, -1});
  const auto v = image_packing_unpack(image_packing_section5(40, 12, 0, 10.0f), j2k);
  ASSERT_TRUE(v) << grib::describe(v.error());
  // The sample -1 in 12 bits is 0xFFF, read as 4095 without a sign; the reference value 10 is then
  // added.
  EXPECT_EQ(*v, (std::vector<double>{11, 12, 13, 14, 15, 10 + 4095}));
}

TEST(JpegPacking, NotACodeStream) {
  const auto v = image_packing_unpack(image_packing_section5(40, 12), Octets{1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(),
            (grib::GribError{grib::GribError::Kind::JpegError, "Failed to decode JPEG byte stream header"}));
  // A header that announces more samples than any field has.
  Octets big = encode_j2k(4, 4, 8, false, std::vector<int>(16, 1));
  // SIZ marker: Xsiz and Ysiz follow "FF 51", the length and Rsiz.
  const std::uint8_t marker[] = {0xFF, 0x51};
  const auto siz = std::search(big.begin(), big.end(), std::begin(marker), std::end(marker));
  // Guards the writes below, which would go through the end iterator if the marker were not found.
  ASSERT_NE(siz, big.end());
  // Two octets each of marker, length and Rsiz put Xsiz at 6 and Ysiz at 10. Setting their upper
  // halves to 0x00F0 turns a side of 4 into 0x00F00004, or 15728644.
  for (int i : {6, 10}) {
    siz[i] = 0x00;
    siz[i + 1] = 0xF0;
  }
  const auto huge = image_packing_unpack(image_packing_section5(40, 8), big);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().kind, grib::GribError::Kind::JpegError);
}

TEST(PngPacking, SixteenAndEightBitGrey) {
  const Octets p16 =
      encode_png(2, 2, 16, PNG_COLOR_TYPE_GRAY, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
  auto v = image_packing_unpack(image_packing_section5(41, 16), p16);
  ASSERT_TRUE(v);
  // PNG stores the high octet first: 0x01, 0x02 is 258 and 0x07, 0x08 is 1800.
  EXPECT_EQ(*v, (std::vector<double>{258, 772, 1286, 1800}));
  const Octets p8 = encode_png(3, 1, 8, PNG_COLOR_TYPE_GRAY, {9, 0, 255});
  v = image_packing_unpack(image_packing_section5(41, 8), p8);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{9, 0, 255}));
}

// The image's size is held to the grid before a row is allocated: a header
// declaring more pixels than the field has points is an error.
TEST(PngPacking, ImageLargerThanTheGridIsAnError) {
  const Octets s5 = image_packing_section5(41, 8);
  const Octets p8 = encode_png(3, 2, 8, PNG_COLOR_TYPE_GRAY, {1, 2, 3, 4, 5, 6});
  const auto tmpl = grib::select_data_representation_template(s5);
  // The second member of the payload is the number of grid points. Six equals 3 x 2 and is
  // accepted, while five, one too few, is refused below.
  const auto fits = tmpl->unpack_values(grib::BitPayload{p8, 6});
  ASSERT_TRUE(fits);
  EXPECT_EQ(*fits, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  const auto larger = tmpl->unpack_values(grib::BitPayload{p8, 5});
  ASSERT_FALSE(larger);
  EXPECT_EQ(larger.error().message, "Failed to decode PNG image of the data section");
}

TEST(PngPacking, PackedAndColourDepthsGiveOneValuePerPixel) {
  // 4-bit grey, 3 x 2: each row starts on a whole octet.
  const Octets p4 = encode_png(3, 2, 4, PNG_COLOR_TYPE_GRAY, {0x12, 0x30, 0x45, 0x60});
  auto v = image_packing_unpack(image_packing_section5(41, 4), p4);
  ASSERT_TRUE(v);
  // The low half of 0x30 and of 0x60 is padding; reading straight through it would insert a 0
  // after the 3.
  EXPECT_EQ(*v, (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // 24 bits: the three channels of a pixel are one number.
  const Octets p24 = encode_png(2, 1, 8, PNG_COLOR_TYPE_RGB, {0x01, 0x02, 0x03, 0x00, 0x00, 0x10});
  // The section's width counts the whole pixel, 3 channels of 8 bits, so 0x01, 0x02, 0x03 give
  // 0x010203.
  v = image_packing_unpack(image_packing_section5(41, 24), p24);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, (std::vector<double>{0x010203, 0x10}));
}

TEST(PngPacking, DamagedImageIsAnError) {
  Octets p = encode_png(2, 2, 8, PNG_COLOR_TYPE_GRAY, {1, 2, 3, 4});
  ASSERT_GT(p.size(), 20u);
  // The closing IEND chunk takes 12 octets, so removing 20 also cuts into the image data chunk
  // before it.
  p.erase(p.end() - 20, p.end());
  EXPECT_FALSE(image_packing_unpack(image_packing_section5(41, 8), p));
  EXPECT_FALSE(image_packing_unpack(image_packing_section5(41, 8), Octets{0x89, 'P', 'N', 'G'}));
}

TEST(ImagePacking, ConstantFieldReadsNoImage) {
  for (int number : {40, 41}) {
    // A width of 0 bits marks the field as constant: the count 3 and the reference 2.5 give the
    // result, and the empty payload must never reach an image decoder.
    const auto v = image_packing_unpack(image_packing_section5(number, 0, 3, 2.5f), Octets{});
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (std::vector<double>{2.5, 2.5, 2.5}));
  }
}

}  // namespace
