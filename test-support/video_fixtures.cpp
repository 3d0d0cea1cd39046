/*
 * Locates the generated camera frames, loads them, and wraps images into the multipart body a
 * camera stream sends.
 */
#include "test-support/video_fixtures.hpp"

#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"
#include "test-support/run_program.hpp"

namespace test_support {

std::optional<std::filesystem::path> camera_fixture_dir() {
  return script_fixture_dir("camera", "camera-fixtures.sh");
}

std::vector<std::string> camera_fixture_frames(const std::filesystem::path& dir) {
  std::vector<std::string> frames;
  // An unreadable frame becomes an empty string, so the list still has eight entries and positions
  // keep matching frame numbers.
  for (const char* name : {"frame01.jpg", "frame02.jpg", "frame03.jpg", "frame04.jpg", "frame05.jpg",
                           "frame06.jpg", "frame07.jpg", "frame08.jpg"})
    frames.push_back(slurp(dir / name));
  return frames;
}

std::string mjpeg_multipart(const std::vector<std::string>& images, const std::string& boundary) {
  std::string body;
  for (const auto& image : images) {
    body += "--" + boundary +
            "\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(image.size()) + "\r\n\r\n";
    body += image;
    body += "\r\n";
  }
  // No closing delimiter is written, so bodies with the same boundary can be joined into a longer
  // stream.
  return body;
}

}  // namespace test_support
