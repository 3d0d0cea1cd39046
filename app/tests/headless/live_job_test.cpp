// --headless-live through the executable: a base volume from the loopback
// archive bucket, then the real chunks-KLOT volume on the loopback real-time
// bucket as it stood when its twentieth chunk was the newest.

#include "app/tests/headless/radar_job_fixture.hpp"
#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/radar/live_merge.hpp"
#include "dezova/tests/radar/real_chunks.hpp"

namespace radar_jobs {
namespace {

using namespace std::chrono;

constexpr std::array<std::uint8_t, 4> kLiveJobClear{63, 63, 80, 255};
// The base volume: the real KLOT archive volume, filed under the live day.
const RealVolume kBase{"KLOT20260328_200842_V06", "KLOT", "2026/03/28"};

class LiveJob : public RadarJob {
 protected:
  std::optional<real_chunks::RealLiveVolume> live;
  std::optional<base::VirtualClock> clock;
  std::optional<test_support::ObjectStoreServer> chunks;

  bool load(std::size_t published) {
    const auto dir = test_support::shared_data("level2/chunks-KLOT");
    const auto archive = test_support::shared_data("level2/" + kKlot.name);
    if (!dir || !archive) return false;
    live = real_chunks::load_real_live_volume(*dir);
    if (!live) return false;
    clock.emplace(live->uploaded[published - 1] + 500ms);
    chunks.emplace(std::vector<std::string>{std::string(radar_archive::kChunksBucket)}, &*clock);
    live->publish(*chunks);
    put_object(kBase.day_path, kBase.site, kBase.name, slurp(*archive));
    return true;
  }
  test_support::ProgramResult run_live(const std::vector<std::string>& args,
                                       std::map<std::string, std::string> env = {}) {
    env["GUSTLINE_TEST_REWRITE"] =
        fmt::format("{}={}/{}", test_support::ObjectStoreServer::public_url(radar_archive::kChunksBucket),
                    chunks->server().base_url(), radar_archive::kChunksBucket);
    return run(args, base::format_rfc3339(clock->now()), env);
  }
};

TEST_F(LiveJob, FirstUpdateDrawnAtTheSite) {
  GUSTLINE_REQUIRE_DATA(dir, "level2/chunks-KLOT");
  GUSTLINE_REQUIRE_DATA(archive, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(load(20));

  // What the stream makes of it: the twenty chunks merged into the base volume.
  auto base_scan = decode_real(kKlot);
  ASSERT_TRUE(base_scan);
  auto joined = radar_archive::decode_volume_records_to_scan(std::span(live->chunks).first(20));
  ASSERT_TRUE(joined);
  const auto merged = dezova::merge_live_scan(*base_scan, std::move(*joined));
  auto sweep = dezova::build_sweep_image(merged.scan, dezova::Moment::Velocity, 0, nullptr);
  ASSERT_TRUE(sweep) << sweep.error();

  const auto r = run_live({"--headless-live", "live.png", "KLOT", "--moment", "VEL"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0], fmt::format("base volume: {} sweeps", base_scan->sweeps.size()));
  EXPECT_EQ(lines[1], fmt::format("live update: {} ({} sweeps, {} changed tilts)", live->names[19],
                                  merged.scan.sweeps.size(), merged.tilts.size()));
  EXPECT_EQ(lines[2], fmt::format("sweep: KLOT {}deg {}x720", base::fixed_number(sweep->elevation_deg, 2),
                                  sweep->gate_count));
  EXPECT_TRUE(lines[3].starts_with("adapter: ")) << lines[3];
  EXPECT_EQ(lines[4], "wrote live.png");

  const auto png = read_png(at("live.png"));
  ASSERT_TRUE(png_sized(png, 1000, 1000));
  // The radar sits at the centre; the sweep's reach ends inside the picture.
  std::size_t near_site = 0;
  for (std::uint32_t y = 450; y < 550; ++y)
    for (std::uint32_t x = 450; x < 550; ++x) near_site += png->at(x, y) != kLiveJobClear;
  EXPECT_GT(near_site, 500u);
  EXPECT_EQ(png->at(0, 0), kLiveJobClear);
  EXPECT_EQ(png->at(999, 999), kLiveJobClear);
}

// A chunk of the live volume that answers 404 between good ones: the
// volume handed on lacks its radials, so the job says so with its partial
// line and exit status, and still draws what came.
TEST_F(LiveJob, AMissingChunkMarksTheVolumePartial) {
  GUSTLINE_REQUIRE_DATA(dir, "level2/chunks-KLOT");
  GUSTLINE_REQUIRE_DATA(archive, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(load(20));
  chunks->remove(std::string(radar_archive::kChunksBucket), "KLOT/42/" + live->names[8]);  // chunk 9
  const auto r = run_live({"--headless-live", "live.png", "KLOT", "--moment", "VEL"});
  EXPECT_EQ(r.status, 1) << r.err;
  bool named = false;
  for (const auto& line : lines_of(r.err))
    named = named || (line.starts_with("partial volume: ") &&
                      line.find("chunk 9 could not be fetched") != std::string::npos);
  EXPECT_TRUE(named) << r.err;
  EXPECT_NE(r.out.find("wrote live.png"), std::string::npos) << r.out;
}

TEST_F(LiveJob, Failures) {
  GUSTLINE_REQUIRE_DATA(dir, "level2/chunks-KLOT");
  GUSTLINE_REQUIRE_DATA(archive, "level2/KLOT20220317_000842_V06");
  ASSERT_TRUE(load(1));  // only the start chunk of the live volume is out
  const auto base_line = fmt::format("base volume: {} sweeps", decode_real(kKlot)->sweeps.size());
  {
    // A start chunk alone decodes to nothing: no update comes.
    const auto r = run_live({"--headless-live", "a.png", "KLOT"}, {{"GUSTLINE_TEST_LIVE_DEADLINE", "3"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, base_line + "\n");
    EXPECT_EQ(last_line(r.err), "headless live render failed: no live update within 3s");
    // The wait is shown on standard error as it starts, the report stays alone on standard output.
    const auto waiting = r.err.find("\nKLOT live: waiting for the first update, ");
    ASSERT_NE(waiting, std::string::npos) << r.err;
    const std::string line = r.err.substr(waiting + 1, r.err.find('\n', waiting + 1) - waiting - 1);
    EXPECT_TRUE(line.ends_with(" of 3 s")) << line;
  }
  {
    // The site has no real-time volumes: the stream ends at once.
    put_object(kBase.day_path, "KLBB", "KLBB20260328_200000_V06", slurp(archive));
    const auto r = run_live({"--headless-live", "a.png", "KLBB"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lines_of(r.out), std::vector<std::string>{base_line});
    EXPECT_EQ(last_line(r.err), "headless live render failed: stream closed before first update");
  }
  {
    // Without an argument: KTLX, which the archive does not hold today.
    const auto r = run_live({"--headless-live"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(last_line(r.err), "headless live render failed: no volumes for KTLX on 2026-03-28");
  }
  EXPECT_FALSE(std::filesystem::exists(at("a.png")));
  EXPECT_FALSE(std::filesystem::exists(at("live.png")));
}

}  // namespace
}  // namespace radar_jobs
