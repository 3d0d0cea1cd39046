/*
 * Encodes RGBA pictures as PNG, JPEG, GIF, BMP or ICO bytes held in a string; writing them to disk
 * is left to the caller. image_format_for picks the format from a file name, encode_image hands
 * the picture to that format's encoder, and the ICO writer wraps PNG streams made by encode_png.
 * The encoders share no state, and library failures come back as error results.
 */
#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h wants size_t and FILE declared first.
#include <jpeglib.h>

#include <fmt/core.h>

#include "app/icon/codec.hpp"

namespace gustline {
namespace {

// The encoders index pixels from width and height alone, so this check keeps them inside the
// buffer: 2 x 3 needs exactly 24 bytes.
bool well_formed(const RgbaImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

// Low byte first, as BMP and ICO store numbers; bits above the sixteenth are dropped. put_u32
// sends 122 as 7a 00 00 00.
void put_u16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, v & 0xffff);
  put_u16(out, v >> 16);
}

std::string codec_lower(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l;
}

// mgr must stay the first member: libjpeg hands back only a pointer to it, and jpeg_fail casts
// that to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The message is formatted first, into the
// struct in the caller's frame, which is still alive when the jump lands.
void jpeg_fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Only C objects live in this frame, so leaving it by longjmp skips no destructor.
bool jpeg_compress_rgb(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height,
                       unsigned char** buf, unsigned long* size, char* message) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  // Set after jpeg_std_error, which installs a handler that ends the process.
  err.mgr.error_exit = jpeg_fail;
  // Armed before jpeg_create_compress, since that call can already report an error.
  if (setjmp(err.jump)) {
    std::strncpy(message, err.message, JMSG_LENGTH_MAX);
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buf, size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(cinfo.next_scanline) * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// giflib's output callback. UserData is the string given to EGifOpen; a return other than len
// would count as a failed write.
int gif_write(GifFileType* gif, const GifByteType* data, int len) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(len));
  return len;
}

// 6 x 7 x 6 colour cube; the index after it is the transparent one.
constexpr int kCubeR = 6, kCubeG = 7, kCubeB = 6;
// 6 * 7 * 6 = 252: the cube uses 0 to 251, and 252 still fits a one-byte index.
constexpr int kTransparentIndex = kCubeR * kCubeG * kCubeB;

// Rounds to the nearest level instead of cutting down: with 6 levels 25 gives 0, 26 gives 1 and
// 255 gives 5.
int cube_level(std::uint8_t v, int levels) {
  return (v * (levels - 1) + 127) / 255;
}

base::Result<std::string> encode_png(const RgbaImage& image) {
  if (!well_formed(image)) return base::fail("empty or inconsistent image");
  png_image desc;
  std::memset(&desc, 0, sizeof desc);
  desc.version = PNG_IMAGE_VERSION;
  desc.width = image.width;
  desc.height = image.height;
  desc.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer libpng only reports the size needed; the second call writes.
  if (!png_image_write_to_memory(&desc, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
    return base::fail(fmt::format("png encoding failed: {}", desc.message));
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&desc, out.data(), &size, 0, image.pixels.data(), 0, nullptr))
    return base::fail(fmt::format("png encoding failed: {}", desc.message));
  out.resize(size);
  return out;
}

base::Result<std::string> encode_jpeg(const RgbaImage& image) {
  if (!well_formed(image)) return base::fail("empty or inconsistent image");
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(image.width) * image.height * 3);
  // Alpha is dropped without blending, so a transparent pixel shows whatever colour it stores.
  for (std::size_t p = 0; p < rgb.size() / 3; ++p)
    for (int c = 0; c < 3; ++c) rgb[p * 3 + c] = image.pixels[p * 4 + c];
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  char message[JMSG_LENGTH_MAX] = {};
  const bool ok = jpeg_compress_rgb(rgb.data(), image.width, image.height, &buf, &size, message);
  std::string out = ok ? std::string(reinterpret_cast<const char*>(buf), size) : std::string();
  // libjpeg allocated buf, so it is freed here once copied; it may still be null after an early
  // failure, which free accepts.
  std::free(buf);
  if (!ok) return base::fail(fmt::format("jpeg encoding failed: {}", message));
  return out;
}

base::Result<std::string> encode_gif(const RgbaImage& image) {
  if (!well_formed(image)) return base::fail("empty or inconsistent image");
  if (image.width > 65535 || image.height > 65535)
    return base::fail("gif images are at most 65535 pixels a side");
  GifColorType colours[256] = {};
  for (int r = 0; r < kCubeR; ++r)
    for (int g = 0; g < kCubeG; ++g)
      for (int b = 0; b < kCubeB; ++b) {
        // Must match the index formula used for pixels below: pure red is level 5, 0, 0, so (5 * 7
        // + 0) * 6 + 0 = 210.
        GifColorType& c = colours[(r * kCubeG + g) * kCubeB + b];
        c.Red = static_cast<GifByteType>(r * 255 / (kCubeR - 1));
        c.Green = static_cast<GifByteType>(g * 255 / (kCubeG - 1));
        c.Blue = static_cast<GifByteType>(b * 255 / (kCubeB - 1));
      }
  std::vector<GifPixelType> index(static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t p = 0; p < index.size(); ++p) {
    const std::uint8_t* px = &image.pixels[p * 4];
    // GIF has no partial alpha: below 128 a pixel becomes index 252, from 128 up it is fully
    // opaque in the nearest cube colour.
    index[p] = px[3] < 128 ? kTransparentIndex
                           : static_cast<GifPixelType>(
                                 (cube_level(px[0], kCubeR) * kCubeG + cube_level(px[1], kCubeG)) * kCubeB +
                                 cube_level(px[2], kCubeB));
  }

  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write, &error);
  if (!gif) return base::fail(fmt::format("gif encoding failed: {}", GifErrorString(error)));
  // giflib takes only power-of-two colour counts, hence 256 though 253 are used; the spare entries
  // stay black.
  ColorMapObject* map = GifMakeMapObject(256, colours);
  // code is a copy, taken from gif->Error before EGifCloseFile frees gif. The map is freed
  // separately, because giflib keeps its own copy of it.
  auto fail_with = [&](int code) {
    int close_error = 0;
    EGifCloseFile(gif, &close_error);
    GifFreeMapObject(map);
    return base::fail(fmt::format("gif encoding failed: {}", GifErrorString(code)));
  };
  if (!map) return fail_with(E_GIF_ERR_NOT_ENOUGH_MEM);
  // Version 89a is what allows the transparency extension; it must be chosen before the screen
  // descriptor, which writes the signature.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, static_cast<int>(image.width), static_cast<int>(image.height), 8, 0, map) !=
      GIF_OK)
    return fail_with(gif->Error);
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
  gcb.TransparentColor = kTransparentIndex;
  GifByteType ext[4];
  const std::size_t ext_len = EGifGCBToExtension(&gcb, ext);
  // The control block applies to the image that follows it, so it goes first; the null map makes
  // the image use the global colours.
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(ext_len), ext) != GIF_OK ||
      EGifPutImageDesc(gif, 0, 0, static_cast<int>(image.width), static_cast<int>(image.height), false,
                       nullptr) != GIF_OK)
    return fail_with(gif->Error);
  for (std::uint32_t y = 0; y < image.height; ++y)
    if (EGifPutLine(gif, &index[static_cast<std::size_t>(y) * image.width], static_cast<int>(image.width)) !=
        GIF_OK)
      return fail_with(gif->Error);
  int close_error = 0;
  // Closing writes the trailer, so out is complete only after it succeeds.
  const bool closed = EGifCloseFile(gif, &close_error) == GIF_OK;
  GifFreeMapObject(map);
  if (!closed) return base::fail(fmt::format("gif encoding failed: {}", GifErrorString(close_error)));
  return out;
}

base::Result<std::string> encode_bmp(const RgbaImage& image) {
  if (!well_formed(image)) return base::fail("empty or inconsistent image");
  // Counted in 64 bits so the limit check sees the true size. Four-byte pixels need no row
  // padding.
  const std::uint64_t data_size = static_cast<std::uint64_t>(image.width) * image.height * 4;
  constexpr std::uint32_t kHeaders = 14 + 108;
  if (data_size + kHeaders > 0xffffffffu) return base::fail("image too large for bmp");
  std::string out;
  out.reserve(kHeaders + data_size);
  out += "BM";
  put_u32(out, static_cast<std::uint32_t>(kHeaders + data_size));
  put_u32(out, 0);
  put_u32(out, kHeaders);
  // BITMAPV4HEADER: 32 bits per pixel with explicit masks, so readers keep alpha.
  put_u32(out, 108);
  put_u32(out, image.width);
  put_u32(out, image.height);  // positive: rows bottom to top
  put_u16(out, 1);
  put_u16(out, 32);
  put_u32(out, 3);  // BI_BITFIELDS
  put_u32(out, static_cast<std::uint32_t>(data_size));
  put_u32(out, 2835);  // 72 dpi
  put_u32(out, 2835);
  put_u32(out, 0);
  put_u32(out, 0);
  // Red, green, blue and alpha masks of a little-endian word, which is why the pixel loop below
  // pushes blue, green, red, alpha.
  put_u32(out, 0x00ff0000);
  put_u32(out, 0x0000ff00);
  put_u32(out, 0x000000ff);
  put_u32(out, 0xff000000);
  put_u32(out, 0x73524742);   // 'sRGB'
  out.append(36 + 12, '\0');  // endpoints and gamma, unused for sRGB
  for (std::uint32_t row = image.height; row-- > 0;) {
    const std::uint8_t* px = &image.pixels[static_cast<std::size_t>(row) * image.width * 4];
    for (std::uint32_t x = 0; x < image.width; ++x, px += 4) {
      out.push_back(static_cast<char>(px[2]));
      out.push_back(static_cast<char>(px[1]));
      out.push_back(static_cast<char>(px[0]));
      out.push_back(static_cast<char>(px[3]));
    }
  }
  return out;
}

}  // namespace

base::Result<ImageFormat> image_format_for(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  const auto slash = file_name.rfind('/');
  // A dot before the last slash belongs to a directory, so "icons.v2/logo" has no extension;
  // "logo." has an empty one and fails at the end.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return base::fail(fmt::format("the image format could not be determined from {}", file_name));
  const std::string ext = codec_lower(file_name.substr(dot + 1));
  if (ext == "png" || ext == "apng") return ImageFormat::png;
  if (ext == "jpg" || ext == "jpeg" || ext == "jfif") return ImageFormat::jpeg;
  if (ext == "gif") return ImageFormat::gif;
  if (ext == "bmp") return ImageFormat::bmp;
  if (ext == "ico") return ImageFormat::ico;
  return base::fail(fmt::format("the image format \"{}\" cannot be written", ext));
}

base::Result<std::string> encode_ico_file(std::span<const RgbaImage> images) {
  if (images.empty() || images.size() > 0xffff) return base::fail("an icon file holds 1 to 65535 images");
  std::vector<std::string> streams;
  for (const auto& image : images) {
    if (image.width > 256 || image.height > 256)
      return base::fail("icon images are at most 256 pixels a side");
    auto png = encode_png(image);
    if (!png) return base::fail(png.error());
    streams.push_back(std::move(*png));
  }
  std::string out;
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, static_cast<std::uint32_t>(images.size()));
  // Data start after a 6-byte header and 16 bytes per entry: two streams of 100 and 50 bytes begin
  // at 38 and 138.
  std::uint64_t offset = 6 + 16 * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (offset + streams[i].size() > 0xffffffffu) return base::fail("icon file too large");
    // The field is one byte, so 256 is stored as 0.
    out.push_back(static_cast<char>(images[i].width == 256 ? 0 : images[i].width));
    out.push_back(static_cast<char>(images[i].height == 256 ? 0 : images[i].height));
    out.push_back(0);  // colour count
    out.push_back(0);  // reserved
    put_u16(out, 0);   // colour planes
    put_u16(out, 32);  // bits per pixel
    put_u32(out, static_cast<std::uint32_t>(streams[i].size()));
    put_u32(out, static_cast<std::uint32_t>(offset));
    offset += streams[i].size();
  }
  // Same order as the entries, or the offsets would point at the wrong stream.
  for (const auto& s : streams) out += s;
  return out;
}

base::Result<std::string> encode_image(const RgbaImage& image, ImageFormat format) {
  switch (format) {
    case ImageFormat::png:
      return encode_png(image);
    case ImageFormat::jpeg:
      return encode_jpeg(image);
    case ImageFormat::gif:
      return encode_gif(image);
    case ImageFormat::bmp:
      return encode_bmp(image);
    case ImageFormat::ico:
      return encode_ico_file(std::span(&image, 1));
    case ImageFormat::unknown:
      break;
  }
  return base::fail("unknown image format");
}

}  // namespace gustline
