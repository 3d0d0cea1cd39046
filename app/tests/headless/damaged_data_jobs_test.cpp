// The radar jobs through the executable on damaged data: the real volumes
// cut short or with bytes flipped (the damaged copies are made here, in
// memory, from the real file). A job gives what it could read, names the loss
// on standard error and ends with status 1. (The storm-cell job's damaged
// products are in level3_jobs_test.cpp.)

#include <fmt/core.h>

#include <algorithm>

#include "app/tests/headless/radar_job_fixture.hpp"
#include "radar-archive/volume/records.hpp"

namespace radar_jobs {
namespace {

// 16 bytes flipped in the middle of record `index`'s compressed blocks.
std::string with_record_damaged(const std::string& file, std::size_t index) {
  const radar_archive::Bytes bytes(file.begin(), file.end());
  const auto records = radar_archive::volume_records(bytes);
  EXPECT_TRUE(records && records->size() > index);
  if (!records || records->size() <= index) return file;
  const auto& record = (*records)[index];
  const auto at = static_cast<std::size_t>(record.data() - bytes.data()) + record.size() / 2;
  std::string damaged = file;
  for (std::size_t k = 0; k < 16; ++k) damaged[at + k] = static_cast<char>(damaged[at + k] ^ 0x5a);
  return damaged;
}

class DamagedVolumeJobs : public RadarJob {};

TEST_F(DamagedVolumeJobs, EveryRadarJobNamesTheLossAndFails) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  const std::string whole = slurp(volume);
  struct Damage {
    std::string what;
    std::string bytes;
    std::string named;  // in the "partial volume: " line; empty for a whole volume
  };
  const Damage damages[] = {
      {"whole", whole, ""},
      {"cut to a tenth", whole.substr(0, whole.size() / 10),
       fmt::format("volume is cut short: the file ends at byte {}", whole.size() / 10)},
      {"record 2 flipped", with_record_damaged(whole, 2), "record 2 does not decompress"},
  };
  struct Job {
    std::vector<std::string> args;
    // The picture it still draws from what was read (the lowest tilt's
    // image); the others may find too little left for their product.
    std::string output;
  };
  const Job jobs[] = {
      {{"--headless", "r.png", "KLOT"}, "r.png"},  // decodes the lowest tilt first
      {{"--headless-cappi", "KLOT", "2", "c.png"}, ""},
      {{"--headless-rotation", "KLOT"}, ""},
  };
  int runs = 0;
  for (const auto& d : damages) {
    put_object(kKlot.day_path, kKlot.site, kKlot.name, d.bytes);
    for (const auto& job : jobs) {
      SCOPED_TRACE(d.what + " / " + job.args.front());
      if (!job.output.empty()) std::filesystem::remove(at(job.output));
      // A cache of its own: a volume kept from an earlier case must not stand in for this one.
      const auto cache = home.path() / fmt::format("cache-{}", ++runs);
      const auto r = run(job.args, "2022-03-17T00:30:00Z", {{"XDG_CACHE_HOME", cache.string()}});
      if (d.named.empty()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("partial"), std::string::npos) << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 1) << r.err;
      bool named = false;
      for (const auto& line : lines_of(r.err))
        named = named || (line.starts_with("partial volume: ") && line.find(d.named) != std::string::npos);
      EXPECT_TRUE(named) << r.err;
      // What could be read is still given.
      if (!job.output.empty()) {
        EXPECT_TRUE(std::filesystem::exists(at(job.output)));
        EXPECT_NE(r.out.find("wrote " + job.output), std::string::npos) << r.out;
      }
    }
  }
}

// The real volume's header and its metadata record alone: every record
// reads, none holds a radial. The job says so as for any partial volume.
TEST_F(DamagedVolumeJobs, AVolumeOfNoRadialsIsNamedAsSuch) {
  GUSTLINE_REQUIRE_DATA(volume, "level2/KLOT20220317_000842_V06");
  const std::string whole = slurp(volume);
  const radar_archive::Bytes bytes(whole.begin(), whole.end());
  const auto records = radar_archive::volume_records(bytes);
  ASSERT_TRUE(records && !records->empty());
  const auto& metadata = records->front();
  const auto end = static_cast<std::size_t>(metadata.data() - bytes.data()) + metadata.size();
  put_object(kKlot.day_path, kKlot.site, kKlot.name, whole.substr(0, end));
  const auto r = run({"--headless", "r.png", "KLOT"}, "2022-03-17T00:30:00Z");
  EXPECT_NE(r.status, 0) << r.err;
  bool named = false;
  for (const auto& line : lines_of(r.err))
    named = named || line == "partial volume: no radials in the volume's 1 record";
  EXPECT_TRUE(named) << r.err;
  EXPECT_FALSE(std::filesystem::exists(at("r.png")));
}

}  // namespace
}  // namespace radar_jobs
