// --headless-cappi and --headless-3d through the executable: the real KLOT
// and KLBB volumes, and a written volume whose reflectivity holds nothing.

#include <cmath>

#include "app/headless/radar_volume.hpp"
#include "app/render/volume3d.hpp"
#include "app/tests/headless/radar_job_fixture.hpp"
#include "base/number_text.hpp"
#include "dezova/analysis/volume_products.hpp"
#include "radar-archive/tests/level2_writer.hpp"

namespace radar_jobs {
namespace {

// Adds nothing to RadarJob; it gives these tests a suite name of their own.
class VolumeJobs : public RadarJob {};

// Opaque colour of a CAPPI pixel whose cell has no value or no colour in the table.
constexpr std::array<std::uint8_t, 4> kEmptyCell{18, 18, 18, 255};
// Background of the 3D picture as read back from the PNG. The echo count below measures each
// pixel's distance from these three channels.
constexpr std::array<std::uint8_t, 4> kClearStored{48, 48, 63, 255};

// One 0.5-degree sweep of 360 radials whose 100 reflectivity gates are all
// below threshold (code 0): a volume with nothing to show.
std::string empty_volume() {
  namespace w = level2_writer;
  std::vector<w::Bytes> messages;
  for (int i = 0; i < 360; ++i) {
    w::Radial31 r;
    // Each radial is placed at the middle of its degree, 0.5 to 359.5, while its number counts
    // from 1 to 360.
    r.azimuth_deg = static_cast<float>(i) + 0.5f;
    r.azimuth_number = static_cast<std::uint16_t>(i + 1);
    // The first radial is marked as the start of the volume (3), the last as its end (4), and
    // those between as intermediate (1).
    r.status = i == 0 ? 3 : (i == 359 ? 4 : 1);
    // The data holds one zero byte per gate, so its length has to stay equal to the gate count of
    // 100.
    r.moments = {w::Moment{"REF", 100, 2125, 250, 8, 2.0f, 66.0f, w::Bytes(100, 0)}};
    messages.push_back(w::message31(r));
  }
  // The first record is the metadata record: padding and the coverage pattern.
  const auto metadata = w::concat({w::padding_slot(), w::message5(35, {w::Cut{}})});
  const auto bytes = w::volume({w::record(metadata), w::record(w::concat(messages))});
  return std::string(bytes.begin(), bytes.end());
}

// Builds the same grid in the process from the same volume, then holds the executable's printed
// count and every pixel of its picture against it.
TEST_F(VolumeJobs, CappiOfTheRealVolume) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  const auto scan = decode_real(kKlot);
  ASSERT_TRUE(scan);
  const auto images = gustline::tilt_images(*scan, dezova::Moment::Reflectivity);
  const auto& stops = gustline::builtin_reflectivity_table().stops;
  struct Case {
    std::vector<std::string> args;
    float height;
    std::string shown, file;
  };
  // The second case leaves out height and file, which pins the defaults: 3.0 km and cappi.png.
  const Case cases[] = {
      {{"--headless-cappi", "KLOT", "1.5", "low.png"}, 1.5f, "1.5", "low.png"},
      {{"--headless-cappi", "KLOT"}, 3.0f, "3.0", "cappi.png"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.args, "2022-03-18T06:00:00Z");  // yesterday's newest volume
    ASSERT_EQ(r.status, 0) << r.err;
    const auto grid = dezova::build_cappi_grid(images, c.height);
    ASSERT_TRUE(grid);
    std::size_t filled = 0;
    for (const auto& cell : grid->cells) filled += cell.has_value();
    // Without this, a grid with no values would agree with an empty picture and the comparison
    // would prove nothing.
    EXPECT_GT(filled, 0u);
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{
                  fmt::format("CAPPI KLOT @ {} km  256x256  filled {}/65536", c.shown, filled),
                  "wrote " + c.file}));
    const auto png = read_png(at(c.file));
    ASSERT_TRUE(png_sized(png, 256, 256));
    // Every pixel is the table's colour of its cell as the table gives it
    // (straight alpha), or the opaque empty colour; row 0 is the north.
    std::size_t coloured = 0, mismatched = 0;
    for (std::uint32_t y = 0; y < 256; ++y)
      for (std::uint32_t x = 0; x < 256; ++x) {
        // Grid and picture are both read row by row from the same corner, so cell y * 256 + x
        // belongs to pixel (x, y) with no flip.
        const auto& cell = grid->cells[y * 256 + x];
        std::array<std::uint8_t, 4> want = kEmptyCell;
        // A pixel stays empty in two ways: the cell has no value, or the table gives no colour for
        // the value. The coloured count can therefore be lower than the filled one.
        if (cell)
          if (auto colour = gustline::color_table_lookup(stops, *cell)) want = *colour;
        coloured += want != kEmptyCell;
        mismatched += png->at(x, y) != want;
      }
    EXPECT_EQ(mismatched, 0u) << c.file;
    EXPECT_GT(coloured, 0u) << c.file;
  }
}

TEST_F(VolumeJobs, CappiFailures) {
  // The volume is in the store for both cases, so the first failure comes from the spelling of the
  // site and not from an empty listing.
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(put_real(kKlot));
  {
    // The listing is case-sensitive and the site goes there as typed.
    const auto r = run({"--headless-cappi", "klot"}, "2022-03-17T00:30:00Z");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(last_line(r.err), "headless cappi failed: no volume for klot");
  }
  {
    // A picture that could not be written as asked is refused before the volume is fetched.
    const auto r = run({"--headless-cappi", "KLOT", "2", "slice.jpg"}, "2022-03-17T00:30:00Z");
    // Status 2 is a command line that was refused; status 1, as above, is a job that started and
    // failed.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(last_line(r.err), "--headless-cappi OUT: 'slice.jpg' is not the image file to write (.png)");
    EXPECT_FALSE(std::filesystem::exists(at("slice.jpg")));
  }
}

TEST_F(VolumeJobs, ThreeDimensionalPictureOfTheRealVolume) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLBB20160601_150025_V06");
  ASSERT_TRUE(put_real(kKlbb));
  const auto scan = decode_real(kKlbb);
  ASSERT_TRUE(scan);
  const auto images = gustline::tilt_images(*scan, dezova::Moment::Reflectivity);
  const auto texture = dezova::build_volume_texture(images);
  ASSERT_TRUE(texture);
  std::size_t filled = 0;
  // Codes 0 and 1 are reserved and carry no value; measured reflectivity starts at code 2.
  for (auto c : texture->codes) filled += c >= 2;

  const auto r = run({"--headless-3d", "KLBB", "v.png"}, "2016-06-01T15:20:00Z");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  // The total is 192 * 192 * 48 = 1769472 voxels.
  EXPECT_EQ(lines[0],
            fmt::format("3D volume {} tilts, 192x192x48, filled voxels {}/1769472", images.size(), filled));
  // The rest of this line depends on the machine that draws, so only its beginning is checked.
  EXPECT_TRUE(lines[1].starts_with("adapter: ")) << lines[1];
  const auto png = read_png(at("v.png"));
  ASSERT_TRUE(png_sized(png, 1000, 1000));
  std::size_t echoes = 0;
  for (std::uint32_t y = 0; y < 1000; ++y)
    for (std::uint32_t x = 0; x < 1000; ++x) {
      const auto p = png->at(x, y);
      // A pixel counts as echo when its channel differences from the background add up to 31 or
      // more: (58, 58, 74) gives 10 + 10 + 11 = 31 and counts, (58, 58, 73) gives 30 and does not.
      // The rule has to match the program's own, because the printed count is compared exactly.
      echoes += std::abs(p[0] - 48) + std::abs(p[1] - 48) + std::abs(p[2] - 63) >= 31;
    }
  EXPECT_GT(echoes, 1000u);
  EXPECT_EQ(lines[2], fmt::format("wrote v.png  ({} echo pixels over background)", echoes));
  // The box does not reach the corners of the picture.
  EXPECT_EQ(png->at(0, 0), kClearStored);
  EXPECT_EQ(png->at(999, 999), kClearStored);

  // A threshold above every echo draws nothing, and that is no failure.
  const auto high = run({"--headless-3d", "KLBB", "h.png", "--threshold", "94.9"}, "2016-06-01T15:20:00Z");
  ASSERT_EQ(high.status, 0) << high.err;
  EXPECT_EQ(last_line(high.out), "wrote h.png  (0 echo pixels over background)");
}

TEST_F(VolumeJobs, ThreeDimensionalFailures) {
  // The written volume is stored under the name of a real one, so the job finds it through the
  // usual listing.
  put_object("2022/03/17", "KLOT", "KLOT20220317_000842_V06", empty_volume());
  {
    // Nothing above threshold anywhere: the picture is written, then the job fails.
    const auto r = run({"--headless-3d", "KLOT", "e.png"}, "2022-03-17T00:30:00Z");
    EXPECT_EQ(r.status, 1) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out << r.err;
    // The sweep still counts as a tilt although none of its gates holds a value.
    EXPECT_EQ(lines[0], "3D volume 1 tilts, 192x192x48, filled voxels 0/1769472");
    EXPECT_EQ(lines[2], "wrote e.png  (0 echo pixels over background)");
    EXPECT_EQ(last_line(r.err), "headless 3d render failed: raymarch produced no echo pixels");
    const auto png = read_png(at("e.png"));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->count_not(kClearStored), 0u);
  }
  {
    // With no site given the job takes KTLX, and the store holds only KLOT.
    const auto r = run({"--headless-3d"}, "2022-03-17T00:30:00Z");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(last_line(r.err), "headless 3d render failed: no volume for KTLX");
  }
}

TEST(Volume3dInputs, CameraTableAndFloor) {
  const auto u = gustline::volume3d_uniforms(2.0f);
  const float cam[4] = {1.3594617f, 2.3546567f, 1.5178548f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(u.cam_pos[i], cam[i], 1e-5f) << i;
  // The centre of the far plane lies straight ahead, through (0, 0, 0.25).
  const float* m = u.inv_view_proj;
  float h[4];
  // Multiplies the column-major matrix by (0, 0, 1, 1), the centre of the far plane in clip space.
  // With x and y zero, only the third column (from 8) and the fourth (from 12) remain; the
  // division by h[3] below turns the sum into a point.
  for (int r = 0; r < 4; ++r) h[r] = m[8 + r] + m[12 + r];
  const float far[3] = {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
  const float dir[3] = {far[0] - cam[0], far[1] - cam[1], far[2] - cam[2]};
  const float to_target[3] = {-cam[0], -cam[1], 0.25f - cam[2]};
  // Two vectors are parallel when one factor fits all components: t is taken from x, and y and z
  // must then agree with it.
  const float t = dir[0] / to_target[0];
  EXPECT_NEAR(dir[1], t * to_target[1], 1e-2f);
  EXPECT_NEAR(dir[2], t * to_target[2], 1e-2f);
  // The far plane lies 100 units from the camera along the line of sight.
  EXPECT_NEAR(std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]), 100.0f, 0.5f);

  const auto& table = gustline::builtin_reflectivity_table();
  const auto lut = gustline::volume3d_lut(table, -32.0f, 95.0f);
  // The table has four bytes per code, so bytes 4 to 7 are code 1, the range-folded colour, with
  // alpha 179.
  EXPECT_EQ(lut[7], 179);
  EXPECT_EQ(lut[4], table.range_fold_color[0]);
  for (int c = 2; c < 256; ++c) {
    // Codes 2 to 255 spread evenly over -32 to 95: code 2 is -32, code 255 is 95, and code 128 is
    // 126 / 253 * 127 - 32, about 31.25.
    const float v = static_cast<float>(c - 2) / 253.0f * 127.0f - 32.0f;
    const auto colour = gustline::color_table_lookup(table.stops, v);
    // Alpha is scaled by 217 / 255 in whole numbers, so an opaque 255 becomes 217. A value without
    // a colour gives four zeros, fully transparent.
    const std::array<std::uint8_t, 4> want =
        colour ? std::array<std::uint8_t, 4>{(*colour)[0], (*colour)[1], (*colour)[2],
                                             static_cast<std::uint8_t>((*colour)[3] * 217 / 255)}
               : std::array<std::uint8_t, 4>{0, 0, 0, 0};
    EXPECT_EQ((std::array<std::uint8_t, 4>{lut[4 * c], lut[4 * c + 1], lut[4 * c + 2], lut[4 * c + 3]}), want)
        << c;
  }
  EXPECT_EQ(gustline::volume3d_lowest_code(std::nullopt, -32, 95), 2.0f);
  // The inverse of the mapping above, left unrounded: (31.5 + 32) / 127 * 253 + 2 = 128.5. No
  // threshold gives 2, and thresholds outside the range are held at 2 and 255.
  EXPECT_FLOAT_EQ(gustline::volume3d_lowest_code(31.5f, -32, 95), 128.5f);
  EXPECT_EQ(gustline::volume3d_lowest_code(-100.0f, -32, 95), 2.0f);
  EXPECT_EQ(gustline::volume3d_lowest_code(200.0f, -32, 95), 255.0f);
}

}  // namespace
}  // namespace radar_jobs
