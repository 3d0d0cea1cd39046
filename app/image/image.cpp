#include "app/image/image.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <fmt/core.h>

namespace gustline {
namespace {

bool starts_with_bytes(std::string_view s, std::string_view sig) {
  return s.substr(0, sig.size()) == sig;
}

base::Status check_size(std::uint64_t w, std::uint64_t h, std::uint64_t max_pixels) {
  if (w == 0 || h == 0) return base::fail("image has no pixels");
  if (w * h > max_pixels)
    return base::fail(fmt::format("image of {} x {} pixels is larger than {} pixels", w, h, max_pixels));
  return {};
}

base::Result<RgbaImage> decode_png(std::string_view bytes, std::uint64_t max_pixels) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  // On failure the simplified reader frees its own state.
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
    return base::fail(fmt::format("png: {}", png.message));
  if (auto ok = check_size(png.width, png.height, max_pixels); !ok) {
    png_image_free(&png);
    return base::fail(std::move(ok.error()));
  }
  png.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = png.width;
  out.height = png.height;
  out.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr))
    return base::fail(fmt::format("png: {}", png.message));
  return out;
}

struct JpegErrors {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  bool truncated = false;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_on_error(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

// Warnings are not printed; a body cut short is a failure rather than an
// image padded with grey, and it ends the decode at once: a few hundred bytes
// claiming millions of pixels would otherwise pay for every padded row.
void jpeg_on_message(j_common_ptr cinfo, int level) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  // JWRN_HIT_MARKER: the entropy-coded data end at a marker before the image does.
  if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)) {
    e->truncated = true;
    std::snprintf(e->message, sizeof e->message, "image data ends early");
    std::longjmp(e->jump, 1);
  }
}

// Only plain C objects live in this frame between setjmp and longjmp; the
// output buffer belongs to the caller.
bool decode_jpeg_into(std::string_view bytes, std::uint64_t max_pixels, RgbaImage& out, std::string& error) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  cinfo.err = jpeg_std_error(&errors.mgr);
  errors.mgr.error_exit = &jpeg_on_error;
  errors.mgr.emit_message = &jpeg_on_message;
  errors.message[0] = '\0';
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    error = fmt::format("jpeg: {}", errors.message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&cinfo);
    error = "jpeg: CMYK images are not supported";
    return false;
  }
  if (auto ok = check_size(cinfo.image_width, cinfo.image_height, max_pixels); !ok) {
    jpeg_destroy_decompress(&cinfo);
    error = ok.error();
    return false;
  }
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  const std::size_t stride = static_cast<std::size_t>(out.width) * 4;
  out.pixels.resize(stride * out.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (errors.truncated) {
    error = "jpeg: image data ends early";
    return false;
  }
  return true;
}

}  // namespace

ImageFormat sniff_image_format(std::string_view b) {
  using namespace std::literals;
  if (starts_with_bytes(b, "\x89PNG\r\n\x1a\n"sv)) return ImageFormat::png;
  if (starts_with_bytes(b, "\xff\xd8\xff"sv)) return ImageFormat::jpeg;
  if (starts_with_bytes(b, "GIF87a"sv) || starts_with_bytes(b, "GIF89a"sv)) return ImageFormat::gif;
  if (starts_with_bytes(b, "BM"sv)) return ImageFormat::bmp;
  if (starts_with_bytes(b, "\0\0\1\0"sv)) return ImageFormat::ico;
  return ImageFormat::unknown;
}

base::Result<RgbaImage> decode_image(std::string_view bytes, std::uint64_t max_pixels) {
  switch (sniff_image_format(bytes)) {
    case ImageFormat::png:
      return decode_png(bytes, max_pixels);
    case ImageFormat::jpeg: {
      RgbaImage out;
      std::string error;
      if (!decode_jpeg_into(bytes, max_pixels, out, error)) return base::fail(std::move(error));
      return out;
    }
    case ImageFormat::gif:
      return base::fail("gif images are not supported");
    case ImageFormat::bmp:
      return base::fail("bmp images are not supported");
    case ImageFormat::ico:
      return base::fail("ico images are not supported");
    case ImageFormat::unknown:
      break;
  }
  return base::fail("not a recognised image format");
}

}  // namespace gustline
