#pragma once
// One entry per parser, each over that parser's public functions. libFuzzer
// drives them from fuzz/driver/ in the clang build (scripts/fuzz); the replay
// test feeds them the corpus and the regressions in the ordinary build.
//
// Each entry returns 0 when the input decoded and 1 when the parser rejected
// it with an error. Memory errors, undefined behaviour and uncaught
// exceptions are left to the sanitizers and the harness to report.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gustline::fuzz {

inline constexpr int kDecoded = 0;
inline constexpr int kRejected = 1;

int fuzz_level2_volume(const std::uint8_t* data, std::size_t size);
int fuzz_level2_chunks(const std::uint8_t* data, std::size_t size);
int fuzz_level3_product(const std::uint8_t* data, std::size_t size);
int fuzz_level3_storm_table(const std::uint8_t* data, std::size_t size);
int fuzz_grib(const std::uint8_t* data, std::size_t size);
int fuzz_hdf5(const std::uint8_t* data, std::size_t size);
int fuzz_odim(const std::uint8_t* data, std::size_t size);
int fuzz_settings_text(const std::uint8_t* data, std::size_t size);
int fuzz_settings_salvage(const std::uint8_t* data, std::size_t size);
int fuzz_geojson(const std::uint8_t* data, std::size_t size);
int fuzz_color_table(const std::uint8_t* data, std::size_t size);
int fuzz_json_reader(const std::uint8_t* data, std::size_t size);
int fuzz_placefile(const std::uint8_t* data, std::size_t size);
int fuzz_surface_fronts(const std::uint8_t* data, std::size_t size);
int fuzz_recon_bulletin(const std::uint8_t* data, std::size_t size);
int fuzz_spotter_feed(const std::uint8_t* data, std::size_t size);
int fuzz_product_text(const std::uint8_t* data, std::size_t size);
int fuzz_feed_json(const std::uint8_t* data, std::size_t size);
int fuzz_glm_flashes(const std::uint8_t* data, std::size_t size);
int fuzz_aviation_text(const std::uint8_t* data, std::size_t size);
int fuzz_station_tables(const std::uint8_t* data, std::size_t size);
int fuzz_report_replies(const std::uint8_t* data, std::size_t size);
int fuzz_idx_inventory(const std::uint8_t* data, std::size_t size);
int fuzz_vector_tile(const std::uint8_t* data, std::size_t size);
int fuzz_picture(const std::uint8_t* data, std::size_t size);
int fuzz_mjpeg_stream(const std::uint8_t* data, std::size_t size);
int fuzz_share_datagram(const std::uint8_t* data, std::size_t size);
int fuzz_serve_request(const std::uint8_t* data, std::size_t size);

using Entry = int (*)(const std::uint8_t*, std::size_t);

struct Target {
  std::string_view name;  // the folder name under fuzz/corpus and fuzz/regressions
  Entry entry;
};

// Every target, in a fixed order.
std::span<const Target> targets();

// Inputs that carry several documents (the chunks of a volume, the four
// products of a storm table) hold each as a 4-byte big-endian length and its
// bytes. A length past the end takes what is left; fewer than 4 bytes left
// end the parts.
std::optional<std::span<const std::uint8_t>> next_part(std::span<const std::uint8_t>& rest);

// The input of a text format, as the bytes stand.
inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace gustline::fuzz
