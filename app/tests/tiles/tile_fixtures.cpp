/*
 * Makes image bytes and captures log lines for the tile tests. The PNG encoder draws a fixed
 * pattern computed from pixel positions, so a test can work out the expected value of a decoded
 * pixel without a stored image; the JPEG encoder fills the picture with one colour instead. The
 * log capture redirects the logger into a locked list for as long as the object lives.
 */
#include "tile_fixtures.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include "base/log.hpp"

namespace tile_fixtures {

// The casts keep the low eight bits, so values wrap: x = 40, y = 0 gives 280 for channel 0, stored
// as 24. Alpha runs from 40 to 239 and is thus never fully clear or fully opaque, which exposes a
// decoder that drops or forces it.
std::uint8_t pattern_channel(std::uint32_t x, std::uint32_t y, int channel) {
  switch (channel) {
    case 0:
      return static_cast<std::uint8_t>(x * 7 + y);
    case 1:
      return static_cast<std::uint8_t>(y * 5 + 3);
    case 2:
      return static_cast<std::uint8_t>(x ^ y);
    default:
      return static_cast<std::uint8_t>(40 + (x + y) % 200);
  }
}

std::vector<std::uint8_t> pattern_rgba(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        px[(static_cast<std::size_t>(y) * w + x) * 4 + c] = pattern_channel(x, y, c);
  return px;
}

// Each colour type is derived from the same pattern: rgb drops the alpha, and grey keeps only the
// red channel. The palette form ignores the pattern and stores the index (x + y) % 4, so pixel (2,
// 1) has index 3, grey 180 at alpha 128. Throws when libpng reports an error.
std::string encode_png(std::uint32_t w, std::uint32_t h, PngColour colour) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  std::vector<std::uint8_t> rgba = pattern_rgba(w, h);
  std::vector<std::uint8_t> buffer;
  std::vector<std::uint8_t> colormap;
  switch (colour) {
    case PngColour::rgba:
      img.format = PNG_FORMAT_RGBA;
      buffer = rgba;
      break;
    case PngColour::rgb:
      img.format = PNG_FORMAT_RGB;
      for (std::size_t i = 0; i < rgba.size(); i += 4)
        buffer.insert(buffer.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
      break;
    case PngColour::grey:
      img.format = PNG_FORMAT_GRAY;
      for (std::size_t i = 0; i < rgba.size(); i += 4) buffer.push_back(rgba[i]);
      break;
    case PngColour::palette:
      // Four entries: index i is grey 60*i, the last one half transparent.
      img.format = PNG_FORMAT_RGBA_COLORMAP;
      img.colormap_entries = 4;
      colormap = {0, 0, 0, 255, 60, 60, 60, 255, 120, 120, 120, 255, 180, 180, 180, 128};
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) buffer.push_back(static_cast<std::uint8_t>((x + y) % 4));
      break;
  }
  png_alloc_size_t size = 0;
  const void* cmap = colormap.empty() ? nullptr : colormap.data();
  // With no output buffer, libpng only reports the size needed; the second call then writes into a
  // string of that size. A row stride of 0 means tightly packed rows, as the buffers above are
  // filled.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, buffer.data(), 0, cmap))
    throw std::runtime_error(img.message);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&img, out.data(), &size, 0, buffer.data(), 0, cmap))
    throw std::runtime_error(img.message);
  out.resize(size);
  return out;
}

std::string encode_jpeg(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        bool progressive) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The standard libjpeg error handler exits the process on a fatal error, so there is no failure
  // result to handle here.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long mem_size = 0;
  jpeg_mem_dest(&c, &mem, &mem_size);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first. Quality and progressive
  // mode come afterwards, because setting the defaults would overwrite them.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
  for (std::uint32_t x = 0; x < w; ++x) {
    row[x * 3] = r;
    row[x * 3 + 1] = g;
    row[x * 3 + 2] = b;
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  // The size and pointer are final only after compression has finished. libjpeg allocated this
  // buffer and leaves it to the caller, so it is copied and then freed separately from the
  // compressor.
  std::string out(reinterpret_cast<const char*>(mem), mem_size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

LogCapture::LogCapture(std::string_view filter) {
  base::set_log_filter(base::parse_log_filter(filter, [](std::string_view) {}));
  // The callback keeps a pointer to this object, so the object must stay at its address until the
  // destructor replaces the output. The lock lets threads log while a test reads the lines.
  base::set_log_output([this](std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  });
}

LogCapture::~LogCapture() {
  base::set_log_output({});
  // Sets the level to info whatever it was before the capture; an earlier filter is not
  // remembered.
  base::set_log_filter(base::parse_log_filter("info", [](std::string_view) {}));
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Returns the text after the first "] " of each line whose head holds the level between two
// spaces. With level INFO, a line "[12:00 INFO tiles] ready" gives "ready". Later brackets stay
// part of the message, and lines without that separator are skipped.
std::vector<std::string> LogCapture::messages(std::string_view level) const {
  std::vector<std::string> out;
  for (const std::string& line : lines()) {
    const auto close = line.find("] ");
    if (close == std::string::npos) continue;
    const std::string head = line.substr(0, close);
    if (head.find(std::string(" ") + std::string(level) + " ") == std::string::npos) continue;
    std::string msg = line.substr(close + 2);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
    out.push_back(std::move(msg));
  }
  return out;
}

}  // namespace tile_fixtures
