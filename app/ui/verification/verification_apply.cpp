/*
 * Carries the form through its whole cycle: what the body answered is stored, a background task
 * scores the office and day, and its answer comes back through a channel held in the form. The
 * intake polls that channel and turns the answer into a report or a status text. Opening the
 * window first derives the office and day from the active pane, then starts the same fetch.
 * Dropping the channel is how a running fetch is abandoned, since the form then has nothing left
 * to poll.
 */
#include "app/ui/verification/verification_apply.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "app/state/app_alerts.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/deep_links.hpp"
#include "app/tasks/task_errors.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/csv_export_save.hpp"
#include "app/ui/verification/verification_work.hpp"
#include "base/calendar_day.hpp"
#include "base/clock.hpp"
#include "dezova/features/polygon.hpp"
#include "dezova/feeds/vtec.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {

constexpr double kVerificationFlyZoom = 8.5;

}  // namespace

void apply_verification_outcome(AppUi& ui, AppMapState& map, AppServices& services,
                                const VerificationOutcome& outcome) {
  auto& form = ui.ui->verification;
  if (outcome.office) form->office = *outcome.office;
  if (outcome.day) form->day = *outcome.day;
  if (outcome.unwarned_only) form->unwarned_only = *outcome.unwarned_only;
  // Runs after the fields above are stored, so an edit and a press of "Verify" in one outcome
  // score the new text.
  if (outcome.refresh) {
    form->report.reset();
    start_verification_fetch(ui, services);
  }
  if (outcome.csv) apply_csv_export(services, *outcome.csv);
  if (outcome.fly_to && !map.panes.empty()) {
    // An index past the last pane falls back to the last one; the empty check above keeps size() -
    // 1 from wrapping around.
    const auto& pane = map.panes.at(std::min(map.active_pane, map.panes.size() - 1));
    const std::string site = pane.site.value_or("");
    point_active_pane_at_site(map, site, outcome.fly_to->lon, outcome.fly_to->lat, kVerificationFlyZoom,
                              std::chrono::time_point_cast<base::SysTime::duration>(outcome.fly_to->at));
  }
}

void start_verification_fetch(AppUi& ui, const AppServices& app) {
  auto& form = ui.ui->verification;
  const std::string office = verification_office(form->office);
  const auto day = base::parse_calendar_day(dezova::trim_whitespace(form->day));
  if (!day) {
    form->status = "Day must look like 2013-05-20";
    return;
  }
  if (office.empty()) {
    form->status = "Enter a WFO, e.g. OUN";
    return;
  }
  const auto span = verification_day_span(*day);
  if (!span) {
    form->status = span.error();
    return;
  }
  form->loading = true;
  form->status.reset();
  auto channel = base::make_channel<VerificationReply>();
  // Replacing the channel cuts off an earlier fetch: its task still sends into its own channel,
  // which the form no longer reads, so an old answer cannot overwrite a newer one.
  form->reply = channel;
  if (!app.runtime || !app.http_client) return;
  spawn_task(*app.runtime, "Warning verification",
             [channel, office, client = std::shared_ptr<const base::HttpClient>(app.http_client), span = *span] {
               run_verification_task(channel, office, client, span.first, span.second);
             });
}

bool take_verification_reply(AppUi& ui) {
  auto& form = ui.ui->verification;
  if (!form->reply) return false;
  // Two layers: an empty optional means nothing has arrived yet, and inside it the result holds
  // either the statistics or an error.
  auto reply = form->reply->try_recv();
  if (!reply) return false;
  form->loading = false;
  form->reply.reset();
  if (*reply) {
    form->report = std::move(**reply);
  } else {
    form->status = "verification unavailable: " + reply->error();
  }
  return true;
}

std::string verification_office_from_areas(std::span<const dezova::GeoFeature> areas, double lon, double lat) {
  if (!std::isfinite(lon) || !std::isfinite(lat)) return {};
  std::string best;
  double best_d2 = std::numeric_limits<double>::infinity();
  for (const auto& area : areas) {
    if (!area.alert || !area.alert->vtec) continue;
    const auto code = dezova::read_vtec_line(*area.alert->vtec);
    if (!code || code->office.empty()) continue;
    // Degrees squared, longitude shrunk by the latitude: enough to rank areas near one point.
    const double k = std::cos(lat * std::numbers::pi / 180);
    // Stays infinite for an area without a finite vertex, which the distance limit below then
    // rejects.
    double d2 = std::numeric_limits<double>::infinity();
    if (dezova::point_in_polygon_ring(area.rings, lon, lat)) {
      d2 = 0;
    } else {
      for (const auto& ring : area.rings)
        for (const auto& [plon, plat] : ring) {
          if (!std::isfinite(plon) || !std::isfinite(plat)) continue;
          const double dx = (plon - lon) * k, dy = plat - lat;
          d2 = std::min(d2, dx * dx + dy * dy);
        }
    }
    // A warning far from the view is another office's: never the view's default.
    constexpr double kNearDegrees = 2.0;
    // The strict comparison keeps the earlier of two equally near areas, such as two that both
    // hold the point. At latitude 60, a vertex 1 degree east and 1.5 north gives 0.25 + 2.25 =
    // 2.5, within the limit of 4.
    if (d2 < best_d2 && d2 <= kNearDegrees * kNearDegrees) {
      best_d2 = d2;
      best = code->office;
    }
  }
  if (best.size() == 4 && (best[0] == 'K' || best[0] == 'P')) best.erase(0, 1);
  return best;
}

void fill_verification_form(AppUi& ui, const AppMapState& map, const AppAlerts& alerts) {
  if (map.panes.empty()) return;
  auto& form = ui.ui->verification;
  const auto& pane = map.panes.at(std::min(map.active_pane, map.panes.size() - 1));
  // Inverse Web Mercator on a unit square: center_x 0.25 gives longitude -90, center_y 0.5 gives
  // latitude 0 and center_y 0 about 85.05 north.
  const double lon = 360 * pane.center_x - 180;
  const double lat = std::atan(std::sinh(std::numbers::pi * (1 - 2 * pane.center_y))) * 180 / std::numbers::pi;
  std::string view_office = verification_office_from_areas(alerts.alert_features, lon, lat);
  // No warning near the view: the office that runs the pane's radar.
  if (view_office.empty() && pane.site) view_office = radar_site_office(*pane.site);
  // The office follows the view: one filled (or typed) over another view's
  // office gives way to this one's.
  if (form->office.empty() || (!view_office.empty() && view_office != form->office_of_view)) {
    // Another office's scores, or a fetch of them, are not this view's.
    if (verification_office(form->office) != view_office) {
      // The loading flag is cleared by hand because the intake returns early once there is no
      // reply channel.
      form->report.reset();
      form->reply.reset();
      form->loading = false;
    }
    form->office = view_office;
  }
  // An empty view office leaves the remembered one alone. With OUN remembered and FWD typed, a
  // view of OUN keeps FWD, while a view of LOT puts LOT in the field.
  if (!view_office.empty()) form->office_of_view = std::move(view_office);
  if (!form->day.empty()) return;
  const auto when = pane.selected_time.value_or(ui.frame_times.wall);
  form->day = fmt::format("{:%Y-%m-%d}", std::chrono::floor<std::chrono::seconds>(when));
}

void open_verification(AppUi& ui, const AppMapState& map, const AppAlerts& alerts, const AppServices& services) {
  auto& form = ui.ui->verification;
  form->open = true;
  fill_verification_form(ui, map, alerts);
  // The fill may just have dropped another office's report, so this is tested after it. A fetch
  // under way is not doubled, and an empty office waits for the user instead of raising an error.
  if (!form->report && !form->reply && !form->office.empty()) start_verification_fetch(ui, services);
}

}  // namespace gustline
