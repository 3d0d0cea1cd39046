#pragma once
// The frame's share of the point windows: the Sounding and Climatology
// tools' starts, the
// Forecast popover with its next-hour nowcast, the "Point Sounding",
// "Forecast Discussion" and "Tropical products" windows, and the product
// reader's page in the cache folder.

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/pane/overlays/radar_alerts.hpp"
#include "app/state/point_windows.hpp"
#include "app/ui/windows/product_text.hpp"
#include "base/clock.hpp"
#include "base/result.hpp"
#include "dezova/analysis/sweep_image.hpp"
#include "dezova/products/level3/storm_cell.hpp"

namespace gustline {

struct App;
class ActionHost;

// The model sounding at the point and the balloon sounding of the nearest
// upper-air station within 800 km; the hour goes back to f00. A new click
// drops the late answer of the last; a point with no station within 800 km
// keeps only its model sounding (no label, nothing in flight).
void start_sounding_at(App& app, double lon, double lat);

// Opens the Climatology window at the point: the warning history up to `now`'s
// day is asked for, and the tornado tracks within 40 km are selected at once
// when the database is loaded, or once its load (started here) lands.
void start_climatology_at(App& app, double lon, double lat, base::SysTime now);

// "<volume>|<lon>,<lat>|<dir>,<speed>": what a nowcast was sampled for.
std::string nowcast_key_of(std::string_view volume, double lon, double lat, const CellMotion& motion);
// 61 samples, minute 0 at the point, each from where the motion brings the
// echo over the point that many minutes later; none at 1 kt or less.
std::optional<std::vector<NowcastSample>> sample_nowcast(const dezova::SweepImage& image, double lon, double lat,
                                                         const CellMotion& motion);

// Writes the reader's page into the cache folder (whole, atomically) and
// opens its file address; a failure is the warning "reader failed: …".
// Gives the page's path when it was written, or why it was not.
base::Result<std::string> open_product_reader(const ProductReaderRequest& request, ActionHost& host);
// The same for "Read": a page that could not be written is said in a toast
// (one the browser did not take is said by the host).
void open_product_reader_or_say(App& app, const ProductReaderRequest& request, ActionHost& host);

// Once a frame, after the warning windows: each window's answers taken,
// then the discussion, tropical, sounding and forecast windows drawn and
// their requests applied.
void point_windows_phase(App& app, ActionHost& host, std::chrono::steady_clock::time_point now);

}  // namespace gustline
