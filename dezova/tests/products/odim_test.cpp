// ODIM_H5 volumes into the radar model, checked against h5py's reading of the
// same files: the real single-sweep scans and generated multi-sweep volumes.

#include <fmt/chrono.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "base/log.hpp"
#include "dezova/products/odim.hpp"
#include "test-support/data.hpp"
#include "test-support/json_fixture.hpp"

namespace {

using radar_archive::MomentSlot;
using radar_archive::MomentValue;
using radar_archive::RadarScan;
using testing::HasSubstr;

std::filesystem::path odim_fixture(const std::string& name) {
  return test_support::generated_dir("odim") / name;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

test_support::JsonLook odim_expected() {
  static const base::json::Value j = test_support::read_json_fixture(odim_fixture("expected.json"));
  return test_support::JsonLook(j);
}

std::vector<double> read_f64(const std::string& name) {
  const auto bytes = read_bytes(odim_fixture(name));
  std::vector<double> v(bytes.size() / 8);
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 8);
  return v;
}

// Collects the warnings of one read.
struct Warnings {
  std::vector<std::string> lines;
  std::mutex mutex;
  Warnings() {
    base::set_log_output([this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    });
  }
  ~Warnings() { base::set_log_output({}); }
};

std::string site_id(const RadarScan& scan) {
  return std::string(scan.site->identifier.data(), 4);
}

// Every gate of the slot's moment in the sweep against h5py's physical values
// (NaN where the stored value is undetect, +inf where it is nodata): the three
// stay apart, and a stored 0 or 1 that is neither is a value like any other.
void expect_moment(const radar_archive::RadarSweep& sweep, MomentSlot slot, const test_support::JsonLook& dataset,
                   const std::string& group) {
  SCOPED_TRACE(group);
  const auto want = read_f64(dataset["groups"][group]["values"].str());
  // The script writes the counts as floats.
  const auto nbins = static_cast<std::size_t>(dataset["nbins"].number());
  ASSERT_EQ(want.size(), sweep.radials.size() * nbins);
  std::size_t bad = 0, values = 0;
  for (std::size_t r = 0; r < sweep.radials.size(); ++r) {
    const auto& m = radar_archive::moment_slot(sweep.radials[r], slot);
    ASSERT_TRUE(m) << "ray " << r;
    ASSERT_EQ(m->gate_count, nbins);
    for (std::size_t g = 0; g < nbins; ++g) {
      const double w = want[r * nbins + g];
      const auto got = radar_archive::moment_gate_value(*m, g);
      ASSERT_TRUE(got);
      bool ok;
      if (std::isnan(w)) {
        ok = got->kind == MomentValue::Kind::BelowThreshold;
      } else if (std::isinf(w)) {
        ok = got->kind == MomentValue::Kind::NoData;
      } else {
        ++values;
        ok = got->kind == MomentValue::Kind::Value && std::fabs(got->value - w) <= 1e-3 + 1e-5 * std::fabs(w);
      }
      if (!ok && bad++ < 5)
        ADD_FAILURE() << "ray " << r << " gate " << g << ": h5py " << w << ", ours " << got->value;
    }
  }
  EXPECT_EQ(bad, 0u);
  EXPECT_GT(values, 0u);
}

TEST(OdimRealFiles, SitesSweepsAndValuesAgreeWithH5py) {
  for (const char* name : {"T_PAZA63_C_LFPW_20230420065041.h5", "T_PAZB63_C_LFPW_20230420065125.h5"}) {
    GUSTLINE_REQUIRE_DATA(path, std::string("odim/") + name);
    SCOPED_TRACE(name);
    const auto e = odim_expected()[name];
    auto scan = dezova::read_odim_volume(read_bytes(path));
    ASSERT_TRUE(scan) << scan.error();
    // The volume time is the nominal what/date and what/time as h5py reads them.
    ASSERT_TRUE(scan->volume_time);
    EXPECT_EQ(fmt::format("{:%Y%m%d%H%M%S}", std::chrono::floor<std::chrono::seconds>(*scan->volume_time)),
              e["date"].str() + e["time"].str());
    ASSERT_TRUE(scan->site);
    EXPECT_EQ(e["source"].str().substr(0, 9), "NOD:frave");
    EXPECT_EQ(site_id(*scan), "FRAV");
    EXPECT_EQ(scan->site->latitude_deg, static_cast<float>(e["lat"].number()));
    EXPECT_EQ(scan->site->longitude_deg, static_cast<float>(e["lon"].number()));
    EXPECT_EQ(scan->site->height_m, static_cast<std::int16_t>(e["height"].number()));
    ASSERT_EQ(scan->sweeps.size(), 1u);
    const auto& sweep = scan->sweeps[0];
    const auto ds = e["datasets"]["dataset1"];
    EXPECT_EQ(sweep.elevation_number, 1);
    ASSERT_EQ(sweep.radials.size(), static_cast<std::size_t>(ds["nrays"].number()));
    const auto& ray = sweep.radials[10];
    EXPECT_EQ(ray.elevation_deg, static_cast<float>(ds["elangle"].number()));
    // From how/startazA and stopazA: the first ray runs from 359.5 to 0.5.
    EXPECT_EQ(sweep.radials[0].azimuth_deg, 0.0f);
    EXPECT_EQ(ray.azimuth_deg, 10.0f);
    EXPECT_EQ(sweep.radials[359].azimuth_deg, 359.0f);
    EXPECT_EQ(ray.azimuth_spacing_deg, 1.0f);
    const auto& reflectivity = *ray.reflectivity;
    EXPECT_EQ(reflectivity.gate_interval_m, ds["rscale"].number());
    EXPECT_EQ(reflectivity.first_gate_range_m, ds["rstart"].number() * 1000 + ds["rscale"].number() / 2);
    EXPECT_EQ(reflectivity.word_size_bits, 8);
    EXPECT_EQ(reflectivity.stored_markers, (radar_archive::StoredMarkers{0, 255}));
    // data1 DBZH and data2 TH share the reflectivity slot: the corrected
    // reflectivity stays, though the total power comes later.
    ASSERT_EQ(ds["groups"]["data1"]["quantity"].str(), "DBZH");
    ASSERT_EQ(ds["groups"]["data2"]["quantity"].str(), "TH");
    expect_moment(sweep, MomentSlot::Reflectivity, ds, "data1");
    // The velocity's undetect is 254, its nodata 255: each gate keeps which.
    ASSERT_EQ(ds["groups"]["data3"]["quantity"].str(), "VRADH");
    expect_moment(sweep, MomentSlot::Velocity, ds, "data3");
    EXPECT_FALSE(ray.differential_phase);
  }
}

class OdimVolume : public testing::TestWithParam<std::string> {};

TEST_P(OdimVolume, SweepsMomentsGeometryAndWarnings) {
  const auto e = odim_expected()[GetParam()];
  Warnings warnings;
  auto scan = dezova::read_odim_volume(read_bytes(odim_fixture(GetParam())));
  ASSERT_TRUE(scan) << scan.error();

  EXPECT_EQ(scan->coverage_pattern.number, 0);
  EXPECT_EQ(scan->coverage_pattern.kind, radar_archive::CoveragePatternKind::Other);
  EXPECT_EQ(scan->coverage_pattern.velocity_resolution_mps, 0.5f);
  EXPECT_EQ(scan->coverage_pattern.version, 1);
  EXPECT_TRUE(scan->coverage_pattern.elevation_cuts.empty());
  ASSERT_TRUE(scan->site);
  EXPECT_EQ(site_id(*scan), "ABCD");
  EXPECT_EQ(scan->site->latitude_deg, 52.5f);
  EXPECT_EQ(scan->site->longitude_deg, 13.4f);
  EXPECT_EQ(scan->site->height_m, 80);
  EXPECT_EQ(scan->site->feedhorn_height_m, 0);

  // dataset1, 2, 3 (no rays), 4 (too few values), 07, +8 and 10, each its own number.
  std::vector<int> elevations;
  for (const auto& s : scan->sweeps) elevations.push_back(s.elevation_number);
  EXPECT_EQ(elevations, (std::vector<int>{1, 2, 7, 8, 10}));

  const auto& s1 = scan->sweeps[0];
  const auto d1 = e["datasets"]["dataset1"];
  ASSERT_EQ(s1.radials.size(), 360u);
  constexpr std::int64_t start_ms = 1705322100000;  // 2024-01-15 12:35:00 UTC
  for (std::size_t i = 0; i < 360; ++i) {
    const auto& r = s1.radials[i];
    ASSERT_EQ(r.azimuth_deg, static_cast<float>(i) + 0.5f);
    ASSERT_EQ(r.azimuth_number, i);
    ASSERT_EQ(r.collection_time_ms, start_ms);
    ASSERT_EQ(r.radial_status.kind, radar_archive::RadialStatusKind::VolumeStart);
    ASSERT_EQ(r.radial_status.code, 3);
    ASSERT_EQ(r.elevation_number, 1);
    ASSERT_EQ(r.elevation_deg, 0.5f);
  }
  // data1 TH, data10 DBZV, data2 DBZH: DBZH is preferred to both, whatever the order.
  expect_moment(s1, MomentSlot::Reflectivity, d1, "data2");
  {
    // A stored 1 is -31.5 dBZ, never range folded: as many such gates as h5py reads.
    std::size_t low_h5py = 0, low_ours = 0, folded = 0;
    for (const double w : read_f64(d1["groups"]["data2"]["values"].str()))
      low_h5py += w == -31.5;
    for (const auto& radial : s1.radials)
      for (std::size_t g = 0; g < radial.reflectivity->gate_count; ++g) {
        const auto v = radar_archive::moment_gate_value(*radial.reflectivity, g);
        low_ours += v->kind == MomentValue::Kind::Value && v->value == -31.5f;
        folded += v->kind == MomentValue::Kind::RangeFolded;
      }
    EXPECT_GT(low_h5py, 0u);
    EXPECT_EQ(low_ours, low_h5py);
    EXPECT_EQ(folded, 0u);
  }
  expect_moment(s1, MomentSlot::Velocity, d1, "data3");
  expect_moment(s1, MomentSlot::DifferentialPhase, d1, "data4");
  expect_moment(s1, MomentSlot::SpecificDifferentialPhase, d1, "data5");
  expect_moment(s1, MomentSlot::CorrelationCoefficient, d1, "data6");
  expect_moment(s1, MomentSlot::DifferentialReflectivity, d1, "data7");
  expect_moment(s1, MomentSlot::SpectrumWidth, d1, "data8");
  const auto& v0 = *s1.radials[0].velocity;
  EXPECT_EQ(v0.word_size_bits, 16);
  EXPECT_EQ(v0.scale, 100.0f);
  EXPECT_EQ(v0.offset, 32768.0f);
  // Stored 32768, undetect (0) and nodata (65535).
  const auto v0_bytes = v0.values.bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(v0_bytes.begin(), v0_bytes.begin() + 6),
            (std::vector<std::uint8_t>{0x80, 0x00, 0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(radar_archive::moment_gate_value(v0, 0)->value, 0.0f);
  EXPECT_EQ(radar_archive::moment_gate_value(v0, 1)->kind, MomentValue::Kind::BelowThreshold);
  EXPECT_EQ(radar_archive::moment_gate_value(v0, 2)->kind, MomentValue::Kind::NoData);
  EXPECT_EQ(v0.first_gate_range_m, 125);
  EXPECT_EQ(v0.gate_interval_m, 250);

  const auto& s2 = scan->sweeps[1];
  ASSERT_EQ(s2.radials.size(), 720u);
  EXPECT_EQ(s2.radials[0].azimuth_deg, 0.25f);
  EXPECT_EQ(s2.radials[719].azimuth_deg, 359.75f);
  EXPECT_EQ(s2.radials[5].azimuth_spacing_deg, 0.5f);
  EXPECT_EQ(s2.radials[5].collection_time_ms, 0) << "no start date";
  EXPECT_EQ(s2.radials[5].reflectivity->first_gate_range_m, 2000);
  EXPECT_EQ(s2.radials[5].reflectivity->gate_interval_m, 1000);
  expect_moment(s2, MomentSlot::Reflectivity, e["datasets"]["dataset2"], "data2");

  EXPECT_EQ(scan->sweeps[2].radials[0].reflectivity->first_gate_range_m, 300);
  // dataset07 gives each ray's start and stop azimuths, the first from 355 to 40.
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(scan->sweeps[2].radials[i].azimuth_deg, 17.5f + 45.0f * static_cast<float>(i)) << i;
    EXPECT_EQ(scan->sweeps[2].radials[i].azimuth_spacing_deg, 45.0f);
  }
  // dataset+8 gives seven limits for eight rays: the rays are spaced evenly.
  EXPECT_EQ(scan->sweeps[3].radials[0].azimuth_deg, 22.5f);
  EXPECT_EQ(scan->sweeps[3].radials[7].azimuth_deg, 337.5f);
  EXPECT_TRUE(scan->sweeps[3].radials[0].differential_reflectivity);
  const auto& s10 = scan->sweeps[4];
  EXPECT_EQ(s10.radials[0].velocity->gate_interval_m, 65535);
  EXPECT_EQ(s10.radials[0].velocity->first_gate_range_m, 35000);
  expect_moment(s10, MomentSlot::Reflectivity, e["datasets"]["dataset10"], "data2");

  const auto warned = [&](const std::string& text) {
    return std::count_if(warnings.lines.begin(), warnings.lines.end(),
                         [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_EQ(warned("odim: skipping dataset2/data1: dataset2/data1: 4-byte gates"), 1);
  EXPECT_EQ(warned("odim: skipping dataset3: dataset3: nrays=0 nbins=50 rscale=1000"), 1);
  EXPECT_EQ(warned("odim: skipping dataset4/data1: dataset4/data1: 12000 gates, expected 14400"), 1);
  EXPECT_EQ(warned("odim: skipping dataset10/data3: dataset10/data3: zero gain"), 1);
  EXPECT_EQ(warned("dezova::odim"), 4) << testing::PrintToString(warnings.lines);
  // What was left out, the scan says too.
  EXPECT_TRUE(scan->partial);
  for (const char* lost : {"dataset2/data1 is left out (dataset2/data1: 4-byte gates",
                           "dataset3 is left out (dataset3: nrays=0 nbins=50 rscale=1000",
                           "dataset4/data1 is left out (dataset4/data1: 12000 gates, expected 14400)",
                           "dataset10/data3 is left out (dataset10/data3: zero gain)"})
    EXPECT_NE(scan->warning.find(lost), std::string::npos) << lost << " in " << scan->warning;
}

// A dataset whose deflate stream is damaged costs its sweep, and the scan
// says so rather than pass for the whole volume.
TEST(OdimVolume, ADamagedDatasetMakesThePartialScanSayWhichOne) {
  auto scan = dezova::read_odim_volume(read_bytes(odim_fixture("pvol_corrupt_deflate.h5")));
  ASSERT_TRUE(scan) << scan.error();
  std::vector<int> elevations;
  for (const auto& s : scan->sweeps) elevations.push_back(s.elevation_number);
  EXPECT_EQ(elevations, (std::vector<int>{1, 3}));
  EXPECT_TRUE(scan->partial);
  EXPECT_TRUE(scan->warning.starts_with("dataset2/data1 is left out (")) << scan->warning;
  EXPECT_NE(scan->warning.find("deflate"), std::string::npos) << scan->warning;
  // A whole file is no partial scan.
  auto whole = dezova::read_odim_volume(read_bytes(odim_fixture("scan.h5")));
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_FALSE(whole->partial);
  EXPECT_TRUE(whole->warning.empty());
}

std::uint64_t le64(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = (v << 8) | b[at + static_cast<std::size_t>(k)];
  return v;
}

// Points the root group's link `name` past the group's local heap, in a file
// of superblock version 0 with 8-byte addresses and lengths whose root group
// holds one symbol table node: the superblock's root entry caches the group's
// B-tree and heap. Returns the offset it wrote.
std::uint64_t point_root_link_past_heap(std::vector<std::uint8_t>& file, std::string_view name) {
  constexpr std::size_t kRootEntry = 56;  // signature, versions, sizes, K values, flags, four addresses
  EXPECT_EQ(file[8], 0) << "superblock version 0";
  const std::uint64_t btree = le64(file, kRootEntry + 24);
  const std::uint64_t heap = le64(file, kRootEntry + 32);
  EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(btree), file.begin() + static_cast<std::ptrdiff_t>(btree) + 4), "TREE");
  EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(heap), file.begin() + static_cast<std::ptrdiff_t>(heap) + 4), "HEAP");
  const std::uint64_t heap_size = le64(file, heap + 8);
  const std::uint64_t names = le64(file, heap + 24);
  // Signature, type, level, entries used and two siblings; then the first key and child.
  const std::uint64_t node = le64(file, btree + 24 + 8);
  const std::size_t count = file[node + 6] | (file[node + 7] << 8);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = node + 8 + 40 * i;
    const char* at = reinterpret_cast<const char*>(file.data() + names + le64(file, entry));
    if (std::string_view(at) != name) continue;
    const std::uint64_t past = heap_size + 4096;
    for (int k = 0; k < 8; ++k) file[entry + k] = static_cast<std::uint8_t>(past >> (8 * k));
    return past;
  }
  ADD_FAILURE() << "no root link " << name;
  return 0;
}

// A root link whose name lies past the group's name heap costs what it named;
// the scan says so, and the sweeps after it keep their own elevation numbers.
TEST(OdimVolume, ARootLinkWithoutANameMakesThePartialScanKeepItsElevationNumbers) {
  const auto whole_bytes = read_bytes(odim_fixture("pvol_three.h5"));
  const auto whole = dezova::read_odim_volume(whole_bytes);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_FALSE(whole->partial) << whole->warning;
  ASSERT_EQ(whole->sweeps.size(), 3u);
  struct Case {
    const char* lost;
    std::vector<int> elevations;
  };
  for (const Case& c : {Case{"dataset1", {2, 3}}, Case{"dataset2", {1, 3}}, Case{"how", {1, 2, 3}}}) {
    SCOPED_TRACE(c.lost);
    auto bytes = whole_bytes;
    const std::uint64_t offset = point_root_link_past_heap(bytes, c.lost);
    Warnings warnings;
    const auto scan = dezova::read_odim_volume(bytes);
    ASSERT_TRUE(scan) << scan.error();
    std::vector<int> elevations;
    for (const auto& s : scan->sweeps) {
      elevations.push_back(s.elevation_number);
      for (const auto& r : s.radials) ASSERT_EQ(r.elevation_number, s.elevation_number);
    }
    EXPECT_EQ(elevations, c.elevations);
    // Each kept sweep is the one the whole file gives that number.
    for (const auto& s : scan->sweeps)
      EXPECT_EQ(s.radials.front().elevation_deg, whole->sweeps[s.elevation_number - 1u].radials.front().elevation_deg);
    EXPECT_TRUE(scan->partial);
    EXPECT_THAT(scan->warning, HasSubstr("a member of the root is left out (link "));
    EXPECT_THAT(scan->warning, HasSubstr(fmt::format("has no name to read (at {} of its group's", offset)));
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, OdimVolume, testing::Values("pvol_earliest.h5", "pvol_dense.h5"),
                         [](const auto& info) { return info.param.substr(5, info.param.find('.') - 5); });

TEST(OdimVolume, DenseAndSymbolTableGroupsGiveTheSameScan) {
  auto a = dezova::read_odim_volume(read_bytes(odim_fixture("pvol_earliest.h5")));
  auto b = dezova::read_odim_volume(read_bytes(odim_fixture("pvol_dense.h5")));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(read_bytes(odim_fixture("pvol_dense.h5"))[8], 2) << "superblock version 2";
  // The generator draws fresh values for each file, so compare the shape.
  ASSERT_EQ(a->sweeps.size(), b->sweeps.size());
  for (std::size_t i = 0; i < a->sweeps.size(); ++i) {
    EXPECT_EQ(a->sweeps[i].radials.size(), b->sweeps[i].radials.size());
    EXPECT_EQ(a->sweeps[i].elevation_number, b->sweeps[i].elevation_number);
  }
}

TEST(OdimVolume, RootMetadataOutcomes) {
  const std::pair<const char*, const char*> ok[] = {
      {"scan.h5", "AB12"}, {"azim.h5", "FI??"}, {"blank_nod.h5", "XY??"}, {"no_source.h5", "????"}};
  for (const auto& [file, site] : ok) {
    auto scan = dezova::read_odim_volume(read_bytes(odim_fixture(file)));
    ASSERT_TRUE(scan) << file << ": " << scan.error();
    EXPECT_EQ(site_id(*scan), site) << file;
    // Written with date 20240115 and time 123456.
    using namespace std::chrono;
    EXPECT_EQ(scan->volume_time, sys_days(2024y / January / 15) + 12h + 34min + 56s) << file;
  }
  const std::pair<const char*, const char*> failing[] = {
      {"lower.h5", "odim: pvol is not a polar volume"},
      {"no_object.h5", "odim:  is not a polar volume"},
      {"no_time.h5", "odim: no usable /what/date and /what/time"},
      {"bad_date.h5", "odim: no usable /what/date and /what/time"},
      {"no_sweeps.h5", "odim: no decodable sweeps"},
  };
  for (const auto& [file, text] : failing) {
    auto scan = dezova::read_odim_volume(read_bytes(odim_fixture(file)));
    ASSERT_FALSE(scan) << file;
    EXPECT_EQ(scan.error(), text);
  }
  auto png = dezova::read_odim_volume({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error(), "odim: hdf5lite: bad file signature [137, 80, 78, 71]");
}

}  // namespace
