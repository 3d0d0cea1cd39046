#pragma once
// Tile images made with the real encoders (libpng, libjpeg-turbo), and a
// capture of log records, for the tile tests.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tile_fixtures {

// Pixel (x, y) of the test pattern: distinct colours and alphas per pixel.
std::uint8_t pattern_channel(std::uint32_t x, std::uint32_t y, int channel);
std::vector<std::uint8_t> pattern_rgba(std::uint32_t w, std::uint32_t h);

enum class PngColour { rgba, rgb, grey, palette };
std::string encode_png(std::uint32_t w, std::uint32_t h, PngColour colour = PngColour::rgba);
// A solid colour picture, quality 95.
std::string encode_jpeg(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        bool progressive = false);

// Log records in "[stamp LEVEL target] message" form while alive.
class LogCapture {
 public:
  explicit LogCapture(std::string_view filter = "info");
  ~LogCapture();
  // The message parts of records at `level` ("WARN", "INFO").
  std::vector<std::string> messages(std::string_view level) const;
  std::vector<std::string> lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace tile_fixtures
