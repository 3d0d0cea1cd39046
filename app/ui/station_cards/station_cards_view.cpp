/*
 * Turns the watched stations' records into finished texts, series and positions, so that drawing
 * needs no further lookups in the record. station_cards_view_of picks the frame time, zone and
 * units, and station_cards_view_model calls station_card_view for each card, which builds the gust
 * table and series from the card's history. Nothing here changes the record or keeps state between
 * calls. The history must run oldest first, as the gust spans and the newest field value are read
 * from its order.
 */
#include "app/ui/station_cards/station_cards_view.hpp"

#include <date/tz.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/pane/overlays/display_units.hpp"
#include "app/pane/time_labels.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/widgets/tool_window.hpp"


namespace gustline {

namespace {

// The order is that of the cells in station_gust_cells, which writes window w to cell w; the count
// must stay equal to the size of the array it returns.
constexpr std::array<std::chrono::seconds, 6> kStationGustWindows{
    std::chrono::seconds(10), std::chrono::seconds(30),    std::chrono::seconds(60),
    std::chrono::seconds(300), std::chrono::seconds(43200), std::chrono::seconds(86400)};

// Used for the temperature series, which stays in Fahrenheit while the temperature texts follow
// the setting; 20 becomes 68.
float station_card_fahrenheit(float c) { return c * 9.0f / 5.0f + 32.0f; }

// Lets a station that reports only sustained wind still fill the gust table and the wind series.
// The value may be non-finite, so callers that compare it must check.
std::optional<float> station_gust_or_wind(const dezova::StationObs& r) {
  if (r.gust_kt) return r.gust_kt;
  return r.wind_kt;
}

std::string station_card_number(float v, int decimals) { return fmt::format("{:.{}f}", v, decimals); }

// The result holds the texture's id and size but no share in the texture, so the card has to keep
// it alive until the picture is drawn.
std::optional<DetailPicture> station_card_picture(const SharedUiTexture& t) {
  if (!t) return std::nullopt;
  return DetailPicture{t->handle.id(), static_cast<float>(t->width), static_cast<float>(t->height)};
}

}  // namespace

StationSparklineLayout station_sparkline_layout(std::span<const float> values, float left, float top, float right,
                                                float bottom) {
  StationSparklineLayout out;
  if (values.size() < 2) return out;
  float lo = 0, hi = 0;
  bool any = false;
  // The first real value seeds both ends, so the initial zeros never widen the range.
  for (const float v : values) {
    if (std::isnan(v)) continue;
    lo = any ? std::min(lo, v) : v;
    hi = any ? std::max(hi, v) : v;
    any = true;
  }
  // A series of nothing but NaN still counts as collecting, however long it is.
  if (!any) return out;
  out.collecting = false;
  // A flat series would divide by zero below; with a range of 1 its points lie along the bottom
  // edge.
  const float range = std::abs(hi - lo) < 1e-6f ? 1.0f : hi - lo;
  const float w = right - left, h = bottom - top;
  const std::size_t n = values.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (std::isnan(values[i])) continue;
    // The index counts skipped NaN values too, so a gap keeps its width: of three values the last
    // is at the right edge even if the second is missing. The size check above keeps n - 1 from
    // being zero.
    const float x = left + static_cast<float>(i) * w / static_cast<float>(n - 1);
    // Screen y grows downwards, so the lowest value is at the bottom. The clamp keeps points one
    // unit inside the box, which must therefore be at least 2 high.
    const float y = std::clamp(bottom - (values[i] - lo) * h / range, top + 1, bottom - 1);
    out.points.push_back({x, y});
  }
  // Magnitude ignores the sign: -12 to 3 is labelled without decimals because of the 12.
  const float m = std::max(std::abs(lo), std::abs(hi));
  const int decimals = m >= 10 ? 0 : m >= 1 ? 1 : 3;
  out.range_label = station_card_number(lo, decimals) + " – " + station_card_number(hi, decimals);
  return out;
}

std::array<std::string, 6> station_gust_cells(const std::deque<StationSample>& history) {
  std::array<std::string, 6> cells;
  cells.fill("—");
  // Must come before front() and back(), which are undefined on an empty deque.
  if (history.empty()) return cells;
  // Whole seconds, rounded down: a history of 29.9 s counts as 29 and leaves the 30 s cell a dash,
  // while 60 s fills the first three windows if they hold usable readings.
  const auto span = std::chrono::floor<std::chrono::seconds>(history.back().at - history.front().at);
  for (std::size_t w = 0; w < kStationGustWindows.size(); ++w) {
    if (span < kStationGustWindows[w]) continue;
    // Counted back from the newest sample, not from the present time, so the peaks stay put when
    // samples stop coming. A sample exactly at the cut is included.
    const base::SysTime cut = history.back().at - kStationGustWindows[w];
    std::optional<float> best;
    for (const StationSample& s : history) {
      if (s.at < cut) continue;
      const auto v = station_gust_or_wind(s.reading);
      if (v && std::isfinite(*v) && (!best || *v > *best)) best = v;
    }
    if (best) cells[w] = station_card_number(*best, 0);
  }
  return cells;
}

StationAge station_observation_age(std::chrono::sys_seconds observed, base::SysTime now) {
  // An observation time ahead of the clock gives a negative age, shown as 0 s and fresh. Minutes
  // are cut, not rounded: 359 s reads 5 min.
  const auto a = std::chrono::floor<std::chrono::seconds>(now - observed).count();
  if (a < 300) return {fmt::format("updated {}s ago", std::max<std::int64_t>(a, 0)), true};
  return {fmt::format("updated {} min ago", a / 60), false};
}

// These labels also form the first part of station_reading_key, so changing one changes the keys
// that stations are matched by.
std::string_view station_source_name(dezova::StationSource source) {
  switch (source) {
    case dezova::StationSource::Tempest:
      return "Tempest";
    case dezova::StationSource::PersonalWeatherStation:
      return "Weather Underground";
    case dezova::StationSource::Mesonet:
      return "Mesonet";
    default:
      return "METAR";
  }
}

StationCardView station_card_view(const WatchedStation& card, std::size_t index, base::SysTime now,
                                  const date::time_zone* zone, bool field_mill, StationCardUnits units) {
  StationCardView v;
  v.key = card.key;
  v.picture = station_card_picture(card.texture);
  const dezova::StationObs& r = card.reading;
  const std::string id = r.station_id.empty() ? card.key : r.station_id;
  // Dear ImGui hides text after "##" in a window name, so markers within a station's name are
  // taken out before the id is added below.
  v.title = strip_id_markers(fmt::format("{} — {}", r.name.empty() ? id : r.name, station_source_name(r.source)));
  // With "###" only the part from there on makes the window's id, so the window keeps its place
  // and size when the title changes.
  v.window_name = v.title + "###station-card" + card.key;
  // Index 3 opens at (152, 162), and index 8 starts again at (80, 90).
  const auto step = static_cast<float>(24 * (index % 8));
  v.default_pos = {80 + step, 90 + step};

  v.camera_block = card.texture || card.camera_stream || card.camera_still_url;
  // A texture takes precedence over the stream's state: the last picture stays up, without a
  // placeholder, even if the stream goes offline.
  if (v.camera_block && !card.texture) {
    if (!card.camera_stream) {
      v.camera_placeholder = "Waiting for a frame…";
    } else {
      const CameraStatus status = camera_status_snapshot(*card.camera_stream);
      switch (status.state) {
        // A live stream can get here too, as long as the card has no texture yet.
        case CameraState::Connecting:
        case CameraState::Live:
          v.camera_placeholder = "Connecting…";
          break;
        case CameraState::Offline:
          v.camera_placeholder = "Camera offline: " + status.text;
          break;
        case CameraState::DecoderMissing:
          v.camera_placeholder = "This camera streams HLS — install ffmpeg to watch it";
          break;
        case CameraState::Stopped:
          v.camera_placeholder = "Waiting for a frame…";
          break;
      }
    }
  }
  v.camera_badge = card.camera_name;
  v.camera_caption = card.camera_label;

  v.source = std::string(station_source_name(r.source));
  v.position = fmt::format("{:.3f}, {:.3f}", r.lat, r.lon);
  if (r.elevation_m)
    v.elevation = units.speed == VelocityUnit::MetersPerSecond ? fmt::format("{:.0f} m", *r.elevation_m)
                                                               : fmt::format("{:.0f} ft", *r.elevation_m * 3.28084);
  // Cut to whole seconds because the date library prints %S with the fraction of the time's own
  // precision.
  const auto now_s = std::chrono::floor<std::chrono::seconds>(now);
  v.clock = zone ? date::format("%H:%M:%S %Z", date::zoned_time<std::chrono::seconds>(zone, now_s))
                 : date::format("%H:%M:%SZ", now_s);
  if (r.observed_at) v.age = station_observation_age(*r.observed_at, now);

  v.temperature = r.temperature_c ? screen_temperature_text(*r.temperature_c, units.temperature, 1) : "—";
  v.humidity = r.humidity_pct ? fmt::format("Humidity {:.0f}%", *r.humidity_pct) : "Humidity —";
  v.dewpoint =
      r.dewpoint_c ? "Dewpoint " + screen_temperature_text(*r.dewpoint_c, units.temperature, 1) : "Dewpoint —";
  // Readings are in knots and screen_speed_whole_text is handed metres per second; 10 kt goes in
  // as about 5.14.
  const auto speed = [&](float kt) { return screen_speed_whole_text(kt / kKnotsPerMetrePerSecond, units.speed); };
  v.wind_line = r.wind_kt ? speed(*r.wind_kt) + " sustained" : "— sustained";
  if (r.gust_kt && r.wind_dir_deg)
    v.gust_line = fmt::format("gusting {} from {:.0f}°", speed(*r.gust_kt), *r.wind_dir_deg);
  else if (r.gust_kt)
    v.gust_line = "gusting " + speed(*r.gust_kt);
  else if (r.wind_dir_deg)
    v.gust_line = fmt::format("from {:.0f}°", *r.wind_dir_deg);
  else
    v.gust_line = "no gust reported";
  v.wind_from = r.wind_dir_deg;
  v.gust_cells = station_gust_cells(card.history);

  v.field_mill = field_mill;
  std::optional<float> newest_field;
  // Each series skips the samples that lack its value, so the three can differ in length and equal
  // indexes need not mean equal times. The last field value met wins, even if later samples have
  // none.
  for (const StationSample& s : card.history) {
    if (s.reading.temperature_c) v.temperature_series.push_back(station_card_fahrenheit(*s.reading.temperature_c));
    if (const auto w = station_gust_or_wind(s.reading)) v.wind_series.push_back(*w);
    if (s.efield_kv_per_m) {
      v.efield_series.push_back(*s.efield_kv_per_m);
      newest_field = s.efield_kv_per_m;
    }
  }
  // The sign is printed for positive values too, as in +0.125. The flag picks the unit's text
  // only; the number is not converted.
  v.efield = newest_field ? fmt::format("{:+.3f} {}", *newest_field, field_mill ? "kV/m" : "mV/m") : "—";
  return v;
}

std::vector<StationCardView> station_cards_view_model(std::span<const WatchedStation> cards, base::SysTime now,
                                                      const date::time_zone* zone, bool field_mill,
                                                      StationCardUnits units) {
  std::vector<StationCardView> out;
  out.reserve(cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) out.push_back(station_card_view(cards[i], i, now, zone, field_mill, units));
  return out;
}

std::string station_reading_key(const dezova::StationObs& reading) {
  return fmt::format("{}:{}", station_source_name(reading.source), reading.station_id);
}


std::optional<std::vector<StationCardView>> station_cards_view_of(const AppUi& app, const AppMapState& map,
                                                                  const AppSettings& settings,
                                                                  const AppFeeds& feeds) {
  const auto& cards = feeds.feeds.watched_stations;
  if (cards.empty()) return std::nullopt;
  // An active pane index out of range counts as having no site.
  const std::optional<std::string> site =
      map.active_pane < map.panes.size() ? map.panes[map.active_pane].site : std::nullopt;
  const date::time_zone* zone = site_time_zone(site, settings.settings.time_display);
  return station_cards_view_model(cards, app.frame_times.wall, zone, feeds.feeds.field_mill_kv_per_m.has_value(),
                                  {settings.settings.velocity_unit, settings.settings.temp_unit});
}

}  // namespace gustline
