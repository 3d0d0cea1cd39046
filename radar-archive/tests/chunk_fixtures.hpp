#pragma once
// Synthetic real-time volumes for the walker and the live stream: a start
// chunk carrying a coverage pattern, and record chunks tagged with their
// volume and sequence so a test can tell which chunk reached a decode.

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "radar-archive/tests/level2_writer.hpp"

namespace chunk_fixtures {

using level2_writer::Bytes;

// `super_res` cuts of half-degree radials (six chunks each), then `plain`
// cuts (three chunks each), climbing from about 0.5 degree by 0.5 per cut.
inline std::vector<level2_writer::Cut> cuts(int super_res, int plain) {
  std::vector<level2_writer::Cut> out;
  for (int i = 0; i < super_res + plain; ++i) {
    level2_writer::Cut c;
    c.angle_code = static_cast<std::uint16_t>(static_cast<int>((0.5 + 0.5 * i) * 32768 / 180) & 0xFFF8);
    c.super_res = i < super_res ? 11 : 0;
    out.push_back(c);
  }
  return out;
}

// A start chunk: volume header (its date word holds `tag`) and one
// compressed metadata record with the pattern.
inline Bytes start_chunk(std::uint16_t pattern, const std::vector<level2_writer::Cut>& pattern_cuts,
                         std::uint32_t tag = 0) {
  auto bytes = level2_writer::volume({level2_writer::record(level2_writer::message5(pattern, pattern_cuts))});
  for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(tag >> (24 - 8 * i));
  return bytes;
}

// A record chunk that only the walker reads: length, "BZ", then the tag.
inline Bytes tagged_record(const std::string& tag) {
  level2_writer::Out o;
  o.u32(static_cast<std::uint32_t>(2 + tag.size())).text("BZ", 2).text(tag.data(), tag.size());
  return o.b;
}

// The tag of a payload made by the two writers above: "v/s".
inline std::string payload_tag(const std::uint8_t* data, std::size_t size) {
  if (size >= 3 && data[0] == 'A' && data[1] == 'R' && data[2] == '2' && size >= 16) {
    std::uint32_t tag = 0;
    for (int i = 0; i < 4; ++i) tag = (tag << 8) | data[12 + i];
    return fmt::format("{}/1", tag);
  }
  if (size > 6) return std::string(reinterpret_cast<const char*>(data) + 6, size - 6);
  return "?";
}

inline std::string text(const Bytes& b) {
  return std::string(b.begin(), b.end());
}

// "YYYYMMDD-HHMMSS-NNN-L".
inline std::string chunk_name(std::chrono::sys_seconds start, std::uint64_t sequence, char letter) {
  return fmt::format("{:%Y%m%d-%H%M%S}-{:03}-{}", start, sequence, letter);
}

}  // namespace chunk_fixtures
