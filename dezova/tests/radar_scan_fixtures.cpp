/*
 * Builds small radar records for tests and loads real volumes from shared test data. The builders
 * fill only the fields given or fixed here and leave the rest at their defaults. Real volumes sit
 * in a process-wide cache behind one mutex, so tests share the same decoded scan.
 */
#include "dezova/tests/radar_scan_fixtures.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "radar-archive/volume/decode.hpp"
#include "test-support/data.hpp"

namespace dezova::scan_fixtures {

radar_archive::MomentData moment8(std::vector<std::uint8_t> words, float scale, float offset,
                                  std::int32_t first_gate_m, std::uint16_t interval_m) {
  radar_archive::MomentData m;
  // Counted before words is moved from below; the 16-bit count holds at most 65535 gates.
  m.gate_count = static_cast<std::uint16_t>(words.size());
  m.first_gate_range_m = first_gate_m;
  m.gate_interval_m = interval_m;
  m.word_size_bits = 8;
  m.scale = scale;
  m.offset = offset;
  m.values = std::move(words);
  return m;
}

std::uint8_t word8(float v, float scale, float offset) {
  // Rounds to the nearest word: 30 at scale 2, offset 66 gives 126. The cast wraps outside 0..255,
  // so default-coded values must stay within -33 to 94.5.
  return static_cast<std::uint8_t>(std::lround(v * scale + offset));
}

radar_archive::RadarRadial radial(float azimuth_deg, float elevation_deg, std::uint8_t elevation_number,
                                  std::int64_t time_ms) {
  radar_archive::RadarRadial r;
  r.azimuth_deg = azimuth_deg;
  r.azimuth_spacing_deg = 0.5f;
  r.elevation_deg = elevation_deg;
  r.elevation_number = elevation_number;
  r.collection_time_ms = time_ms;
  return r;
}

radar_archive::RadarSite site(float lat, float lon) {
  radar_archive::RadarSite s;
  s.identifier = {'K', 'T', 'S', 'T'};
  s.latitude_deg = lat;
  s.longitude_deg = lon;
  return s;
}

const radar_archive::RadarScan* real_volume(const char* name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<radar_archive::RadarScan>> cache;
  // Held through the decode, so concurrent callers of one name cannot decode it twice.
  std::lock_guard lock(mutex);
  auto& slot = cache[name];
  // A missing file or failed decode leaves the slot null, so the next call tries again.
  if (slot) return slot.get();
  const auto path = test_support::shared_data(std::filesystem::path("level2") / name);
  if (!path) return nullptr;
  std::ifstream in(*path, std::ios::binary);
  const radar_archive::Bytes bytes(std::istreambuf_iterator<char>(in), {});
  auto scan = radar_archive::decode_archive_volume(bytes);
  if (!scan) return nullptr;
  slot = std::make_unique<radar_archive::RadarScan>(std::move(*scan));
  return slot.get();
}

}  // namespace dezova::scan_fixtures
