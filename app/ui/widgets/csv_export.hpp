#pragma once
// "Save CSV…" and "Copy CSV": the pair every window with a table of numbers
// offers. The body builds the table's text only when a button is pressed and
// returns it as a request; the frame saves it through the save dialog off the
// frame (written whole) or puts it on the clipboard.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dezova/analysis/cross_section.hpp"
#include "dezova/feeds/reports/tornado_database.hpp"

namespace gustline {

struct CsvExportSpec {
  std::string_view file_name;  // "tornadoes.csv"
  std::string_view tooltip;
};
inline constexpr CsvExportSpec kCrossSectionCsv{"xsection.csv", "The sampled grid, top row first"};
inline constexpr CsvExportSpec kStormCellsCsv{"cells.csv", "Every row, current sort"};
inline constexpr CsvExportSpec kTornadoCsv{"tornadoes.csv", "Every tornado on record here, not just the first 50"};
inline constexpr CsvExportSpec kVerificationCsv{"verify.csv", "Stats, warnings and reports"};
inline constexpr CsvExportSpec kSoundingCsv{"sounding.csv", "The indices, then the profile they came from"};

struct CsvExportRequest {
  std::string file_name{};
  std::string text{};
  bool save = false;  // false: copy
  friend bool operator==(const CsvExportRequest&, const CsvExportRequest&) = default;
};

std::optional<CsvExportRequest> show_csv_export_buttons(const CsvExportSpec& spec,
                                                        const std::function<std::string()>& text);
// The same pair at the right end of the row the last item began, laid out
// from the right: "Save CSV…" outermost, "Copy CSV" to its left.
std::optional<CsvExportRequest> show_csv_export_buttons_at_row_end(const CsvExportSpec& spec,
                                                                   const std::function<std::string()>& text);

// "height_km" and the distances along the section, then one line per row,
// top first: its height and the samples (empty where none).
std::string write_cross_section_csv(const dezova::CrossSection& grid);
// "year,mag,start_lat,start_lon,end_lat,end_lon" and one line per tornado.
std::string write_tornado_csv(std::span<const dezova::TornadoTrack> tornadoes);

}  // namespace gustline
