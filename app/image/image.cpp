#include "app/image/image.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs size_t and FILE declared first.
#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <memory>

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
  // Without this libpng takes 16-bit samples that carry no colour space for
  // linear light and brightens them on the way to 8 bits; every viewer
  // reads them as sRGB.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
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

// giflib reads through a callback; this is its cursor over the body.
struct GifSource {
  std::string_view bytes;
  std::size_t at = 0;
};

int gif_read_bytes(GifFileType* gif, GifByteType* into, int wanted) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 0)), src->bytes.size() - src->at);
  std::memcpy(into, src->bytes.data() + src->at, n);
  src->at += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

std::unexpected<std::string> gif_failure(int code) {
  const char* text = GifErrorString(code);
  return base::fail(fmt::format("gif: {}", text ? text : "unreadable image"));
}

// The first frame over a transparent canvas the size of the logical screen,
// its transparent index (from the graphics control block before it) left at
// alpha 0. Later frames are not read: an animation shows as its first image.
base::Result<RgbaImage> decode_gif(std::string_view bytes, std::uint64_t max_pixels) {
  GifSource src{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, &gif_read_bytes, &error));
  if (!gif) return gif_failure(error);
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return gif_failure(gif->Error);
    if (record == TERMINATE_RECORD_TYPE) return base::fail("gif: no image in the file");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return gif_failure(gif->Error);
      while (block) {
        if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
          GraphicsControlBlock gcb;
          if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
        }
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return gif_failure(gif->Error);
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return gif_failure(gif->Error);
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!map) return base::fail("gif: the image has no colour table");
    if (frame.Width <= 0 || frame.Height <= 0) return base::fail("image has no pixels");
    // A screen smaller than its first frame (or none) grows to hold it.
    const std::uint64_t fw = static_cast<std::uint64_t>(frame.Left) + static_cast<std::uint64_t>(frame.Width);
    const std::uint64_t fh = static_cast<std::uint64_t>(frame.Top) + static_cast<std::uint64_t>(frame.Height);
    const std::uint64_t w = std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max(gif->SWidth, 0)), fw);
    const std::uint64_t h =
        std::max<std::uint64_t>(static_cast<std::uint64_t>(std::max(gif->SHeight, 0)), fh);
    if (auto ok = check_size(w, h, max_pixels); !ok) return base::fail(std::move(ok.error()));
    RgbaImage out;
    out.width = static_cast<std::uint32_t>(w);
    out.height = static_cast<std::uint32_t>(h);
    out.pixels.assign(w * h * 4, 0);
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    // Interlaced rows arrive in four passes: every 8th from 0, every 8th
    // from 4, every 4th from 2, every 2nd from 1.
    constexpr std::array<int, 4> kStart{0, 4, 2, 1}, kStep{8, 8, 4, 2};
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
      const int first = frame.Interlace ? kStart[pass] : 0, step = frame.Interlace ? kStep[pass] : 1;
      for (int y = first; y < frame.Height; y += step) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) return gif_failure(gif->Error);
        std::uint8_t* row = out.pixels.data() + ((frame.Top + y) * w + frame.Left) * 4;
        for (int x = 0; x < frame.Width; ++x, row += 4) {
          const int index = line[static_cast<std::size_t>(x)];
          if (index == transparent) continue;
          if (index >= map->ColorCount) {  // outside the table: black, as viewers show it
            row[3] = 255;
            continue;
          }
          const GifColorType c = map->Colors[index];
          row[0] = c.Red, row[1] = c.Green, row[2] = c.Blue, row[3] = 255;
        }
      }
    }
    return out;
  }
}

std::uint32_t ico_le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1]))
                                                << 8;
}
std::uint32_t ico_le32(std::string_view b, std::size_t at) {
  return ico_le16(b, at) | ico_le16(b, at + 2) << 16;
}

// A device-independent bitmap as icons store it: the header, a palette for 1,
// 4 and 8 bits, the colour rows bottom up, then a 1-bit mask (1 = clear), the
// rows of both padded to four bytes; the header's height counts both.
base::Result<RgbaImage> decode_ico_bitmap(std::string_view b, std::uint64_t max_pixels) {
  if (b.size() < 40) return base::fail("ico: bitmap header cut short");
  const std::uint32_t header = ico_le32(b, 0);
  const auto width = static_cast<std::int32_t>(ico_le32(b, 4));
  const auto both = static_cast<std::int32_t>(ico_le32(b, 8));
  const std::uint32_t bits = ico_le16(b, 14), compression = ico_le32(b, 16), used = ico_le32(b, 32);
  if (header < 40 || header > b.size()) return base::fail("ico: bitmap header cut short");
  if (compression != 0 && !(compression == 3 && bits == 32))
    return base::fail("ico: compressed bitmaps are not supported");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return base::fail(fmt::format("ico: {} bits per pixel is not supported", bits));
  if (width <= 0 || both == 0 || both == INT32_MIN) return base::fail("image has no pixels");
  const std::uint64_t w = static_cast<std::uint32_t>(width);
  const std::uint64_t h = static_cast<std::uint64_t>(std::abs(both)) / 2;
  if (auto ok = check_size(w, h, max_pixels); !ok) return base::fail(std::move(ok.error()));
  const bool bottom_up = both > 0;
  // Bit-field masks follow a 40-byte header; longer headers hold them.
  std::uint64_t at = header + (compression == 3 && header == 40 ? 12 : 0);
  const std::uint64_t colours = bits <= 8 ? (used && used < (1u << bits) ? used : 1u << bits) : 0;
  const std::uint64_t palette = at;
  at += colours * 4;
  const std::uint64_t stride = (w * bits + 31) / 32 * 4, mask_stride = (w + 31) / 32 * 4;
  const std::uint64_t pixels = at, mask = at + stride * h;
  if (mask > b.size()) return base::fail("ico: bitmap data cut short");
  // Icons without a mask exist (32-bit ones carry alpha); a missing mask is opaque.
  const bool has_mask = mask + mask_stride * h <= b.size();
  RgbaImage out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.pixels.resize(w * h * 4);
  bool any_alpha = false;
  for (std::uint64_t y = 0; y < h; ++y) {
    const std::uint64_t src_row = bottom_up ? h - 1 - y : y;
    const char* row = b.data() + pixels + src_row * stride;
    std::uint8_t* dst = out.pixels.data() + y * w * 4;
    for (std::uint64_t x = 0; x < w; ++x, dst += 4) {
      std::uint32_t index = 0;
      switch (bits) {
        case 32:
          dst[0] = static_cast<std::uint8_t>(row[x * 4 + 2]),
          dst[1] = static_cast<std::uint8_t>(row[x * 4 + 1]);
          dst[2] = static_cast<std::uint8_t>(row[x * 4]), dst[3] = static_cast<std::uint8_t>(row[x * 4 + 3]);
          any_alpha |= dst[3] != 0;
          continue;
        case 24:
          dst[0] = static_cast<std::uint8_t>(row[x * 3 + 2]),
          dst[1] = static_cast<std::uint8_t>(row[x * 3 + 1]);
          dst[2] = static_cast<std::uint8_t>(row[x * 3]), dst[3] = 255;
          continue;
        case 8:
          index = static_cast<std::uint8_t>(row[x]);
          break;
        case 4:
          index = (static_cast<std::uint8_t>(row[x / 2]) >> (x % 2 ? 0 : 4)) & 0x0f;
          break;
        default:
          index = (static_cast<std::uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1;
          break;
      }
      if (index < colours) {
        const char* c = b.data() + palette + index * 4;
        dst[0] = static_cast<std::uint8_t>(c[2]), dst[1] = static_cast<std::uint8_t>(c[1]);
        dst[2] = static_cast<std::uint8_t>(c[0]);
      }
      dst[3] = 255;
    }
  }
  // A 32-bit icon whose alpha is all zero is an old one that relies on its mask.
  const bool use_mask = has_mask && (bits != 32 || !any_alpha);
  if (bits == 32 && !any_alpha && !has_mask)
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  if (use_mask)
    for (std::uint64_t y = 0; y < h; ++y) {
      const char* row = b.data() + mask + (bottom_up ? h - 1 - y : y) * mask_stride;
      for (std::uint64_t x = 0; x < w; ++x)
        out.pixels[(y * w + x) * 4 + 3] =
            (static_cast<std::uint8_t>(row[x / 8]) >> (7 - x % 8)) & 1 ? 0 : 255;
    }
  return out;
}

// The largest entry of the directory (then the deepest colour), a PNG or a
// bitmap; the directory's own 0 means 256.
base::Result<RgbaImage> decode_ico(std::string_view b, std::uint64_t max_pixels) {
  if (b.size() < 6) return base::fail("ico: directory cut short");
  const std::uint32_t count = ico_le16(b, 4);
  if (count == 0) return base::fail("ico: no image in the file");
  if (6 + 16ull * count > b.size()) return base::fail("ico: directory cut short");
  std::size_t best = 0;
  std::uint64_t best_rank = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16ull * i;
    const std::uint64_t w = static_cast<std::uint8_t>(b[e]) ? static_cast<std::uint8_t>(b[e]) : 256;
    const std::uint64_t h = static_cast<std::uint8_t>(b[e + 1]) ? static_cast<std::uint8_t>(b[e + 1]) : 256;
    const std::uint64_t rank = (w * h) << 8 | std::min<std::uint32_t>(ico_le16(b, e + 6), 255);
    if (i == 0 || rank > best_rank) best = e, best_rank = rank;
  }
  const std::uint64_t size = ico_le32(b, best + 8), offset = ico_le32(b, best + 12);
  if (offset > b.size() || size > b.size() - offset) return base::fail("ico: image data cut short");
  const std::string_view entry = b.substr(offset, size);
  using namespace std::literals;
  if (starts_with_bytes(entry, "\x89PNG\r\n\x1a\n"sv)) return decode_png(entry, max_pixels);
  return decode_ico_bitmap(entry, max_pixels);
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
      return decode_gif(bytes, max_pixels);
    case ImageFormat::bmp:
      return base::fail("bmp images are not supported");
    case ImageFormat::ico:
      return decode_ico(bytes, max_pixels);
    case ImageFormat::unknown:
      break;
  }
  return base::fail("not a recognised image format");
}

}  // namespace gustline
