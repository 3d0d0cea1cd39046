// --headless-placefile through the executable: a local placefile reported,
// tessellated and drawn. The job needs no network; a loopback server stands
// behind the rewrite seam to show that it is never asked.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include <fmt/core.h>

#include "app/image/image.hpp"
#include "test-support/http_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using test_support::lines_of;

// A red square of two degrees around (35 N, 97.5 W) with a half-degree hole,
// a green triangle of 40 pixels in the hole (an object anchored at the
// centre) and a label at the centre: every position averages to the centre.
constexpr std::string_view kHoleTest = R"(; overlay check
Title: Hole test
RefreshSeconds: 60
Color: 255 0 0
Polygon:
34, -98.5
34, -96.5
36, -96.5
36, -98.5

34.75, -97.75
34.75, -97.25
35.25, -97.25
35.25, -97.75
End:
Object: 35, -97.5
  Triangles:
  -20, -20, 0, 255, 0
  20, -20, 0, 255, 0
  0, 20, 0, 255, 0
  End:
End:
Text: 35, -97.5, 1, "centre"
)";

class HeadlessPlacefile : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::FixtureServer server;

  void write(const std::string& name, std::string_view text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  }
  test_support::ProgramResult run(const std::vector<std::string>& args) {
    return test_support::run_gustline(
        args, dir.path(),
        {{"GUSTLINE_TEST_NOW", "2026-12-15T06:00:00Z"},
         {"GUSTLINE_TEST_REWRITE", fmt::format("https://placefiles.example.org={}", server.base_url())}});
  }
  std::array<std::uint8_t, 4> pixel(const gustline::RgbaImage& img, int x, int y) {
    const auto* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

TEST_F(HeadlessPlacefile, DrawsTheDefaultFileCentredOnItsPositions) {
  write("placefile.txt", kHoleTest);
  const auto r = run({"--headless-placefile"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], "placefile 'Hole test': 3 items, refresh 60s");
  // The annulus: 8 corners, 8 + 2 x 1 - 2 = 8 triangles; the triangle list as it stands.
  EXPECT_EQ(lines[1], "tessellated 11 verts / 27 indices");
  EXPECT_TRUE(lines[2].starts_with("adapter: ")) << lines[2];
  EXPECT_EQ(lines[3], "wrote placefile.png");

  const auto img = gustline::decode_image(test_support::slurp(dir.path() / "placefile.png"));
  ASSERT_TRUE(img) << img.error();
  ASSERT_EQ(img->width, 1000u);
  ASSERT_EQ(img->height, 1000u);
  // Zoom 8: 65536 world pixels, so a degree of longitude is 182 pixels and
  // the hole's half width 45. North is up; the triangle's tip is 20 up.
  const std::array<std::uint8_t, 4> clear{63, 63, 80, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};
  EXPECT_EQ(pixel(*img, 500, 500), green);
  EXPECT_EQ(pixel(*img, 500, 485), green);
  EXPECT_EQ(pixel(*img, 500, 525), clear);  // below the triangle's base, in the hole
  EXPECT_EQ(pixel(*img, 465, 500), clear);  // in the hole, west of the triangle
  EXPECT_EQ(pixel(*img, 600, 500), red);    // between the hole and the outer edge
  EXPECT_EQ(pixel(*img, 500, 380), red);
  EXPECT_EQ(pixel(*img, 800, 500), clear);  // beyond the square
  EXPECT_EQ(server.request_count(), 0u);
}

// Positions that are no place on the earth (NaN, infinite, 1e308, past a
// pole) are left out as the file is read, and they must not carry the centre
// with them: the picture is still the one around the real positions, and a
// file with no other position fails.
TEST_F(HeadlessPlacefile, PositionsOffTheEarthDoNotMoveTheCentre) {
  write("odd.txt", std::string(kHoleTest) +
                       "Line: 2, 0\nnan, nan\n1e308, -1e308\nEnd:\n"
                       "Place: inf, -inf, \"nowhere\"\nPlace: 95, 200, \"past the pole\"\n");
  auto r = run({"--headless-placefile", "odd.txt", "odd.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).front(), "placefile 'Hole test': 3 items, refresh 60s");
  const auto img = gustline::decode_image(test_support::slurp(dir.path() / "odd.png"));
  ASSERT_TRUE(img) << img.error();
  const std::array<std::uint8_t, 4> clear{63, 63, 80, 255}, red{255, 0, 0, 255}, green{0, 255, 0, 255};
  EXPECT_EQ(pixel(*img, 500, 500), green);
  EXPECT_EQ(pixel(*img, 600, 500), red);
  EXPECT_EQ(pixel(*img, 800, 500), clear);

  write("nowhere.txt",
        "Title: nowhere\nRefreshSeconds: 30\n"
        "Place: inf, -inf, \"x\"\nPlace: nan, 10, \"y\"\nPlace: 1e308, 0, \"z\"\n");
  r = run({"--headless-placefile", "nowhere.txt", "nowhere.png"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).back(),
            "headless placefile failed: nowhere.txt holds no placefile item with a place on the map");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "nowhere.png"));
}

TEST_F(HeadlessPlacefile, ArgumentsAndFailures) {
  // A file whose name begins with "--" is given as a path; alone such a
  // name is an option, and one the job does not take.
  write("--odd.txt", kHoleTest);
  auto r = run({"--headless-placefile", "./--odd.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).back(), "wrote placefile.png");
  std::filesystem::remove(dir.path() / "placefile.png");
  r = run({"--headless-placefile", "--odd.txt", "--x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).back(),
            "--headless-placefile: unknown option --odd.txt (--headless-placefile takes no options)");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "placefile.png"));

  // Headers alone, and junk of another kind (a picture, text that is no
  // placefile): only the failure, naming the file, and no picture.
  write("empty.txt", "Title: nothing here\nRefresh: 1\nColour: 1 2 3\n");
  write("junk.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18) + "\nhello, world\n");
  write("prose.txt", "Dear reader,\n34, -98.5 is where we met.\nEnd:\n");
  for (const std::string name : {"empty.txt", "junk.txt", "prose.txt"}) {
    r = run({"--headless-placefile", name, "never.png"});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, "") << name;
    // The test seam's own notices aside, the failure is all it says.
    std::vector<std::string> said;
    for (const auto& line : lines_of(r.err))
      if (line.find("WARN  gustline::test]") == std::string::npos) said.push_back(line);
    EXPECT_EQ(said, std::vector<std::string>{"headless placefile failed: " + name +
                                             " holds no placefile item with a place on the map"});
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.png")) << name;
  }

  // A byte of another encoding costs its character, not the file: the lines
  // after it still read.
  write("latin.txt", "Title: Caf\xE9\n; Stra\xDF" "e\nRefreshSeconds: 30\nPlace: 35, -97.5, \"x\"\n");
  r = run({"--headless-placefile", "latin.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(r.out).front(), "placefile 'Caf\xEF\xBF\xBD': 1 items, refresh 30s");
  EXPECT_NE(r.err.find("latin.txt is not valid UTF-8"), std::string::npos) << r.err;
  std::filesystem::remove(dir.path() / "placefile.png");

  // A file that is not there, a device that never ends and a pipe without a
  // writer that never begins: none is read, and the line names the path given.
  std::filesystem::create_symlink("/dev/zero", dir.path() / "zero.txt");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.txt").c_str(), 0600), 0);
  const std::pair<std::string, std::string> unreadable[] = {{"missing.txt", "no such file"},
                                                            {"/dev/zero", "it is not a regular file"},
                                                            {"zero.txt", "it is not a regular file"},
                                                            {"pipe.txt", "it is not a regular file"}};
  for (const auto& [name, why] : unreadable) {
    r = run({"--headless-placefile", name});
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(lines_of(r.err).back(), "--headless-placefile FILE: cannot read '" + name + "': " + why);
  }
  // Larger than a placefile may be.
  std::ofstream(dir.path() / "huge.txt") << kHoleTest;
  std::filesystem::resize_file(dir.path() / "huge.txt", (10u << 20) + 1);
  r = run({"--headless-placefile", "huge.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(lines_of(r.err).back(), "headless placefile failed: huge.txt is larger than 10485760 bytes");

  // The picture is a PNG: another name is refused before the placefile is read.
  r = run({"--headless-placefile", "./--odd.txt", "picture.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).back(), "--headless-placefile OUT: 'picture.txt' is not the image file to write (.png)");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "picture.txt"));
  EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
