// The radar tasks that answer on the layer channel: the storm-cell table of
// the real Tampa Bay products from a loopback Level III bucket and text server,
// and the local grids of a synthetic volume, each through a real channel.

#include "app/tasks/radar_layer_tasks.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "base/channel.hpp"
#include "base/rfc3339.hpp"
#include "dezova/products/level3/storm_cell_table.hpp"
#include "dezova/tests/products/level3_test_util.hpp"
#include "dezova/tests/sweep_fixtures.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

// Stands in for the window's end of a task: payloads go through a real channel and repaint
// requests are counted. The channel is declared before the sink, whose initialiser copies it.
template <class Payload>
struct RadarLayerTasksCollected {
  std::shared_ptr<base::Channel<Payload>> channel = base::make_channel<Payload>();
  std::atomic<int> repaints{0};
  // Returns what send() returns, which is how a task learns that the window has closed.
  PayloadSink<Payload> sink = [ch = channel](Payload p) { return ch->send(std::move(p)); };
  // Captures this, so the object has to stay where it was built for as long as the callback is
  // used.
  std::function<void()> repaint = [this] { ++repaints; };
  // Empties the channel without waiting, so call it after the task has returned; a second call
  // yields just what came in between.
  std::vector<Payload> all() {
    std::vector<Payload> out;
    while (auto p = channel->try_recv()) out.push_back(std::move(*p));
    return out;
  }
};

const base::VirtualClock& tampa_clock() {
  // One static instance, so the returned reference stays valid and the task and the direct fetch
  // below work from the same instant.
  static const base::VirtualClock clock(*base::parse_rfc3339("2021-04-19T19:10:00Z"));
  return clock;
}

TEST(StormCellTask, SendsTheSitesTableOfTheRealProducts) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  level3_test::Level3Services s;
  s.put_tampa_bay_storm_products(dir);
  RadarLayerTasksCollected<StormCellsPayload> out;
  run_storm_cell_task(out.sink, out.repaint, "KTBW", s.client(), tampa_clock());
  auto got = out.all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].site, "KTBW");
  // The 24 cells of the tracking product, as the table reader joins them.
  ASSERT_EQ(got[0].cells.size(), 24u);
  EXPECT_EQ(got[0].cells[0].id, "D6");
  // Fetching the table directly with the same client and clock must give equal cells: the task
  // passes them on unchanged and in order.
  EXPECT_EQ(got[0].cells, dezova::level3::fetch_storm_cell_table(s.client(), "KTBW", tampa_clock()));
  EXPECT_EQ(out.repaints, 1);
}

TEST(StormCellTask, NoProductsIsAnEmptyTableAndAClosedWindowEndsQuietly) {
  level3_test::Level3Services s;
  RadarLayerTasksCollected<StormCellsPayload> out;
  run_storm_cell_task(out.sink, out.repaint, "KTBW", s.client(), tampa_clock());
  auto got = out.all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].site, "KTBW");
  // The empty table is still sent, naming its site, so "no cells" reaches the window as an answer.
  EXPECT_TRUE(got[0].cells.empty());
  EXPECT_EQ(out.repaints, 1);

  out.channel->close();
  run_storm_cell_task(out.sink, out.repaint, "KTBW", s.client(), tampa_clock());
  EXPECT_TRUE(out.all().empty());
  // The count goes from 1 to 2: a repaint is asked for even though the payload was refused.
  EXPECT_EQ(out.repaints, 2);
}

// Two tilts of a storm: 60 dBZ low, 45 dBZ above, over a 20 dBZ field.
std::vector<dezova::SweepImage> storm_sweeps() {
  using dezova::Moment;
  using dezova::test::lowest_code_at_least;
  std::vector<dezova::SweepImage> sweeps;
  for (const auto& [elevation, core] : {std::pair{0.5f, 60.0f}, std::pair{1.5f, 45.0f}}) {
    auto im = dezova::test::blank_image(Moment::Reflectivity, {.gates = 200, .elevation_deg = elevation});
    // The 20 dBZ field covers the whole image and has to be written first, as it would otherwise
    // erase the core.
    dezova::test::fill_codes(im, 0, im.az_bins, 0, im.gate_count,
                             lowest_code_at_least(Moment::Reflectivity, 20));
    // The arguments are start and count: 40 azimuth bins from 0 and 60 gates from 100, thus gates
    // 100 to 159 of 200.
    dezova::test::fill_codes(im, 0, 40, 100, 60, lowest_code_at_least(Moment::Reflectivity, core));
    sweeps.push_back(std::move(im));
  }
  return sweeps;
}

// Cells without data may be NaN, which is unequal to itself, so a plain comparison of the vectors
// would reject identical grids. The sizes are compared first because the loop indexes both.
bool same_values(const dezova::ModelGrid& a, const dezova::ModelGrid& b) {
  if (a.nx != b.nx || a.ny != b.ny || a.values.size() != b.values.size()) return false;
  for (std::size_t i = 0; i < a.values.size(); ++i)
    if (!(a.values[i] == b.values[i] || (std::isnan(a.values[i]) && std::isnan(b.values[i])))) return false;
  return true;
}

TEST(LocalGridsTask, SendsTheWantedGridsInOverlayOrder) {
  const dezova::GridTime valid{std::chrono::sys_days{std::chrono::year{2024} / 5 / 6}};
  struct Case {
    std::uint8_t wanted;
    bool freezing;
    std::vector<GridOverlayKind> sent;
  };
  using K = GridOverlayKind;
  // Bit n of the mask selects the n-th kind in the order of the first row. 0x28 is 0x08 + 0x20,
  // bits 3 and 5: EtopLocal and HailPosh. 0x30 holds just the two hail bits, so without freezing
  // levels nothing is sent.
  const Case cases[] = {
      {0x3F, true, {K::CompositeLocal, K::VilLocal, K::VilDensity, K::EtopLocal, K::HailMehs, K::HailPosh}},
      // Without freezing levels no hail grid, even when wanted.
      {0x3F, false, {K::CompositeLocal, K::VilLocal, K::VilDensity, K::EtopLocal}},
      {0x30, false, {}},
      {0x28, true, {K::EtopLocal, K::HailPosh}},
      {0x00, true, {}},
  };
  for (const auto& c : cases) {
    LocalGridsJob job;
    job.sweeps = storm_sweeps();
    if (c.freezing) job.request.freezing_levels = std::pair{3000.0, 6500.0};
    job.request.site_elevation_m = 350;
    job.request.valid_time = valid;
    job.request.wanted = c.wanted;
    job.request.grid_limit = 64;
    RadarLayerTasksCollected<GridPayload> out;
    // The job is passed as an lvalue because its sweeps and request are needed again below.
    run_local_radar_grids_task(out.sink, out.repaint, job);
    const auto got = out.all();
    std::vector<GridOverlayKind> kinds;
    for (const auto& p : got) kinds.push_back(p.overlay);
    EXPECT_EQ(kinds, c.sent) << int(c.wanted);
    // One repaint per run, however many grids were sent, even none.
    EXPECT_EQ(out.repaints, 1) << int(c.wanted);

    // Each grid is the one derived from the volume, shrunk to the limit.
    auto req = job.request;
    // Zero turns the limit off, so the direct result has full size and the shrinking to 64 is done
    // separately in the comparison.
    req.grid_limit = 0;
    const auto direct = dezova::derive_local_radar_grids(job.sweeps, req);
    ASSERT_EQ(direct.size(), got.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_LE(std::max(got[k].grid.nx, got[k].grid.ny), 64u);
      // Pairing by index works because both lists have the same order and, as asserted above, the
      // same length.
      EXPECT_TRUE(same_values(got[k].grid, dezova::resample_mrms_grid_parallel(direct[k].second, 64)))
          << int(c.wanted) << " " << k;
      EXPECT_EQ(got[k].grid.valid_time, valid);
    }
  }
}

TEST(LocalGridsTask, AClosedWindowStopsTheSendsAndStillAsksForARepaint) {
  LocalGridsJob job;
  job.sweeps = storm_sweeps();
  // Selects the four kinds that need no freezing levels, so up to four sends would be possible.
  job.request.wanted = 0x0F;
  int sends = 0;
  std::atomic<int> repaints{0};
  // The comma expression counts the call and then returns false, as a closed channel would. The
  // task must stop after that first refusal: 1 send, not 4.
  run_local_radar_grids_task([&](GridPayload) { return ++sends, false; }, [&] { ++repaints; },
                             std::move(job));
  EXPECT_EQ(sends, 1);
  EXPECT_EQ(repaints, 1);
}

}  // namespace
}  // namespace gustline
