/*
 * Sets up a run of the program in a temporary working directory with its own home, and reads back
 * the pictures it leaves there. A test first fills the object store through put_real or
 * put_object. It then calls run, which builds the environment in job_env so that requests for the
 * public bucket reach the store. Output files are found with at, decoded by read_png, checked for
 * size by png_sized and then examined pixel by pixel through Png.
 */
#pragma once
// The radar command-line jobs run through the executable against a loopback
// Level II bucket holding the real volumes, with a fixed clock.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/image/image.hpp"
#include "dezova/radar/decode_tasks.hpp"
#include "radar-archive/aws/object_store.hpp"
#include "test-support/data.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace radar_jobs {

using test_support::slurp;

using test_support::lines_of;

// Text without lines gives an empty string, so a comparison fails in the ordinary way instead of
// calling back() on an empty vector.
inline std::string last_line(const std::string& text) {
  auto lines = lines_of(text);
  return lines.empty() ? std::string() : lines.back();
}

// Pixels are four bytes each, stored row by row from the top left. No coordinate is checked, so
// callers establish the size first, usually with png_sized.
struct Png {
  gustline::RgbaImage image;
  std::array<std::uint8_t, 4> at(std::uint32_t x, std::uint32_t y) const {
    // Widened before the multiplication so that the index is not computed in 32 bits. In a picture
    // 1000 wide, (2, 1) starts at byte (1000 + 2) * 4 = 4008.
    const std::size_t i = (std::size_t{y} * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
  }
  std::size_t count_not(std::array<std::uint8_t, 4> c) const {
    std::size_t n = 0;
    for (std::uint32_t y = 0; y < image.height; ++y)
      for (std::uint32_t x = 0; x < image.width; ++x) n += at(x, y) != c;
    return n;
  }
  // Pixels within `radius` of the centre that are neither of the given colours.
  std::size_t coloured_near_centre(std::uint32_t radius, std::array<std::uint8_t, 4> a,
                                   std::array<std::uint8_t, 4> b) const {
    std::size_t n = 0;
    // The window is a half-open square: radius 10 in a 1000 pixel picture covers 490 to 509 on
    // both axes. The radius must not exceed half of either side, because the unsigned subtraction
    // would wrap and the loop would count nothing.
    const auto cx = image.width / 2, cy = image.height / 2;
    for (std::uint32_t y = cy - radius; y < cy + radius; ++y)
      for (std::uint32_t x = cx - radius; x < cx + radius; ++x) {
        const auto p = at(x, y);
        n += p != a && p != b;
      }
    return n;
  }
  bool corners_are(std::array<std::uint8_t, 4> c) const {
    const auto w = image.width - 1, h = image.height - 1;
    return at(0, 0) == c && at(w, 0) == c && at(0, h) == c && at(w, h) == c;
  }
};

inline std::optional<Png> read_png(const std::filesystem::path& p) {
  auto image = gustline::decode_image(slurp(p));
  if (!image) return std::nullopt;
  return Png{std::move(*image)};
}

// A picture a job wrote, `width` x `height` as asked for.
inline ::testing::AssertionResult png_sized(const std::optional<Png>& png, std::uint32_t width,
                                            std::uint32_t height) {
  // Tested before the size is read, since an empty optional must not be dereferenced.
  if (!png) return ::testing::AssertionFailure() << "no PNG could be read";
  if (png->image.width != width || png->image.height != height)
    return ::testing::AssertionFailure()
           << png->image.width << " x " << png->image.height << ", not " << width << " x " << height;
  return ::testing::AssertionSuccess();
}

// Real volumes by name, with the day folder the bucket keeps them in.
struct RealVolume {
  std::string name;
  std::string site;
  std::string day_path;
};
inline const RealVolume kKlot{"KLOT20220317_000842_V06", "KLOT", "2022/03/17"};
inline const RealVolume kKlbb{"KLBB20160601_150025_V06", "KLBB", "2016/06/01"};

// A missing data file and a failed decode both give nullopt, so the caller cannot tell which it
// was.
inline std::optional<radar_archive::RadarScan> decode_real(const RealVolume& v) {
  const auto path = test_support::shared_data("level2/" + v.name);
  if (!path) return std::nullopt;
  const std::string bytes = slurp(*path);
  auto scan = dezova::archive_decode_job(radar_archive::Bytes(bytes.begin(), bytes.end()));
  if (!scan) return std::nullopt;
  return std::move(*scan);
}

// The bucket name is declared before the store because members are initialised in declaration
// order and the store is built from it.
class RadarJob : public ::testing::Test {
 protected:
  const std::string bucket{radar_archive::kArchiveBucket};
  test_support::TempDir dir;
  test_support::TempDir home;
  test_support::ObjectStoreServer store{{bucket}};

  void put_object(const std::string& day_path, const std::string& site, const std::string& name,
                  std::string body) {
    store.put(bucket, day_path + "/" + site + "/" + name, std::move(body), base::SysTime{});
  }
  // Returns false, with nothing stored, when the shared data lacks the volume. KLOT's key becomes
  // 2022/03/17/KLOT/KLOT20220317_000842_V06.
  bool put_real(const RealVolume& v) {
    const auto path = test_support::shared_data("level2/" + v.name);
    if (!path) return false;
    put_object(v.day_path, v.site, v.name, slurp(*path));
    return true;
  }

  // The home, the clock and the bucket (before the rewrites `env` adds).
  std::map<std::string, std::string> job_env(const std::string& now, std::map<std::string, std::string> env) {
    // try_emplace leaves a value the test passed itself in place, here and for the next two.
    env.try_emplace("XDG_CONFIG_HOME", (home.path() / "config").string());
    env.try_emplace("XDG_CACHE_HOME", (home.path() / "cache").string());
    env.try_emplace("GUSTLINE_TEST_NOW", now);
    std::string rewrite = fmt::format("{}={}/{}", test_support::ObjectStoreServer::public_url(bucket),
                                      store.server().base_url(), bucket);
    if (auto extra = env.find("GUSTLINE_TEST_REWRITE"); extra != env.end()) rewrite += "," + extra->second;
    // Assigned rather than emplaced: the key may already hold the test's own rewrites, which were
    // appended to the bucket's after a comma.
    env["GUSTLINE_TEST_REWRITE"] = rewrite;
    return env;
  }
  test_support::ProgramResult run(const std::vector<std::string>& args, const std::string& now,
                                  std::map<std::string, std::string> env = {}) {
    return test_support::run_gustline(args, dir.path(), job_env(now, std::move(env)));
  }
  std::filesystem::path at(const std::string& name) const { return dir.path() / name; }
};

}  // namespace radar_jobs
