// The storm environment job end to end through the executable, on the real
// Lambert conformal records of the model fixtures in a loopback copy of the
// model bucket, with a fixed clock.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "app/headless/corner_note.hpp"
#include "app/image/image.hpp"
#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "grib/sections/section.hpp"
#include "test-support/model_fixtures.hpp"
#include "test-support/object_store_server.hpp"
#include "test-support/run_program.hpp"
#include "test-support/temp_home.hpp"

namespace {

using dezova::RegionalModel;
using test_support::lines_of;

constexpr const char* kEnvJobNow = "2024-05-20T14:35:00Z";
constexpr const char* kEnvJobBucket = "noaa-hrrr-bdp-pds";
constexpr std::array<std::uint8_t, 4> kEnvJobBackground{63, 63, 80, 255};

base::SysTime env_job_at(const char* t) {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(base::parse_rfc3339_strict(t).value());
}

class EnvJob : public ::testing::Test {
 protected:
  test_support::TempDir dir;
  test_support::TempDir home;
  test_support::ObjectStoreServer store{{kEnvJobBucket}};
  std::filesystem::path fixtures;

  void SetUp() override { GUSTLINE_REQUIRE_MODEL_FIXTURES(fixtures); }

  test_support::ModelRunFile run_file(const char* run) {
    return test_support::stamped_model_file(fixtures / "hrrr.grib2",
                                            std::chrono::floor<std::chrono::seconds>(env_job_at(run)), 0);
  }
  void publish(const char* run, const test_support::ModelRunFile& f) {
    const auto url = dezova::regional_model_grib_url(RegionalModel::Hrrr, env_job_at(run), 0);
    const auto key = url.substr(url.find(".com/") + 5);
    store.put(kEnvJobBucket, key, f.grib, {});
    store.put(kEnvJobBucket, key + ".idx", f.idx, {});
  }
  test_support::ProgramResult run(const std::vector<std::string>& args) {
    const auto rewrite = fmt::format("{}={}/{}", test_support::ObjectStoreServer::public_url(kEnvJobBucket),
                                     store.server().base_url(), kEnvJobBucket);
    return test_support::run_gustline(args, dir.path(),
                                      {{"GUSTLINE_TEST_NOW", kEnvJobNow},
                                       {"GUSTLINE_TEST_REWRITE", rewrite},
                                       {"XDG_CONFIG_HOME", (home.path() / "config").string()},
                                       {"XDG_CACHE_HOME", (home.path() / "cache").string()}});
  }
  // The report line the job must print for a field of the 13 Z analysis.
  static std::string report_of(const char* slug, const dezova::ModelFieldSpec& spec) {
    base::HttpClient client;
    base::VirtualClock clock(env_job_at(kEnvJobNow));
    const auto f = dezova::find_latest_hrrr_run(client, spec, 0, RegionalModel::Hrrr, clock);
    if (!f) return "fetch failed: " + f.error();
    std::size_t filled = 0;
    float lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (const float v : f->grid.values)
      if (!std::isnan(v)) {
        ++filled;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    return fmt::format(
        "{} ({}:{}) regrid {}x{}  filled {}  range [{},{}]  run 2024-05-20 13Z valid 2024-05-20 13:00Z", slug,
        spec.name, spec.level, f->grid.nx, f->grid.ny, filled, base::fixed_number(lo, 1),
        base::fixed_number(hi, 1));
  }
  std::size_t coloured(const std::string& name) const {
    const auto img = gustline::decode_image(test_support::slurp(dir.path() / name));
    if (!img || img->width != 1000 || img->height != 1000) return 0;
    // The picture says its basemap is missing (no tile host here) in a note
    // of its own; the field is everything else.
    const auto note = gustline::corner_note_box(1000, gustline::kBasemapUnavailableNote);
    std::size_t n = 0;
    for (std::size_t i = 0; i < img->pixels.size(); i += 4) {
      const auto pixel = static_cast<std::uint32_t>(i / 4);
      if (note.contains(pixel % 1000, pixel / 1000)) continue;
      n += std::memcmp(img->pixels.data() + i, kEnvJobBackground.data(), 4) != 0;
    }
    return n;
  }
};

TEST_F(EnvJob, SurfaceCapeByDefault) {
  publish("2024-05-20T13:00:00Z", run_file("2024-05-20T13:00:00Z"));
  const auto r = run({"--headless-env"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0], report_of("sbcape", {"CAPE", "surface", 0.0}));
  // Instability of a real spring case: some thousands of J/kg somewhere.
  EXPECT_NE(lines[0].find("range [0.0,"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("adapter: ")) << lines[1];
  EXPECT_EQ(lines[2], "wrote env.png");
  EXPECT_GT(coloured("env.png"), 200u);
}

TEST_F(EnvJob, HelicityToAChosenFile) {
  publish("2024-05-20T13:00:00Z", run_file("2024-05-20T13:00:00Z"));
  struct Case {
    std::vector<std::string> args;
    const char* slug;
    const char* level;
    const char* file;
  } cases[] = {
      {{"--headless-env", "srh1", "srh.png"}, "srh1", "1000-0 m above ground", "srh.png"},
      // Without OUT the image is env.png.
      {{"--headless-env", "srh3"}, "srh3", "3000-0 m above ground", "env.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slug);
    const auto r = run(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    EXPECT_EQ(lines[0], report_of(c.slug, {"HLCY", c.level}));
    EXPECT_EQ(lines[2], fmt::format("wrote {}", c.file));
    EXPECT_GT(coloured(c.file), 0u);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.png"));
}

TEST_F(EnvJob, UnknownKeywordsFailBeforeAnyRequest) {
  for (const char* slug : {"SBCAPE", "srh"}) {
    const auto r = run({"--headless-env", slug, "out.png"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The refusal ends standard error, after the notes of the test seam.
    EXPECT_EQ(lines_of(r.err).back(),
              fmt::format("--headless-env SLUG: '{}' is not an HRRR environment field (sbcape, mlcape, srh1, srh3)",
                          slug));
  }
  // An option in the slug's place is one the job does not take.
  const auto r = run({"--headless-env", "--basemap", "out.png"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines_of(r.err).back(), "--headless-env: unknown option --basemap (--headless-env takes no options)");
  EXPECT_EQ(store.server().request_count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
}

TEST_F(EnvJob, FieldMissingFromEveryRun) {
  // The fixture runs carry no mixed-layer CAPE; the error is the newest
  // run's (13 Z), the one wanted, not the oldest tried (08 Z, also published).
  for (const char* run : {"2024-05-20T13:00:00Z", "2024-05-20T08:00:00Z"}) publish(run, run_file(run));
  const auto r = run({"--headless-env", "mlcape"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(lines_of(r.err).back(),
            "headless env render failed: HRRR 13z F+0h failed: no CAPE:90-0 mb above ground in idx "
            "(older runs back to 08z failed too)")
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "env.png"));
}

TEST_F(EnvJob, AGridWithoutAnyValue) {
  // Every CAPE value below zero (a reference value of -10^6 in the simple
  // packing): all are left out, and the range keeps its starting values.
  auto f = run_file("2024-05-20T13:00:00Z");
  const auto line_at = f.idx.find(":CAPE:surface:");
  ASSERT_NE(line_at, std::string::npos);
  const auto line_start = f.idx.rfind('\n', line_at) + 1;
  const std::uint64_t offset = std::stoull(f.idx.substr(f.idx.find(':', line_start) + 1));
  const grib::Bytes bytes(reinterpret_cast<const std::uint8_t*>(f.grib.data()), f.grib.size());
  const auto s5 = grib::find_section(bytes, offset, 5);
  ASSERT_TRUE(s5);
  ASSERT_EQ(s5->bytes[9] * 256 + s5->bytes[10], 0) << "simple packing expected";
  const float reference = -1e6f;
  std::uint32_t bits;
  std::memcpy(&bits, &reference, 4);
  for (int i = 0; i < 4; ++i) f.grib[s5->offset + 11 + i] = static_cast<char>(bits >> (24 - 8 * i));
  publish("2024-05-20T13:00:00Z", f);

  const auto r = run({"--headless-env", "sbcape"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find(
                "  filled 0  range [340282346638528859811704183484516925440.0,"
                "-340282346638528859811704183484516925440.0]  run 2024-05-20 13Z valid 2024-05-20 13:00Z"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(coloured("env.png"), 0u);
}

}  // namespace
