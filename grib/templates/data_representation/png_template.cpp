#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "grib/templates/data_representation/data_representation_template.hpp"

namespace grib {

namespace {

struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > r->bytes.size() - r->position) png_error(png, "truncated");
  std::memcpy(out, r->bytes.data() + r->position, count);
  r->position += count;
}

void quiet_warning(png_structp, png_const_charp) {}
void error_to_longjmp(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// Deflate codes at most 258 octets of output per 2 bits of input: an image
// of more octets than this many times its stream's size cannot be in it.
constexpr std::uint64_t kMaxInflateRatio = 1032;

struct PngImage {
  std::unique_ptr<std::uint8_t[]> pixels;  // rows as stored, unfiltered and de-interlaced
  std::vector<png_bytep> rows;
  std::size_t row_bytes = 0;
  std::uint32_t width = 0, height = 0;
  unsigned pixel_bits = 0;
};

// Decodes the first frame with no sample transformation. Kept apart from any
// C++ object with a destructor, since libpng reports errors by longjmp.
bool decode_png(std::span<const std::uint8_t> bytes, std::uint64_t max_pixels, PngImage& img) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_to_longjmp, quiet_warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  MemoryReader reader{bytes, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, read_from_memory);
  // The field limits bound the image before any row is allocated.
  png_set_user_limits(png, 1u << 20, 1u << 20);
  png_read_info(png, info);
  const std::uint32_t w = png_get_image_width(png, info);
  const std::uint32_t h = png_get_image_height(png, info);
  const unsigned bits = png_get_bit_depth(png, info) * png_get_channels(png, info);
  // The header's size is checked against the field and against what the
  // stream could inflate to before any row is allocated.
  if (std::uint64_t{w} * h > max_pixels || bits > 32) png_longjmp(png, 1);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  if ((std::uint64_t{row_bytes} + 1) * h > kMaxInflateRatio * bytes.size()) png_longjmp(png, 1);
  // libpng writes every octet of every row before it returns.
  img.pixels = std::make_unique_for_overwrite<std::uint8_t[]>(row_bytes * h);
  img.row_bytes = row_bytes;
  img.width = w;
  img.height = h;
  img.pixel_bits = bits;
  img.rows.resize(h);
  for (std::uint32_t r = 0; r < h; ++r) img.rows[r] = img.pixels.get() + std::size_t{r} * row_bytes;
  png_read_image(png, img.rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

GribResult<std::vector<double>> PngTemplate::unpack_values(BitPayload payload) const {
  if (auto ok = require_section_length(section(), 20); !ok) return std::unexpected(ok.error());
  if (bits_per_value() == 0) return constant_field(section(), payload.max_values);

  PngImage img;
  // One pixel per value: the image cannot be larger than the grid.
  if (!decode_png(payload.bytes, std::min(payload.max_values, kMaxFieldValues), img)) {
    return data_template_error("Failed to decode PNG image of the data section");
  }
  // Each pixel, all its channels together, is one packed integer, most
  // significant bits first; pixels below 8 bits share an octet within a row.
  const ValueFormula f = value_formula(section());
  std::vector<double> out(std::uint64_t{img.width} * img.height);
  double* dst = out.data();
  const unsigned bits = img.pixel_bits;
  for (std::uint32_t r = 0; r < img.height; ++r) {
    const std::span<const std::uint8_t> row(img.pixels.get() + std::size_t{r} * img.row_bytes, img.row_bytes);
    if (bits == 8) {
      for (std::uint32_t c = 0; c < img.width; ++c) *dst++ = f(row[c]);
    } else if (bits == 16) {
      for (std::uint32_t c = 0; c < img.width; ++c) *dst++ = f((row[2 * c] << 8) | row[2 * c + 1]);
    } else {
      for (std::uint32_t c = 0; c < img.width; ++c) {
        *dst++ = f(static_cast<double>(read_bits(row, std::uint64_t{c} * bits, bits)));
      }
    }
  }
  return out;
}

}  // namespace grib
