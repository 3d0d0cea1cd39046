/*
 * Draws one prepared map frame into an sRGB texture, reads it back through a pixel pack buffer and
 * encodes it as a PNG in memory before writing the file. render_pixels sets up the device and the
 * renderer, uploads the frame and hands over to render_pane_image, which binds the target, paints
 * and reads back. The GL helpers act on the current context and on whichever framebuffer is bound,
 * so that order must hold. The default image edge is the one piece of state shared between calls;
 * failures travel up as results.
 */
#include "app/headless/offscreen.hpp"

#include <epoxy/gl.h>
#include <fmt/core.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/headless/corner_note.hpp"
#include "app/headless/gpu_device.hpp"
#include "app/icon/codec.hpp"
#include "app/render/gl.hpp"
#include "base/fs.hpp"

namespace gustline {

// Needs a current context and a renderer that already holds the pane's prepared data. Both exits
// after the bind leave framebuffer 0 bound.
base::Result<std::vector<std::uint8_t>> render_pane_image(const MapRenderer& renderer, std::int32_t pane,
                                                          std::uint32_t edge) {
  // The format has to be an sRGB one: on a plain RGBA8 target GL_FRAMEBUFFER_SRGB has no effect
  // and linear colours would be stored unencoded, too dark.
  const gl::Handle target =
      gl::make_texture_2d(GL_SRGB8_ALPHA8, edge, edge, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  const gl::Handle fb = gl::make_framebuffer(target);
  glBindFramebuffer(GL_FRAMEBUFFER, fb.id());
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return base::fail("the off-screen target cannot be rendered to");
  }
  encode_headless_pass(renderer, edge, pane, kHeadlessClear);
  // The result is kept rather than returned at once, so the target is unbound even when the
  // read-back fails.
  auto pixels = read_back_frame(edge);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return pixels;
}

namespace {

std::atomic<std::uint32_t> g_image_size{1000};

// Serves as both libpng's I/O pointer and its error pointer. It lives in encode_png's frame, so
// the message is still there after the long jump.
struct PngSink {
  std::string bytes;
  std::string error;
};

void png_write_bytes(png_structp png, png_bytep data, png_size_t len) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->bytes.append(reinterpret_cast<const char*>(data), len);
}

// Given a null here, libpng would install its own stdio flush, which takes the I/O pointer for a
// FILE.
void png_flush_nothing(png_structp) {}

// libpng requires that an error handler does not return. The jump lands at the setjmp in
// write_png_rows, which then returns false.
void png_error_to_sink(png_structp png, png_const_charp msg) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  sink->error = msg ? msg : "png encoding failed";
  png_longjmp(png, 1);
}

void png_warning_ignored(png_structp, png_const_charp) {}

// Keeps setjmp's frame free of objects with destructors.
bool write_png_rows(PngSink& sink, png_structp png, png_infop info, std::span<const std::uint8_t> pixels,
                    std::uint32_t width, std::uint32_t height, std::vector<png_bytep>& rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &sink, png_write_bytes, png_flush_nothing);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Speed before size, and libpng's adaptive choice among all filters per row.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  // The offset is widened before the multiplication, so it can't wrap in 32 bits. In an image 1000
  // wide, row 2 starts at byte 8000.
  for (std::uint32_t y = 0; y < height; ++y)
    rows[y] = const_cast<png_bytep>(pixels.data() + std::size_t{y} * width * 4);
  png_write_image(png, rows.data());
  png_write_end(png, info);
  return true;
}

base::Result<std::vector<std::uint8_t>> render_pixels(HeadlessFrame frame, std::uint32_t edge,
                                                      bool print_adapter) {
  // The device comes first because the renderer needs its context, and being declared first it is
  // also destroyed last.
  auto device = create_headless_gpu_device();
  if (!device) return base::fail(device.error());
  if (print_adapter) {
    fmt::print("adapter: {}\n", device->adapter_name());
    std::fflush(stdout);
  }
  auto renderer = build_map_renderer(TargetFormat::rgba8_srgb);
  if (!renderer) return base::fail(renderer.error());

  // The frame names the pane it updates; that pane is the one painted.
  const std::int32_t pane_id = frame.view_id;
  // Upload must precede painting. The pane id was copied out beforehand because the frame is
  // emptied next.
  prepare_map_frame(*renderer, frame);
  frame = {};  // the uploads are on the GPU now
  return render_pane_image(*renderer, pane_id, edge);
}

}  // namespace

std::uint32_t headless_image_size() {
  return g_image_size.load();
}

// 100 becomes 256 and 5000 becomes 2048. An edge passed directly to render_offscreen_frame does
// not go through this clamp.
void set_headless_image_size(std::uint32_t edge) {
  g_image_size.store(std::clamp<std::uint32_t>(edge, 256, 2048));
}

// An edge of 1000 has 4000 bytes a row and gets a pitch of 4096; 1024 needs exactly 4096 and gets
// no padding.
std::uint32_t readback_row_pitch(std::uint32_t edge) {
  const std::uint64_t bytes = std::uint64_t{edge} * 4;
  return static_cast<std::uint32_t>((bytes + 255) / 256 * 256);
}

base::Result<std::vector<std::uint8_t>> strip_row_padding_flipped(std::span<const std::uint8_t> rows,
                                                                  std::uint32_t width, std::uint32_t height,
                                                                  std::uint32_t pitch) {
  const std::uint64_t row_bytes = std::uint64_t{width} * 4;
  // Both tests run in 64 bits and before any copy, so memcpy stays inside `rows`. The last row
  // must have its full pitch too.
  if (row_bytes > pitch || std::uint64_t{pitch} * height > rows.size())
    return base::fail(
        fmt::format("read-back of {} bytes is short of {} rows of {} bytes", rows.size(), height, pitch));
  std::vector<std::uint8_t> out(row_bytes * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    // With 1000 rows at a pitch of 4096, output row 0 comes from byte 999 x 4096 = 4,091,904; 4000
    // bytes are copied and 96 of padding dropped.
    const std::uint8_t* src = rows.data() + std::uint64_t{height - 1 - y} * pitch;
    std::memcpy(out.data() + y * row_bytes, src, row_bytes);
  }
  return out;
}

void encode_headless_pass(const MapRenderer& renderer, std::uint32_t edge, std::int32_t pane_id,
                          const float (&clear)[4]) {
  const auto e = static_cast<GLsizei>(edge);
  glViewport(0, 0, e, e);
  // glClear obeys the scissor box and the colour mask, so either one left over from earlier
  // drawing would leave old pixels or channels behind.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The clear colour is linear; the sRGB target stores it encoded.
  glEnable(GL_FRAMEBUFFER_SRGB);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  paint_map_view(renderer, pane_id);
}

base::Result<std::vector<std::uint8_t>> read_back_frame(std::uint32_t edge) {
  const std::uint32_t pitch = readback_row_pitch(edge);
  const std::size_t size = std::size_t{pitch} * edge;
  const gl::Handle readback = gl::make_buffer(GL_PIXEL_PACK_BUFFER, size, nullptr, GL_STREAM_READ);
  // Stored bytes as they are: no conversion out of sRGB on the way back.
  glDisable(GL_FRAMEBUFFER_SRGB);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, readback.id());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // GL counts this length in pixels, not bytes: 4096 / 4 = 1024. The pitch is a multiple of 256,
  // so the division is exact.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(pitch / 4));
  // While a pack buffer is bound, the last argument is an offset into it, so null means its start.
  glReadPixels(0, 0, static_cast<GLsizei>(edge), static_cast<GLsizei>(edge), GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  // Row length is context state; left set, it would space out the rows of later reads.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // Mapping waits until the GPU has finished the read.
  const void* mapped =
      glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
  if (!mapped) {
    const GLenum err = glGetError();
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return base::fail(fmt::format("the read-back buffer could not be mapped (GL error 0x{:x})", err));
  }
  // The copy is made while the buffer is mapped, since the pointer is invalid after the unmap.
  auto pixels =
      strip_row_padding_flipped(std::span(static_cast<const std::uint8_t*>(mapped), size), edge, edge, pitch);
  glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return pixels;
}

base::Status encode_png(const std::filesystem::path& path, std::span<const std::uint8_t> pixels,
                        std::uint32_t width, std::uint32_t height) {
  auto format = image_format_for(path.string());
  if (!format) return base::fail(format.error());
  if (*format != ImageFormat::png)
    return base::fail(fmt::format("only PNG is written here, not {}", path.filename().string()));
  // The size must match exactly because the row pointers are computed from width and height alone:
  // 1000 x 1000 needs 4,000,000 bytes.
  if (width == 0 || height == 0 || pixels.size() != std::uint64_t{width} * height * 4)
    return base::fail(fmt::format("{} bytes are not a {} x {} RGBA image", pixels.size(), width, height));

  PngSink sink;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, png_error_to_sink, png_warning_ignored);
  if (!png) return base::fail("png encoding failed: out of memory");
  png_infop info = png_create_info_struct(png);
  // Allocated outside the function that calls setjmp, so the long jump skips no destructor.
  std::vector<png_bytep> rows(height);
  // If the info struct could not be made, the write is skipped and the cleanup below still frees
  // the write struct.
  const bool ok = info && write_png_rows(sink, png, info, pixels, width, height, rows);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) return base::fail(fmt::format("png encoding failed: {}", sink.error));
  // Reached only after a complete encode, so a failed one leaves an existing file untouched.
  return base::write_file_atomic(path, sink.bytes);
}

base::Result<std::vector<std::uint8_t>> render_offscreen_pixels(HeadlessFrame frame, std::uint32_t edge) {
  return render_pixels(std::move(frame), edge, false);
}

base::Status render_offscreen_frame(HeadlessFrame frame, const std::filesystem::path& path,
                                    std::string_view corner_note) {
  return render_offscreen_frame(std::move(frame), path, corner_note, headless_image_size());
}

base::Status render_offscreen_frame(HeadlessFrame frame, const std::filesystem::path& path,
                                    std::string_view corner_note, std::uint32_t edge, bool report_written) {
  auto pixels = render_pixels(std::move(frame), edge, true);
  if (!pixels) return base::fail(pixels.error());
  // The note is stamped into the read-back pixels, after the flip and before encoding, so the
  // renderer has no part in it.
  stamp_corner_note(*pixels, edge, corner_note);
  if (auto st = encode_png(path, *pixels, edge, edge); !st) return st;
  if (report_written) {
    fmt::print("wrote {}\n", path.string());
    std::fflush(stdout);
  }
  return {};
}

}  // namespace gustline
