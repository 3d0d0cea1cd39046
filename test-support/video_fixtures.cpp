#include "test-support/video_fixtures.hpp"

#include <mutex>

#include "test-support/data.hpp"
#include "test-support/grib_fixtures.hpp"
#include "test-support/run_program.hpp"

namespace test_support {

std::optional<std::filesystem::path> camera_fixture_dir() {
  static std::mutex mu;
  std::lock_guard lock(mu);
  const auto dir = generated_dir("camera");
  const FixtureLock file_lock(dir / "lock");
  const auto out = dir / "out";
  if (std::filesystem::exists(out / "complete")) return out;
  if (run_program({"bash", (source_dir() / "test-support" / "camera-fixtures.sh").string(), out.string()}) != 0)
    return std::nullopt;
  return out;
}

std::vector<std::string> camera_fixture_frames(const std::filesystem::path& dir) {
  std::vector<std::string> frames;
  for (const char* name : {"frame01.jpg", "frame02.jpg", "frame03.jpg", "frame04.jpg", "frame05.jpg",
                           "frame06.jpg", "frame07.jpg", "frame08.jpg"})
    frames.push_back(slurp(dir / name));
  return frames;
}

std::string mjpeg_multipart(const std::vector<std::string>& images, const std::string& boundary) {
  std::string body;
  for (const auto& image : images) {
    body += "--" + boundary + "\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(image.size()) +
            "\r\n\r\n";
    body += image;
    body += "\r\n";
  }
  return body;
}

}  // namespace test_support
