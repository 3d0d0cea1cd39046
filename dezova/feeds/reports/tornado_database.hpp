#pragma once
// The national tornado database: one CSV row per recorded tornado since 1950
// with its date, rating and the start and end points of its track. Read here
// into plain track records; the climatology views pick the tracks near a
// place, the map draws them as segments.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/http.hpp"
#include "base/result.hpp"

namespace dezova {

struct TornadoTrack {
  double slat = 0;  // start point, degrees
  double slon = 0;
  double elat = 0;  // end point; the start point when the row gives none
  double elon = 0;
  std::int32_t year = 0;   // 0 when unreadable
  std::uint8_t month = 0;  // 1..12, 0 when unreadable
  std::uint8_t day = 0;    // 1..31, 0 when unreadable
  std::int8_t mag = -1;    // F or EF rating 0..5; -1 unknown (the file's -9 and the rest)
  bool operator==(const TornadoTrack&) const = default;
};

// The file's name in the cache folder, and where the service publishes it.
inline constexpr std::string_view kTornadoDatabaseFile = "torclimo_1950-2022.csv";
inline constexpr std::string_view kTornadoDatabasePath = "/wcm/data/1950-2022_actual_tornadoes.csv";

// The tracks of the file's text in row order; rows that cannot be used are
// left out. Fields may be quoted (a quoted comma stays in its field).
std::vector<TornadoTrack> parse_spc_tornado_csv(std::string_view text);

// Whether a text is the whole database as published: its header names the
// columns read here at their places, and every row is complete (as many
// fields as the header, quotes closed, the last line ended). A download cut
// short or an error page fails with the reason.
base::Status check_tornado_csv(std::string_view text);

// One GET of the published file, the body as text (no check of what it holds).
base::Result<std::string> download_tornado_database(const base::HttpClient& client);

// The database from the cache copy at `cache_path`, or downloaded once and
// kept there (replaced atomically). A cache copy that does not pass
// check_tornado_csv is fetched again; a download that does not pass it is an
// error and is never written. Blocks.
base::Result<std::vector<TornadoTrack>> load_tornado_database(
    const std::optional<std::filesystem::path>& cache_path, const base::HttpClient& client);

}  // namespace dezova
