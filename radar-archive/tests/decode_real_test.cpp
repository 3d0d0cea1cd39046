// Decoding the real volumes. Expected values come from
// tests/oracle/level2_facts.py, an independent reading of the same files with
// Python's bz2 and struct modules (run it with /usr/bin/python3 on a volume,
// with SWEEP:RADIAL:MOMENT:GATE arguments for raw codes).

#include <fmt/chrono.h>
#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/bzip2_reader.hpp"
#include "base/decompress.hpp"
#include "radar-archive/volume/decode.hpp"
#include "radar-archive/volume/records.hpp"
#include "test-support/data.hpp"

namespace radar_archive {
namespace {

namespace fs = std::filesystem;

Bytes read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint16_t code_at(const RadarScan& scan, std::size_t sweep, std::size_t radial, MomentSlot slot,
                      std::size_t gate) {
  const auto& m = moment_slot(scan.sweeps.at(sweep).radials.at(radial), slot);
  EXPECT_TRUE(m.has_value());
  if (!m) return 0xffff;
  return moment_raw_code(*m, gate).value_or(0xffff);
}

// Which slots a sweep carries, as the oracle's block names.
std::string slots_of(const RadarSweep& s) {
  static constexpr const char* kNames[] = {"REF", "VEL", "SW", "ZDR", "PHI", "RHO", "KDP"};
  std::string out;
  for (std::size_t i = 0; i < kMomentSlotCount; ++i) {
    if (moment_slot(s.radials.front(), static_cast<MomentSlot>(i)))
      out += std::string(out.empty() ? "" : " ") + kNames[i];
  }
  return out;
}

struct Geometry {
  std::uint16_t gates;
  std::int32_t first_gate_m;
  std::uint16_t interval_m;
  std::uint8_t word_bits;
};
void expect_geometry(const RadarSweep& s, MomentSlot slot, Geometry g) {
  for (const auto& r : s.radials) {
    const auto& m = moment_slot(r, slot);
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(m->gate_count, g.gates);
    ASSERT_EQ(m->first_gate_range_m, g.first_gate_m);
    ASSERT_EQ(m->gate_interval_m, g.interval_m);
    ASSERT_EQ(m->word_size_bits, g.word_bits);
    ASSERT_EQ(m->values.size(), std::size_t{g.gates} * g.word_bits / 8);
  }
}

// "YYYY-MM-DD hh:mm:ss.mmm" in UTC.
std::string utc_text(ScanTime t) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
  return fmt::format("{:%F %T}.{:03}", seconds, (t - seconds).count());
}

void expect_tilts(const RadarScan& scan, const std::vector<double>& expected) {
  const auto tilts = scan_tilt_angles(scan.sweeps);
  ASSERT_EQ(tilts.size(), expected.size());
  for (std::size_t i = 0; i < tilts.size(); ++i) EXPECT_NEAR(tilts[i], expected[i], 1e-3) << i;
}

TEST(DecodeRealVolume, Klot2022SuperResolutionVolume) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  const Bytes file = read_file(path);
  const auto scan = decode_archive_volume(file);
  ASSERT_TRUE(scan.has_value()) << debug_string(scan.error());

  ASSERT_TRUE(scan->site.has_value());
  EXPECT_EQ(site_identifier(*scan->site), "KLOT");
  EXPECT_FLOAT_EQ(scan->site->latitude_deg, 41.60444259643555f);
  EXPECT_FLOAT_EQ(scan->site->longitude_deg, -88.08444213867188f);
  EXPECT_EQ(scan->site->height_m, 202);
  EXPECT_EQ(scan->site->feedhorn_height_m, 29);

  const CoveragePattern& vcp = scan->coverage_pattern;
  EXPECT_EQ(vcp.number, 35);
  EXPECT_EQ(vcp.kind, CoveragePatternKind::Vcp35);
  EXPECT_EQ(vcp.version, 1);
  EXPECT_EQ(vcp.velocity_resolution_mps, 0.5f);
  ASSERT_EQ(vcp.elevation_cuts.size(), 12u);
  const double angles[] = {0.4833984375, 0.4833984375, 0.87890625,   0.87890625,   1.318359375, 1.318359375,
                           1.8017578125, 2.4169921875, 3.1201171875, 3.9990234375, 5.09765625,  6.416015625};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(vcp.elevation_cuts[i].elevation_deg, angles[i]) << i;
  const ElevationCut& low = vcp.elevation_cuts[0];
  EXPECT_EQ(low.channel_configuration, ChannelConfiguration::Sz2Phase);
  EXPECT_EQ(low.waveform, Waveform::ContiguousSurveillance);
  EXPECT_TRUE(low.super_res_half_degree_azimuth);  // control bits 11 = 0b1011
  EXPECT_TRUE(low.super_res_quarter_km_reflectivity);
  EXPECT_FALSE(low.super_res_doppler_300km);
  EXPECT_TRUE(low.super_res_dual_pol_300km);
  EXPECT_DOUBLE_EQ(low.azimuth_rate_dps, 3616 * 22.5 / 16384);
  EXPECT_EQ(vcp.elevation_cuts[1].waveform, Waveform::ContiguousDopplerWithAmbiguityResolution);
  for (std::size_t i = 6; i < 12; ++i) {
    EXPECT_EQ(vcp.elevation_cuts[i].waveform, Waveform::Batch) << i;
    EXPECT_FALSE(vcp.elevation_cuts[i].super_res_half_degree_azimuth) << i;  // bits 14 = 0b1110
    EXPECT_TRUE(vcp.elevation_cuts[i].super_res_doppler_300km) << i;
  }

  // Twelve sweeps, one per cut; the six lowest are super-resolution.
  ASSERT_EQ(scan->sweeps.size(), 12u);
  for (std::size_t i = 0; i < 12; ++i) {
    const RadarSweep& s = scan->sweeps[i];
    EXPECT_EQ(s.elevation_number, i + 1);
    EXPECT_EQ(s.radials.size(), i < 6 ? 720u : 360u) << i;
    EXPECT_EQ(s.radials.front().azimuth_spacing_deg, i < 6 ? 0.5f : 1.0f) << i;
  }
  // The clutter filter power blocks take no slot.
  EXPECT_EQ(slots_of(scan->sweeps[0]), "REF ZDR PHI RHO");
  EXPECT_EQ(slots_of(scan->sweeps[1]), "REF VEL SW");
  EXPECT_EQ(slots_of(scan->sweeps[6]), "REF VEL SW ZDR PHI RHO");
  expect_geometry(scan->sweeps[0], MomentSlot::Reflectivity, {1832, 2125, 250, 8});
  expect_geometry(scan->sweeps[0], MomentSlot::DifferentialReflectivity, {1192, 2125, 250, 16});
  expect_geometry(scan->sweeps[0], MomentSlot::DifferentialPhase, {1192, 2125, 250, 16});
  expect_geometry(scan->sweeps[0], MomentSlot::CorrelationCoefficient, {1192, 2125, 250, 8});
  expect_geometry(scan->sweeps[1], MomentSlot::Velocity, {1192, 2125, 250, 8});
  expect_geometry(scan->sweeps[6], MomentSlot::Reflectivity, {1540, 2125, 250, 8});
  expect_geometry(scan->sweeps[11], MomentSlot::Reflectivity, {684, 2125, 250, 8});

  const RadarRadial& first = scan->sweeps[0].radials[0];
  EXPECT_EQ(first.azimuth_number, 1);
  EXPECT_NEAR(first.azimuth_deg, 279.2505, 1e-3);
  EXPECT_NEAR(first.elevation_deg, 0.464, 1e-3);
  EXPECT_EQ(first.radial_status.kind, RadialStatusKind::VolumeStart);
  EXPECT_EQ(first.collection_time_ms, 1647475722596);  // 2022-03-17 00:08:42.596 UTC
  EXPECT_EQ(first.reflectivity->scale, 2.0f);
  EXPECT_EQ(first.reflectivity->offset, 66.0f);
  EXPECT_EQ(first.differential_reflectivity->scale, 32.0f);
  EXPECT_EQ(first.differential_reflectivity->offset, 418.0f);
  EXPECT_EQ(first.correlation_coefficient->offset, -60.5f);
  EXPECT_EQ(scan->sweeps[11].radials.back().radial_status.kind, RadialStatusKind::VolumeEnd);

  EXPECT_EQ(code_at(*scan, 0, 0, MomentSlot::Reflectivity, 0), 44);
  EXPECT_EQ(code_at(*scan, 0, 0, MomentSlot::Reflectivity, 5), 28);
  EXPECT_EQ(code_at(*scan, 0, 0, MomentSlot::Reflectivity, 7), 40);
  EXPECT_FALSE(scan->sweeps[0].radials[0].specific_differential_phase);  // its CFP block takes no slot
  EXPECT_EQ(code_at(*scan, 1, 100, MomentSlot::Velocity, 50), 169);
  EXPECT_EQ(code_at(*scan, 1, 100, MomentSlot::SpectrumWidth, 50), 157);
  EXPECT_EQ(code_at(*scan, 2, 5, MomentSlot::DifferentialReflectivity, 10), 455);
  EXPECT_EQ(code_at(*scan, 2, 5, MomentSlot::DifferentialPhase, 10), 380);
  EXPECT_EQ(code_at(*scan, 4, 359, MomentSlot::CorrelationCoefficient, 10), 197);
  // About the last echo of a radial and past it, where the words are implied.
  EXPECT_EQ(code_at(*scan, 0, 116, MomentSlot::Reflectivity, 1812), 93);
  EXPECT_EQ(code_at(*scan, 0, 615, MomentSlot::Reflectivity, 351), 58);
  EXPECT_EQ(code_at(*scan, 0, 615, MomentSlot::Reflectivity, 352), 0);
  EXPECT_EQ(code_at(*scan, 0, 615, MomentSlot::Reflectivity, 1831), 0);
  EXPECT_EQ(code_at(*scan, 0, 483, MomentSlot::DifferentialPhase, 347), 163);
  EXPECT_EQ(code_at(*scan, 0, 483, MomentSlot::DifferentialPhase, 348), 0);
  EXPECT_EQ(code_at(*scan, 0, 483, MomentSlot::DifferentialPhase, 1191), 0);
  // A clear-air volume: most words lie past the last echo and are not held.
  std::size_t words = 0, held = 0;
  for (const auto& s : scan->sweeps)
    for (const auto& r : s.radials)
      for (std::size_t k = 0; k < kMomentSlotCount; ++k)
        if (const auto& m = moment_slot(r, static_cast<MomentSlot>(k))) {
          words += m->values.size();
          held += m->values.stored().size();
          EXPECT_LE(m->values.stored().size(), m->values.size());
        }
  EXPECT_EQ(words, 42'073'920u);  // the oracle's count
  EXPECT_LT(held, words / 5);

  expect_tilts(*scan, {0.439, 0.879, 1.230, 1.802, 2.417, 3.076, 3.955, 5.054, 6.460});
}

TEST(DecodeRealVolume, Klbb2016Volume) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLBB20160601_150025_V06");
  const Bytes file = read_file(path);
  const auto scan = decode_archive_volume(file);
  ASSERT_TRUE(scan.has_value()) << debug_string(scan.error());

  ASSERT_TRUE(scan->site.has_value());
  EXPECT_EQ(site_identifier(*scan->site), "KLBB");
  EXPECT_FLOAT_EQ(scan->site->latitude_deg, 33.65414047241211f);
  EXPECT_FLOAT_EQ(scan->site->longitude_deg, -101.81416320800781f);
  EXPECT_EQ(scan->site->height_m, 1005);
  EXPECT_EQ(scan->site->feedhorn_height_m, 24);

  EXPECT_EQ(scan->coverage_pattern.number, 21);
  EXPECT_EQ(scan->coverage_pattern.kind, CoveragePatternKind::Other);
  EXPECT_EQ(scan->coverage_pattern.version, 0);
  ASSERT_EQ(scan->coverage_pattern.elevation_cuts.size(), 11u);
  EXPECT_DOUBLE_EQ(scan->coverage_pattern.elevation_cuts[2].elevation_deg, 1.4501953125);
  EXPECT_DOUBLE_EQ(scan->coverage_pattern.elevation_cuts[10].elevation_deg, 19.51171875);
  EXPECT_EQ(scan->coverage_pattern.elevation_cuts[8].waveform,
            Waveform::ContiguousDopplerWithoutAmbiguityResolution);

  ASSERT_EQ(scan->sweeps.size(), 11u);
  std::size_t radials = 0;
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(scan->sweeps[i].radials.size(), i < 4 ? 720u : 360u) << i;
    radials += scan->sweeps[i].radials.size();
  }
  EXPECT_EQ(radials, 5400u);
  // No seventh moment in this older volume, and its ZDR is 8-bit.
  EXPECT_EQ(slots_of(scan->sweeps[0]), "REF ZDR PHI RHO");
  EXPECT_EQ(slots_of(scan->sweeps[3]), "REF VEL SW");
  EXPECT_EQ(slots_of(scan->sweeps[4]), "REF VEL SW ZDR PHI RHO");
  expect_geometry(scan->sweeps[0], MomentSlot::DifferentialReflectivity, {1192, 2125, 250, 8});
  expect_geometry(scan->sweeps[0], MomentSlot::DifferentialPhase, {1192, 2125, 250, 16});
  expect_geometry(scan->sweeps[2], MomentSlot::Reflectivity, {1632, 2125, 250, 8});
  expect_geometry(scan->sweeps[10], MomentSlot::Velocity, {232, 2125, 250, 8});

  EXPECT_EQ(code_at(*scan, 0, 0, MomentSlot::Reflectivity, 0), 50);
  EXPECT_EQ(code_at(*scan, 1, 200, MomentSlot::Velocity, 50), 116);
  EXPECT_EQ(code_at(*scan, 1, 200, MomentSlot::SpectrumWidth, 50), 131);
  EXPECT_EQ(code_at(*scan, 2, 100, MomentSlot::DifferentialReflectivity, 40), 146);
  EXPECT_EQ(code_at(*scan, 4, 10, MomentSlot::DifferentialPhase, 100), 174);
  EXPECT_EQ(code_at(*scan, 10, 359, MomentSlot::CorrelationCoefficient, 20), 2);

  expect_tilts(*scan, {0.527, 1.450, 2.417, 3.384, 4.307, 6.021, 9.888, 14.590, 19.512});
}

// The volume time is the header's date and time; the names of the files
// (and of the chunks) carry the same time to the second, apart from KLBB,
// whose header says 15:00:26 while its name says 150025.
TEST(DecodeRealVolume, VolumeTimeIsTheHeaderDateAndTime) {
  struct Case {
    const char* file;
    const char* utc;
  };
  for (const Case c : {Case{"level2/KLOT20220317_000842_V06", "2022-03-17 00:08:42.596"},
                       Case{"level2/KLBB20160601_150025_V06", "2016-06-01 15:00:26.000"}}) {
    GUSTLINE_REQUIRE_DATA(path, c.file);
    const auto scan = decode_archive_volume(read_file(path));
    ASSERT_TRUE(scan.has_value()) << debug_string(scan.error());
    ASSERT_TRUE(scan->volume_time.has_value()) << c.file;
    EXPECT_EQ(utc_text(*scan->volume_time), c.utc) << c.file;
  }
}

TEST(DecodeRealVolume, AVolumeCutOffMidRecordGivesItsCompleteRecords) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  Bytes file = read_file(path);
  file.resize(file.size() * 3 / 5);
  const auto scan = decode_archive_volume(file);
  ASSERT_TRUE(scan.has_value()) << debug_string(scan.error());
  std::size_t radials = 0;
  for (const auto& s : scan->sweeps) radials += s.radials.size();
  // Whole records of 120 radials only, and fewer than the full 6,480.
  EXPECT_GT(radials, 0u);
  EXPECT_LT(radials, 6480u);
  EXPECT_EQ(radials % 120, 0u);
  EXPECT_EQ(scan->coverage_pattern.number, 35);
}

std::vector<fs::path> chunk_files(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) files.push_back(e.path());
  std::ranges::sort(files);
  return files;
}

TEST(DecodeRealChunks, TheScanGrowsChunkByChunkToTheWholeVolume) {
  GUSTLINE_REQUIRE_DATA(dir, "level2/chunks-KLOT");
  const auto files = chunk_files(dir);
  ASSERT_EQ(files.size(), 55u);
  ASSERT_TRUE(files.front().filename().string().ends_with("-S"));
  ASSERT_TRUE(files.back().filename().string().ends_with("-E"));

  std::vector<ChunkData> chunks;
  chunks.push_back(ChunkData::start(read_file(files.front())));
  // The start chunk alone: metadata, the pattern and no radials.
  const auto first = decode_volume_records_to_scan(chunks);
  ASSERT_TRUE(first.has_value()) << debug_string(first.error());
  EXPECT_TRUE(first->sweeps.empty());
  EXPECT_FALSE(first->site.has_value());
  EXPECT_EQ(first->coverage_pattern.number, 35);
  EXPECT_EQ(first->coverage_pattern.elevation_cuts.size(), 12u);
  // The start chunk's header time, which the chunk names carry to the second.
  ASSERT_TRUE(first->volume_time.has_value());
  EXPECT_EQ(utc_text(*first->volume_time), "2026-03-28 20:14:57.447");

  // Each chunk alone after the start chunk: 120 radials of one elevation,
  // the elevation numbers rising through the volume.
  std::uint8_t last_elevation = 1;
  for (std::size_t i = 1; i < files.size(); ++i) {
    chunks.push_back(ChunkData::record(read_file(files[i])));
    const ChunkData pair[] = {chunks.front(), chunks.back()};
    const auto scan = decode_volume_records_to_scan(pair);
    ASSERT_TRUE(scan.has_value()) << files[i] << ": " << debug_string(scan.error());
    ASSERT_EQ(scan->sweeps.size(), 1u) << files[i];
    EXPECT_EQ(scan->sweeps[0].radials.size(), 120u) << files[i];
    EXPECT_GE(scan->sweeps[0].elevation_number, last_elevation) << files[i];
    EXPECT_EQ(scan->volume_time, first->volume_time) << files[i];
    last_elevation = scan->sweeps[0].elevation_number;
  }
  EXPECT_EQ(last_elevation, 12);

  // The whole list so far, chunk by chunk across the first elevation and into
  // the second (chunk 007 ends the first elevation), then at later points.
  auto decode_first = [&](std::size_t n) {
    auto scan = decode_volume_records_to_scan(std::span(chunks).first(n));
    EXPECT_TRUE(scan.has_value()) << n << ": " << debug_string(scan.error());
    return scan.value_or(RadarScan{});
  };
  for (std::size_t n = 2; n <= 9; ++n) {
    const RadarScan scan = decode_first(n);
    ASSERT_TRUE(scan.site.has_value());
    EXPECT_EQ(site_identifier(*scan.site), "KLOT");
    ASSERT_EQ(scan.sweeps.size(), n <= 7 ? 1u : 2u) << n;
    EXPECT_EQ(scan.sweeps[0].radials.size(), std::min<std::size_t>(n - 1, 6) * 120) << n;
    if (n == 7) {
      EXPECT_EQ(scan.sweeps[0].radials.back().radial_status.kind, RadialStatusKind::ElevationEnd);
    }
    if (n > 7) {
      EXPECT_EQ(scan.sweeps[1].radials.size(), (n - 7) * 120) << n;
    }
  }
  const RadarScan half = decode_first(31);  // through chunk 031, the end of elevation 5
  ASSERT_EQ(half.sweeps.size(), 5u);
  EXPECT_EQ(half.sweeps[4].radials.size(), 720u);

  // The same records as one archive volume decode to the same scan.
  Bytes volume = read_file(files.front());
  for (std::size_t i = 1; i < files.size(); ++i) {
    const Bytes rec = read_file(files[i]);
    volume.insert(volume.end(), rec.begin(), rec.end());
  }
  const auto whole = decode_archive_volume(volume);
  const auto chunked = decode_volume_records_to_scan(chunks);
  ASSERT_TRUE(whole.has_value() && chunked.has_value());
  EXPECT_TRUE(*whole == *chunked);
  EXPECT_EQ(whole->sweeps.size(), 12u);
}

// A volume cut inside a record is never a plain success: with no whole radial
// record it fails, with some it is a partial scan that says so.
TEST(DecodeRealVolume, TruncatedVolumesSayTheyAreCut) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  const Bytes file = read_file(path);
  const auto whole = decode_archive_volume(file);
  ASSERT_TRUE(whole);
  EXPECT_FALSE(whole->partial);
  EXPECT_TRUE(whole->warning.empty());

  // 72 KB: the metadata record and part of the first radial record.
  const auto early = decode_archive_volume(ByteView(file).first(72 * 1024));
  ASSERT_FALSE(early);
  const auto* cut = std::get_if<RadarDataError::TruncatedRecord>(&early.error().value);
  ASSERT_NE(cut, nullptr) << describe(early.error());
  EXPECT_EQ(cut->actual, 72u * 1024);
  EXPECT_GT(cut->expected, cut->actual);

  const auto half = decode_archive_volume(ByteView(file).first(file.size() / 2));
  ASSERT_TRUE(half) << describe(half.error());
  EXPECT_TRUE(half->partial);
  EXPECT_NE(half->warning.find(fmt::format("the file ends at byte {}", file.size() / 2)), std::string::npos)
      << half->warning;
  EXPECT_LT(half->sweeps.size(), whole->sweeps.size());
  EXPECT_FALSE(half->sweeps.empty());

  // Cut inside a length prefix.
  std::size_t boundary = 0;
  const auto records = volume_records(file);
  ASSERT_TRUE(records);
  for (const auto& r : *records) {
    boundary = static_cast<std::size_t>(r.data() + r.size() - file.data());
    if (boundary > file.size() / 2) break;
  }
  const auto in_prefix = decode_archive_volume(ByteView(file).first(boundary + 2));
  ASSERT_TRUE(in_prefix);
  EXPECT_TRUE(in_prefix->partial);
  EXPECT_NE(in_prefix->warning.find(fmt::format("needs {}", boundary + 4)), std::string::npos);
}

// One record whose bzip2 data is damaged costs that record, not the volume:
// the rest decodes, and the scan says which record was left out.
TEST(DecodeRealVolume, ACorruptRecordIsLeftOutAndNamed) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  const Bytes file = read_file(path);
  const auto whole = decode_archive_volume(file);
  ASSERT_TRUE(whole);
  const auto records = volume_records(file);
  ASSERT_TRUE(records && records->size() > 10);
  const auto radial_count = [](const RadarScan& scan) {
    std::size_t n = 0;
    for (const auto& sweep : scan.sweeps) n += sweep.radials.size();
    return n;
  };

  for (const std::size_t index : {std::size_t{0}, std::size_t{7}}) {
    SCOPED_TRACE(index);
    const auto lost = decode_volume_record((*records)[index], /*keep_legacy=*/true);
    ASSERT_TRUE(lost);
    Bytes damaged = file;
    // Bytes in the middle of the record's compressed blocks: its block check fails.
    const auto at =
        static_cast<std::size_t>((*records)[index].data() - file.data()) + (*records)[index].size() / 2;
    for (std::size_t k = 0; k < 16; ++k) damaged[at + k] ^= 0x5a;
    ASSERT_FALSE(decode_volume_record(volume_records(damaged)->at(index), true));

    const auto scan = decode_archive_volume(damaged);
    ASSERT_TRUE(scan) << describe(scan.error());
    EXPECT_TRUE(scan->partial);
    EXPECT_NE(scan->warning.find(fmt::format("record {} does not decompress", index)), std::string::npos)
        << scan->warning;
    EXPECT_EQ(radial_count(*scan), radial_count(*whole) - lost->radials.size());
    EXPECT_FALSE(scan->sweeps.empty());
    if (index == 0) {
      // The metadata record carried the coverage pattern: its number comes
      // from the radials, and the warning says the cuts are unknown.
      EXPECT_EQ(scan->coverage_pattern.number, whole->coverage_pattern.number);
      EXPECT_EQ(scan->coverage_pattern.kind, whole->coverage_pattern.kind);
      EXPECT_TRUE(scan->coverage_pattern.elevation_cuts.empty());
      EXPECT_NE(scan->warning.find(fmt::format("the coverage pattern message is missing: pattern {} from the "
                                               "radials, its cuts unknown",
                                               whole->coverage_pattern.number)),
                std::string::npos)
          << scan->warning;
    } else {
      EXPECT_EQ(scan->coverage_pattern, whole->coverage_pattern);
    }
  }

  // With every radial record damaged nothing is left: the first damage is the error.
  Bytes ruined = file;
  for (std::size_t i = 0; i < records->size(); ++i) {
    const auto at = static_cast<std::size_t>((*records)[i].data() - file.data()) + (*records)[i].size() / 2;
    for (std::size_t k = 0; k < 16 && at + k < ruined.size(); ++k) ruined[at + k] ^= 0x5a;
  }
  const auto none = decode_archive_volume(ruined);
  ASSERT_FALSE(none);
  EXPECT_EQ(describe(none.error()), "data file IO error");
  EXPECT_EQ(error_source(none.error()).value_or(""),
            fmt::format("no sweep is left: records 0-{} do not decompress (bzip2: corrupt compressed data); "
                        "their radials are left out",
                        records->size() - 1));
}

// Every compressed record of the real volumes and of the real chunk set is
// read by the decoder's own bzip2 reader itself (not handed to libbz2) and
// comes out as libbz2 reads it.
TEST(DecodeRealVolume, TheOwnBzip2ReaderReadsEveryRealRecordAsLibbz2Does) {
  std::vector<Bytes> records;
  for (const char* name : {"level2/KLOT20220317_000842_V06", "level2/KLBB20160601_150025_V06"}) {
    GUSTLINE_REQUIRE_DATA(path, name);
    const Bytes file = read_file(path);
    const auto split = volume_records(file);
    ASSERT_TRUE(split) << name;
    for (const auto& r : *split) records.emplace_back(r.begin(), r.end());
  }
  GUSTLINE_REQUIRE_DATA(chunks, "level2/chunks-KLOT");
  for (const auto& entry : fs::directory_iterator(chunks)) {
    const Bytes chunk = read_file(entry.path());
    if (entry.path().filename().string().ends_with("-S")) {
      const auto split = volume_records(chunk);
      ASSERT_TRUE(split);
      for (const auto& r : *split) records.emplace_back(r.begin(), r.end());
    } else {
      records.push_back(chunk);
    }
  }
  base::DecompressWorkspace library(base::Bzip2Reader::library);
  Bytes out;
  std::vector<std::uint32_t> links, back;
  Bytes block;
  base::Bzip2Scratch scratch;
  std::size_t compressed = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    if (!is_compressed_record(records[i])) continue;
    ++compressed;
    const ByteView stream = ByteView(records[i]).subspan(4);
    base::Bzip2Read read;
    const bool own = base::read_bzip2_stream(
        stream, kMaxDecompressedRecordBytes,
        [&](std::size_t n) {
          if (out.size() < n) out.resize(n);
          return out.data();
        },
        [&](std::size_t n) {
          links.resize(n);
          back.resize(n);
          block.resize(n);
          scratch = {links.data(), back.data(), block.data(), n};
          return &scratch;
        },
        read);
    ASSERT_TRUE(own);
    const auto reference =
        base::decompress_into(base::Compression::bzip2, stream, library, kMaxDecompressedRecordBytes);
    ASSERT_TRUE(reference.result.ok());
    EXPECT_EQ(read.consumed, reference.result.consumed);
    ASSERT_EQ(read.produced, reference.output.size());
    EXPECT_TRUE(std::equal(reference.output.begin(), reference.output.end(), out.begin()));
  }
  EXPECT_GT(compressed, 100u);
}

// The first sweep before the volume: for every tilt of both volumes, the
// scan handed over first holds exactly the whole volume's sweeps of the
// picked cuts, stopping there gives that scan, and going on gives the scan
// the whole decode gives.
TEST(DecodeRealVolume, TheAskedSweepComesFirstAndEqualsTheWholeVolumes) {
  for (const char* name : {"level2/KLOT20220317_000842_V06", "level2/KLBB20160601_150025_V06"}) {
    GUSTLINE_REQUIRE_DATA(path, name);
    SCOPED_TRACE(name);
    const Bytes file = read_file(path);
    const auto whole = decode_archive_volume(file);
    ASSERT_TRUE(whole);
    const auto tilts = scan_tilt_angles(whole->sweeps);
    ASSERT_GE(tilts.size(), 5u);
    for (std::size_t t = 0; t < tilts.size(); ++t) {
      SCOPED_TRACE(t);
      const auto numbers = first_cuts_at_tilt(whole->coverage_pattern, t);
      ASSERT_FALSE(numbers.empty());
      std::vector<RadarSweep> expected;
      for (const auto& sweep : whole->sweeps) {
        if (std::ranges::find(numbers, sweep.elevation_number) != numbers.end()) expected.push_back(sweep);
      }
      ASSERT_EQ(expected.size(), numbers.size());
      // The picked cuts lie at the tilt the whole scan counts.
      for (const auto& sweep : expected) EXPECT_NEAR(*sweep_elevation_deg(sweep), tilts[t], 0.15);

      int calls = 0;
      const auto wanted = [t](const CoveragePattern& p) { return first_cuts_at_tilt(p, t); };
      const auto first = decode_archive_volume_sweep_first(file, wanted, [&](const RadarScan& scan) {
        ++calls;
        EXPECT_EQ(scan.sweeps, expected);
        EXPECT_EQ(scan.coverage_pattern, whole->coverage_pattern);
        EXPECT_EQ(scan.site, whole->site);
        EXPECT_EQ(scan.volume_time, whole->volume_time);
        return AfterFirstSweep::Stop;
      });
      ASSERT_TRUE(first);
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(first->sweeps, expected);
    }
    int calls = 0;
    const auto rest = decode_archive_volume_sweep_first(
        file, [](const CoveragePattern& p) { return first_cuts_at_tilt(p, 0); },
        [&](const RadarScan&) {
          ++calls;
          return AfterFirstSweep::Continue;
        });
    ASSERT_TRUE(rest);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rest->sweeps, whole->sweeps);
    EXPECT_EQ(rest->coverage_pattern, whole->coverage_pattern);
    EXPECT_FALSE(rest->partial);
  }
}

// The sweep handed over first says what its own records lost, as the whole
// decode does: a cut that takes its cuts, a damaged record among them. A
// record lost far from the picked cuts costs them nothing and leaves them whole.
TEST(DecodeRealVolume, TheSweepHandedFirstSaysWhatItLost) {
  GUSTLINE_REQUIRE_DATA(path, "level2/KLOT20220317_000842_V06");
  const Bytes file = read_file(path);
  const auto records = volume_records(file);
  ASSERT_TRUE(records && records->size() > 20);
  const auto damage_record = [&](std::size_t index) {
    Bytes damaged = file;
    const auto at =
        static_cast<std::size_t>((*records)[index].data() - file.data()) + (*records)[index].size() / 2;
    for (std::size_t k = 0; k < 16; ++k) damaged[at + k] ^= 0x5a;
    return damaged;
  };
  struct Case {
    std::string what;
    Bytes bytes;
    bool partial;
    std::string names;  // in the warning
  };
  const Case cases[] = {
      {"cut to a tenth", Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 10)), true,
       fmt::format("volume is cut short: the file ends at byte {}", file.size() / 10)},
      {"record 2 damaged", damage_record(2), true, "record 2 does not decompress (bzip2: "},
      {"the last record damaged", damage_record(records->size() - 1), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int calls = 0;
    const auto first = decode_archive_volume_sweep_first(
        c.bytes, [](const CoveragePattern& p) { return first_cuts_at_tilt(p, 0); },
        [&](const RadarScan& scan) {
          ++calls;
          EXPECT_EQ(scan.partial, c.partial) << scan.warning;
          return AfterFirstSweep::Stop;
        });
    ASSERT_TRUE(first) << describe(first.error());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(first->sweeps.empty());
    EXPECT_EQ(first->partial, c.partial) << first->warning;
    if (c.partial) {
      EXPECT_NE(first->warning.find(c.names), std::string::npos) << first->warning;
    } else {
      EXPECT_EQ(first->warning, "");
    }
  }
}

}  // namespace
}  // namespace radar_archive
