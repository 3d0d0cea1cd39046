#pragma once
// The "Tornado climatology" window's body for a clicked point: the tornadoes
// recorded within 25 miles with their counts per rating and the first fifty
// listed, then the warning history of the point's county. The view model
// holds every text; the body draws it and returns the CSV request of the
// tornado list, if any.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/widgets/csv_export.hpp"
#include "app/ui/widgets/value_widgets.hpp"
#include "dezova/feeds/alerts/warning_history.hpp"
#include "dezova/feeds/reports/tornado_database.hpp"

namespace gustline {

struct TornadoClimatologyInputs {
  std::optional<std::pair<double, double>> point{};  // latitude, longitude
  bool tornadoes_loading = false;
  std::optional<std::string> tornado_error{};
  std::span<const dezova::TornadoTrack> tornadoes{};
  const dezova::WarningHistory* history = nullptr;
  bool history_pending = false;
};

inline constexpr std::size_t kClimatologyListed = 50;
inline constexpr std::size_t kClimatologyTopEvents = 8;

// The rating and history cards are the value cards the other point windows draw.
using ClimatologyCard = ValueCard;

struct TornadoClimatologyView {
  std::optional<std::string> header{};        // "Within 25 mi of …"
  bool loading = false;
  std::optional<std::string> error{};         // "Load failed: …"
  std::string summary{};                      // "{} tornadoes on record"
  std::vector<ClimatologyCard> ratings{};     // EF0 .. EF5, Unk
  std::vector<std::string> lines{};           // the first fifty
  std::optional<std::string> more{};          // "… and {} more"
  // Warning history: a note, the loading row, or cards and event lines.
  std::optional<std::string> history_note{};  // "Warning history unavailable." / "No warnings on record here."
  bool history_loading = false;
  std::vector<ClimatologyCard> history_cards{};
  std::vector<std::string> top_events{};      // "{} × {}"
};

TornadoClimatologyView tornado_climatology_view(const TornadoClimatologyInputs& in);
// While the database loads: a spinner and "Loading SPC tornado database
// (1950–2022)…".
void show_tornado_loading_line();
// "{n} tornadoes on record", then "Copy CSV" and "Save CSV…" at the right
// end of the row, "Save CSV…" outermost; the request of the whole list.
std::optional<CsvExportRequest> show_tornado_count_row(const std::string& summary,
                                                       std::span<const dezova::TornadoTrack> tornadoes);
// Draws the view; the CSV request of the whole list, when a button was pressed.
std::optional<CsvExportRequest> tornado_climatology_body(const TornadoClimatologyView& view,
                                                         std::span<const dezova::TornadoTrack> tornadoes);

}  // namespace gustline
