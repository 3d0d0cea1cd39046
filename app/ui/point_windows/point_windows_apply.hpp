#pragma once
// The one writer of the record for the point windows: their fetch starts
// (the forecast discussion of the active pane's office, the Forecast tool's
// forecast, observation and river gauge of a clicked point, the model and
// balloon soundings, the tropical products) and their answers' intake, each
// answer taken once; the popover's nowcast; and what the windows answered,
// the product reader's page among it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/actions/action_host.hpp"
#include "app/state/app_parts.hpp"
#include "app/ui/point_windows/point_windows_body.hpp"
#include "base/result.hpp"

namespace gustline {

// The discussion of the office serving the active pane's radar; "no site
// selected" (and nothing started) without a known site.
void start_forecast_discussion_fetch(AppUi& ui, const AppMapState& map, const AppServices& services);

// Opens the Forecast popover at the point and asks for what its 0.05° cell
// does not hold fresh (900 s): the forecast, the nearest observation and the
// nearest river gauge.
void start_point_forecast(AppUi& ui, const AppServices& services, double lon, double lat,
                          std::chrono::steady_clock::time_point now);

// Takes the answers that have arrived: the discussion, the forecast (into its
// cell's cache; an error only into the popover), the observation, the
// gauge (whatever the look-up sent) and the observed sounding.
void take_point_window_answers(AppUi& ui, std::chrono::steady_clock::time_point now);

// The model sounding of the Sounding tool's point, if there is one: opens
// the sounding window as loading and drops the answer of any earlier request.
void start_model_sounding(AppUi& ui, const AppServices& services);

// The model sounding at the point and the balloon sounding of the nearest
// upper-air station within 800 km; the hour goes back to f00. A new click
// drops the late answer of the last; a point with no station within 800 km
// keeps only its model sounding (no label, nothing in flight).
void start_sounding_at(AppUi& ui, const AppMapState& map, const AppServices& services, double lon, double lat);

// The advisory (0) or discussion (1) text of the storm keyed `key` for the
// product reader; without a published address the reader's error says so.
void open_tropical_product(AppUi& ui, const AppFeeds& feeds, const AppServices& services, std::string_view key,
                           std::uint8_t kind);

// Takes the one answer of the model sounding and of the product text.
void take_point_answers(AppUi& ui);

// The nowcast of the open Forecast popover: sampled again when the active
// pane's volume, the point or the storms' mean motion changed; dropped while
// the pane shows the archive.
void update_point_nowcast(AppUi& ui, const AppMapState& map, const AppFeeds& feeds, const AppServices& services);

// Writes the reader's page into `cache` (whole, atomically; off the frame):
// the page's absolute path, or why it was not written (also the warning
// "reader failed: …").
base::Result<std::string> write_product_reader_page(const ProductReaderRequest& request,
                                                    const std::optional<std::filesystem::path>& cache);
// "Read": the page written off the frame by the record's file writer, its
// file address opened once the answer is taken (`take_product_reader_pages`);
// a page that could not be written is said in a toast (one the browser did
// not take is said by the host).
void open_product_reader_or_say(AppUi& ui, AppServices& services, const ProductReaderRequest& request,
                                ActionHost& host);
// Each frame: the pages written since, opened, or the toast of one that was not.
void take_product_reader_pages(AppUi& ui, ActionHost& host);

// The discussion's Refresh fetches again; the tropical window's storm and
// product kept and its product asked for; the sounding's switch kept, its
// hour asked for again; "Read" opens the reader; a CSV request saves.
void apply_point_windows_outcome(AppUi& ui, const AppMapState& map, const AppFeeds& feeds, AppServices& services,
                                 const PointWindowsOutcome& outcome, ActionHost& host);

}  // namespace gustline
