/*
 * Runs one layer request from start to finish on a blocking worker: fetch, optional shrinking of a
 * grid, delivery and repaint. fetch_layer_data sends the request variant through Dispatch, whose
 * overloads call the feed and wrap what comes back in the payload type for that request.
 * run_layer_fetch_task surrounds this with the ticket, which says whether the answer is still
 * wanted and must be ended however the task finishes. A failed result is recorded on the ticket,
 * logged and delivered as LayerFailed, while some arms put a failure inside an ordinary payload so
 * that it is shown elsewhere. Both kinds leave through deliver_layer_payload.
 */
#include "app/tasks/layer_fetch.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>

#include "app/settings/grid_overlay_kind.hpp"
#include "app/tasks/layer_arms.hpp"
#include "app/tasks/layer_outlook_arms.hpp"
#include "app/tasks/layer_time.hpp"
#include "app/tasks/task_errors.hpp"
#include "base/log.hpp"
#include "dezova/feeds/alerts/archived_warnings.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/models/mrms.hpp"
#include "dezova/feeds/models/nohrsc.hpp"
#include "dezova/feeds/outlooks/probsevere.hpp"
#include "dezova/feeds/outlooks/wpc.hpp"
#include "dezova/products/level3/storm_cell_table.hpp"

namespace gustline {
namespace {

namespace rq = layer_request;
namespace pl = layer_payload;
using Reply = layer_arms::Reply;

// A single-fetch arm: the feed's error unchanged, its value wrapped.
template <class T, class Wrap>
Reply wrap(base::Result<T> r, Wrap&& w) {
  // The wrapper runs on success alone, so the lambdas passed in never have to deal with an error.
  // Those that capture by reference are called before wrap returns, while the request is still
  // alive.
  if (!r) return base::fail(std::move(r.error()));
  return LayerPayload{w(std::move(*r))};
}

base::UtcTime utc_now(const base::Clock& clock) {
  return clock.now();
}

// Spells the list for an error message: sites KTLX and KINX give ["KTLX", "KINX"], and no sites
// give [].
std::string site_list(const std::vector<std::string>& sites) {
  std::string out = "[";
  for (std::size_t i = 0; i < sites.size(); ++i) out += fmt::format("{}\"{}\"", i ? ", " : "", sites[i]);
  return out + "]";
}

// Passed to the webcam fetch as its failure callback. A failure reported this way is logged, but
// the layer itself is still delivered as a success, without touching the ticket's failure.
void report_source_failure(std::string_view name, const std::string& error) {
  log_task_failure(name, error);
}

// The visitor for the request variant, one overload for each request kind; a kind without a
// matching overload does not compile. It holds references, so the client and clock must outlive
// the visit, which they do because the visit blocks until the arm returns. An arm returns
// base::fail for a failure that should mark the layer as failed.
struct Dispatch {
  const base::HttpClient& client;
  const base::Clock& clock;

  Reply operator()(const rq::ActiveAlerts& r) const {
    return wrap(dezova::fetch_nws_active_alerts(client, r.points),
                [](auto v) { return pl::Alerts{std::move(v)}; });
  }
  Reply operator()(const rq::MesoscaleDiscussions&) const {
    return wrap(layer_arms::mesoscale_discussions(client),
                [](auto v) { return pl::MesoscaleDiscussions{std::move(v)}; });
  }
  Reply operator()(const rq::WinterSeverity& r) const {
    // The day asked for goes back with the features, so the receiver can tell which day they
    // belong to without remembering the request.
    return wrap(dezova::fetch_winter_severity_features(client, r.day), [&](auto v) {
      return pl::WinterSeverity{std::move(v), r.day};
    });
  }
  Reply operator()(const rq::ExcessiveRainfall& r) const {
    return wrap(dezova::fetch_excessive_rainfall_outlook(client, r.day), [&](auto v) {
      return pl::ExcessiveRainfall{std::move(v), r.day};
    });
  }
  Reply operator()(const rq::MpingReports& r) const {
    return wrap(dezova::fetch_mping_reports(client, r.key, 60),
                [](auto v) { return pl::MpingReports{std::move(v)}; });
  }
  Reply operator()(const rq::Pireps& r) const {
    return wrap(dezova::fetch_pirep_reports(client, r.box, utc_now(clock)),
                [](auto v) { return pl::Pireps{std::move(v)}; });
  }
  // This fetch hands back its value directly, not a result to unwrap, so this arm has no failure
  // branch of its own.
  Reply operator()(const rq::Recon&) const { return pl::Recon{dezova::fetch_recon_observations(client, 6)}; }
  Reply operator()(const rq::SpcOutlook& r) const {
    return wrap(layer_arms::spc_outlook(client, r.day, r.category), [&](auto v) {
      return pl::SpcOutlook{std::move(v), r.day};
    });
  }
  Reply operator()(const rq::StormCells& r) const {
    // The site travels with the cells, so an answer arriving after the pane has moved to another
    // radar still says whose cells they are.
    return wrap(dezova::level3::fetch_storm_cells(client, r.site, clock),
                [&](auto v) { return pl::StormCells{r.site, std::move(v)}; });
  }
  Reply operator()(const rq::Placefile& r) const {
    return wrap(dezova::fetch_placefile_layer(client, r.source), [&](auto v) {
      return pl::Placefile{r.source, std::move(v)};
    });
  }
  Reply operator()(const rq::Mrms& r) const {
    // The overlay number is passed through untouched. Since the payload is a Grid,
    // deliver_layer_payload may shrink it before it is sent.
    return wrap(dezova::fetch_latest_mrms_grid(client, r.product, clock), [&](auto v) {
      return pl::Grid{std::move(v), r.overlay};
    });
  }
  Reply operator()(const rq::StormReports& r) const {
    std::optional<dezova::StormReportWindow> window;
    // Without a slot the window stays empty and the feed is asked without one. A slot that cannot
    // be turned into a window fails here, before any request goes out.
    if (r.slot) {
      auto w = storm_report_slot_window(*r.slot);
      if (!w) return base::fail(std::move(w.error()));
      window = std::move(*w);
    }
    return wrap(dezova::fetch_local_storm_reports(client, window), [&](auto v) {
      return pl::StormReports{r.slot, std::move(v)};
    });
  }
  Reply operator()(const rq::Spotters&) const {
    return wrap(dezova::fetch_spotter_positions(client), [](auto v) { return pl::Spotters{std::move(v)}; });
  }
  Reply operator()(const rq::ProbSevere&) const {
    return wrap(dezova::fetch_probsevere_objects(client),
                [](auto v) { return pl::ProbSevere{std::move(v)}; });
  }
  Reply operator()(const rq::Fronts&) const {
    return wrap(dezova::fetch_coded_surface_fronts(client), [](auto v) { return pl::Fronts{std::move(v)}; });
  }
  Reply operator()(const rq::HrrrField& r) const {
    return wrap(dezova::fetch_hrrr_field_layer(client, r.hour, clock),
                [](auto v) { return pl::HrrrField{std::move(v)}; });
  }
  Reply operator()(const rq::RegionalField& r) const { return layer_arms::regional_field(client, r, clock); }
  Reply operator()(const rq::HrrrProduct& r) const { return layer_arms::hrrr_product(client, r, clock); }
  Reply operator()(const rq::GlobalField& r) const { return layer_arms::global_field(client, r, clock); }
  Reply operator()(const rq::ModelDifference& r) const {
    return layer_arms::model_difference(client, r, clock);
  }
  Reply operator()(const rq::Level3Grid& r) const { return layer_arms::level3_grid(client, r, clock); }
  Reply operator()(const rq::FreezingLevels& r) const {
    return layer_arms::freezing_levels(client, r, clock);
  }
  // The request carries no overlay number, so the kind is fixed here; the period in hours affects
  // the fetch alone and is not in the payload.
  Reply operator()(const rq::SnowAnalysis& r) const {
    return wrap(dezova::fetch_snowfall_analysis(client, r.period_hours, clock), [](auto v) {
      return pl::Grid{std::move(v), static_cast<std::uint8_t>(GridOverlayKind::SnowAnalysis)};
    });
  }
  Reply operator()(const rq::SnowBands&) const { return layer_arms::snow_bands(client, clock); }
  // Both outcomes are ordinary payloads, so run_layer_fetch_task treats a failed observation as a
  // success: the ticket is not failed and no LayerFailed is sent.
  Reply operator()(const rq::NearestObservation& r) const {
    auto obs = dezova::fetch_nearest_station_observation(client, r.lat, r.lon, clock);
    // Its failure is shown in the pane's card, so it travels as text.
    if (!obs) return pl::NearestObservation{r.site, std::move(obs.error())};
    return pl::NearestObservation{r.site, std::move(*obs)};
  }
  Reply operator()(const rq::WindProfile& r) const {
    // Its failure is shown on the wind profile page, so it travels as text.
    auto levels = dezova::level3::load_level3_vwp(client, r.site);
    // The levels are left empty beside the error text; on success the error is empty instead, so
    // the receiver tells the two apart by the error and not by an empty list.
    if (!levels) return pl::WindProfile{r.site, {}, std::move(levels.error())};
    return pl::WindProfile{r.site, std::move(*levels), std::nullopt};
  }
  Reply operator()(const rq::ArchivedWarnings& r) const {
    // The slot is turned into a time first, so a bad slot costs no request.
    auto time = archived_warning_slot_time(r.slot);
    if (!time) return base::fail(std::move(time.error()));
    auto features = dezova::fetch_archived_warnings(client, *time);
    // A failed archive fetch is no moment without warnings: the layer fails
    // and the window keeps what it had for the moment.
    if (!features) return base::fail(fmt::format("archive warnings fetch {}: {}", *time, features.error()));
    return pl::ArchivedWarnings{r.slot, std::move(*features)};
  }
  Reply operator()(const rq::AviationHazards&) const {
    return wrap(dezova::fetch_aviation_layer(client),
                [](auto v) { return pl::AviationHazards{std::move(v)}; });
  }
  Reply operator()(const rq::FlightRestrictions& r) const {
    // The areas the request already knows are handed to the fetch, and what it reports as left is
    // passed on beside the areas, so the receiver can see that the list may not be complete.
    return wrap(dezova::fetch_temporary_flight_restrictions(client, r.known, 25),
                [](auto v) { return pl::FlightRestrictions{std::move(v.areas), v.left}; });
  }
  Reply operator()(const rq::MetarTaf& r) const { return layer_arms::metar_taf(client, r, clock); }
  // Runs a command in place of an HTTP request, under the limits that come with the invocation.
  // Success arrives as a Placefile whose source is the plug-in's name, so it takes the same path
  // as a fetched placefile from there on.
  Reply operator()(const rq::Plugin& r) const {
    const auto& p = r.invocation;
    auto placefile = run_plugin_command(p.command, p.args, p.view, p.limits);
    // The plug-in's entry shows its own failure; it is no failed task.
    if (!placefile) return pl::PluginFailed{p.name, std::move(placefile.error())};
    return pl::Placefile{p.name, std::move(*placefile)};
  }
  Reply operator()(const rq::Webcams& r) const {
    // The box goes in as west, south, east, north. Failures of single sources go to
    // report_source_failure, so this arm itself always returns a payload.
    return pl::Webcams{dezova::fetch_webcam_layer(client, r.windy_key, r.box.west, r.box.south, r.box.east,
                                                  r.box.north, report_source_failure)};
  }
  Reply operator()(const rq::Wildfires& r) const {
    return wrap(fetch_wildfire_layer(client, r.box), [](auto v) { return pl::Wildfires{std::move(v)}; });
  }
  Reply operator()(const rq::AirQuality& r) const {
    return wrap(dezova::fetch_air_quality(client, r.airnow_key, r.box.west, r.box.south, r.box.east,
                                          r.box.north, utc_now(clock)),
                [](auto v) { return pl::AirQuality{std::move(v)}; });
  }
  Reply operator()(const rq::Stations& r) const { return layer_arms::stations(client, r); }
  Reply operator()(const rq::ElectricFieldPage&) const {
    return wrap(dezova::fetch_ppef_page_readings(client),
                [](auto v) { return pl::ElectricFieldPage{std::move(v)}; });
  }
  Reply operator()(const rq::DotCameras& r) const {
    return pl::DotCameras{
        dezova::fetch_dot_cameras(client, r.box.west, r.box.south, r.box.east, r.box.north)};
  }
  Reply operator()(const rq::FieldMill& r) const { return layer_arms::field_mill(client, r); }
  Reply operator()(const rq::DamageSurveys& r) const {
    // The day gives the first and second bounds of the survey window; a day that gives none fails
    // before the fetch.
    auto window = damage_survey_window(r.day);
    if (!window) return base::fail(std::move(window.error()));
    return wrap(dezova::fetch_damage_assessments(client, r.box, window->first, window->second),
                [](auto v) { return pl::DamageSurveys{std::move(v)}; });
  }
  Reply operator()(const rq::Level3Mosaic& r) const {
    auto mosaic = dezova::build_level3_mosaic(client, r.sites, clock);
    // The builder gives no error text, so the message names the sites instead, as in: no radar
    // mosaic for ["KTLX", "KINX"].
    if (!mosaic) return base::fail("no radar mosaic for " + site_list(r.sites));
    return pl::Level3Mosaic{std::move(*mosaic)};
  }
  Reply operator()(const rq::RiverGauges& r) const {
    // This feed takes the box as south, west, north, east, unlike the webcam, air quality and
    // camera calls above. Copying one of those calls here would swap latitudes and longitudes.
    return wrap(dezova::fetch_river_gauges(client, r.box.south, r.box.west, r.box.north, r.box.east),
                [](auto v) { return pl::RiverGauges{std::move(v)}; });
  }
  Reply operator()(const rq::Contours& r) const { return layer_arms::contours(client, r, clock); }
  Reply operator()(const rq::Tropical& r) const {
    // The request holds its switches as numbers; any value but zero turns the product on.
    return wrap(
        dezova::fetch_tropical_products(client, r.wind_radii != 0, r.wind_radii_kt, r.storm_surge != 0),
        [](auto v) { return pl::Tropical{std::move(v)}; });
  }
  Reply operator()(const rq::HrrrWind& r) const {
    // The fetch sees the level as zero or not zero, while the payload keeps the number as asked.
    // The field is held through a unique_ptr, which makes the whole payload variant move-only:
    // code that hands a LayerPayload on has to move it.
    return wrap(dezova::fetch_hrrr_wind_field(client, r.level != 0, r.hour, clock), [&](auto v) {
      return pl::HrrrWind{std::make_unique<dezova::HrrrWindField>(std::move(v)), r.level, r.hour};
    });
  }
};

}  // namespace

// Blocks for as long as the arm takes. An exception from an arm is not caught here;
// run_layer_fetch_task turns it into a failure text.
base::Result<LayerPayload> fetch_layer_data(const LayerRequest& request, const base::HttpClient& client,
                                            const base::Clock& clock) {
  return std::visit(Dispatch{client, clock}, request);
}

// Looks the name up by the variant's index, so the table has to follow the order of the request
// alternatives exactly. Adding a kind in the middle means adding its name at the same place: a
// missing entry would still compile, leave the last name empty and shift the names after the gap.
// The views point at string literals and can be kept after the request is gone.
std::string_view layer_feed_name(const LayerRequest& request) {
  // In the order of the request kinds.
  static constexpr std::array<std::string_view, kLayerRequestKinds> kNames = {
      "Warnings",
      "Mesoscale discussions",
      "Winter storm severity",
      "Excessive rainfall outlook",
      "mPING reports",
      "Pilot reports",
      "Recon flights",
      "SPC outlook",
      "Storm cells",
      "Placefile",
      "MRMS mosaic",
      "Storm reports",
      "Spotter network",
      "ProbSevere",
      "Surface fronts",
      "HRRR field",
      "Regional model",
      "HRRR product",
      "Global model",
      "Model difference",
      "Level III grid",
      "Freezing levels",
      "Snowfall analysis",
      "Snow bands",
      "Observation",
      "Wind profile",
      "Archived warnings",
      "Aviation hazards",
      "Flight restrictions",
      "METAR/TAF",
      "Plugin",
      "Webcams",
      "Wildfires",
      "Air quality",
      "Station observations",
      "Electric field",
      "DOT cameras",
      "Field mill",
      "Damage surveys",
      "Level III mosaic",
      "River gauges",
      "Contours",
      "Tropical",
      "HRRR wind",
  };
  return kNames[request.index()];
}

// Zero stays zero, which deliver_layer_payload takes as "do not shrink"; anything above the
// maximum comes down to it.
std::uint32_t effective_grid_limit(std::uint32_t grid_limit) {
  return std::min(grid_limit, kMaxLayerGridLimit);
}

// Runs on the worker thread and turns whatever the fetch does, exceptions included, into at most
// one delivered answer. The client must not be null. The ticket is looked at twice: before the
// fetch, to save a request nobody wants, and after it, to drop an answer that became unwanted
// meanwhile. A cancellation after the second look does not stop the delivery, but the answer still
// carries its ticket's id.
void run_layer_fetch_task(const LayerReply& reply, const LayerRequest& request,
                          const std::shared_ptr<const base::HttpClient>& client, std::uint32_t grid_limit,
                          const base::Clock& clock) {
  // However the task ends, the table no longer counts it as in flight.
  struct Ended {
    // Refers to the caller's ticket, which outlives this local guard. The destructor covers the
    // early returns as well as the normal end.
    const LayerTicket& ticket;
    ~Ended() { ticket.end(); }
  } ended{reply.ticket};
  if (reply.ticket.cancelled()) return;
  // A placeholder that is replaced on both paths below, by the fetch's result or by the
  // exception's text.
  base::Result<LayerPayload> payload = base::fail("");
  try {
    payload = fetch_layer_data(request, *client, clock);
  } catch (...) {
    payload = base::fail(exception_text(std::current_exception()));
  }
  // Nobody wants the answer, or its failure, any more.
  if (reply.ticket.cancelled()) return;
  if (!payload) {
    // Ended before it is listed: whoever sees the failure listed finds the
    // request ended, failed, and its back-off begun at the next frame. The
    // frame is told too, and marks the feed stale.
    const std::string_view feed = layer_feed_name(request);
    // The failure is put on the ticket before the ticket is ended, so it never shows as ended
    // without its reason. The guard calls end() once more on the way out, so end() has to bear a
    // second call. The error text is read here and by the log before the last line moves it away.
    reply.ticket.fail(payload.error());
    reply.ticket.end();
    log_task_failure(feed, payload.error());
    deliver_layer_payload(reply, layer_payload::LayerFailed{std::string(feed), std::move(payload.error())}, 0);
    return;
  }
  deliver_layer_payload(reply, std::move(*payload), grid_limit);
}

// The last step for successes and failures alike. It runs on the worker, so the shrinking of a
// large grid is done before the window receives it.
void deliver_layer_payload(const LayerReply& reply, LayerPayload payload, std::uint32_t grid_limit) {
  // Payloads of other types, LayerFailed among them, pass through unchanged, and the limit means
  // nothing to them.
  if (auto* grid = std::get_if<layer_payload::Grid>(&payload)) {
    const auto limit = effective_grid_limit(grid_limit);
    if (limit > 0) grid->grid = dezova::resample_mrms_grid_parallel(std::move(grid->grid), limit);
  }
  // A window that has gone away closed the channel; the payload is dropped here.
  reply.channel->send(LayerAnswer{reply.ticket.id, std::move(payload)});
  // Comes after the send, so that the frame this wakes finds the answer already in the channel. An
  // empty callback is skipped.
  if (reply.repaint) reply.repaint();
}

// The closure owns the reply, the request and a share of the client, so the caller may drop its
// own at once. run_layer_fetch_task takes them by reference and blocks until it is done, which
// keeps those references good throughout. The handle from the runtime is discarded; the outcome
// comes back through the reply's channel and ticket.
void spawn_layer_fetch(base::Runtime& runtime, LayerReply reply, LayerRequest request,
                       std::shared_ptr<const base::HttpClient> client, std::uint32_t grid_limit) {
  (void)runtime.spawn_blocking(
      [reply = std::move(reply), request = std::move(request), client = std::move(client),
       grid_limit]() mutable { run_layer_fetch_task(reply, request, client, grid_limit); });
}

void spawn_layer_fetch(base::Runtime& runtime, LayerInFlight& in_flight, LayerReply reply,
                       LayerRequest request, std::shared_ptr<const base::HttpClient> client,
                       std::uint32_t grid_limit) {
  // The ticket is issued on the calling thread before the work is queued, so the request counts as
  // in flight as soon as this returns, even if no worker has picked it up. It replaces any ticket
  // already in the reply. The slot and the name are read from the request here because the next
  // line moves it away.
  reply.ticket = in_flight.issue(layer_slot_of(request), layer_feed_name(request));
  spawn_layer_fetch(runtime, std::move(reply), std::move(request), std::move(client), grid_limit);
}

}  // namespace gustline
