#include "app/alerts/status_json.hpp"

namespace gustline {
namespace {

using base::json::Writer;

template <class T>
void status_json_optional_f32(Writer& w, std::string_view key, const std::optional<T>& v) {
  w.key(key);
  if (v)
    w.f32(*v);
  else
    w.null();
}

void status_json_optional_text(Writer& w, std::string_view key, const std::optional<std::string>& v) {
  w.key(key);
  if (v)
    w.string(*v);
  else
    w.null();
}

}  // namespace

void serialize_nearest_cell(Writer& w, const NearestCell& cell) {
  w.begin_object();
  w.key("id").string(cell.id);
  w.key("distance_km").f64(cell.distance_km);
  w.key("bearing_deg").f64(cell.bearing_deg);
  status_json_optional_f32(w, "max_dbz", cell.max_dbz);
  status_json_optional_f32(w, "hail_in", cell.hail_in);
  status_json_optional_text(w, "tvs", cell.tvs);
  w.end_object();
}

void serialize_status_report(Writer& w, const StatusReport& r) {
  w.begin_object();
  w.key("name").string(r.name);
  w.key("lat").f64(r.lat);
  w.key("lon").f64(r.lon);
  w.key("home").boolean(r.home);
  status_json_optional_text(w, "station", r.station);
  status_json_optional_f32(w, "temp_f", r.temp_f);
  status_json_optional_f32(w, "dewpoint_f", r.dewpoint_f);
  status_json_optional_f32(w, "rh", r.rh);
  status_json_optional_f32(w, "wind_kt", r.wind_kt);
  status_json_optional_f32(w, "gust_kt", r.gust_kt);
  status_json_optional_text(w, "wind_dir", r.wind_dir);
  status_json_optional_f32(w, "pressure_in", r.pressure_in);
  w.key("alerts");
  w.begin_array();
  for (const auto& a : r.alerts) {
    w.begin_object();
    w.key("event").string(a.event);
    status_json_optional_text(w, "until", a.until);
    w.key("distance_km").f64(a.distance_km);
    w.key("escalation").u64(a.escalation);
    w.end_object();
  }
  w.end_array();
  if (r.nearest_cell) {
    w.key("nearest_cell");
    serialize_nearest_cell(w, *r.nearest_cell);
  }
  w.end_object();
}

void serialize_status_reports(Writer& w, const std::vector<StatusReport>& reports) {
  w.begin_array();
  for (const auto& r : reports) serialize_status_report(w, r);
  w.end_array();
}

std::string status_reports_json(const std::vector<StatusReport>& reports, Writer::Style style) {
  std::string out;
  Writer w(out, style);
  serialize_status_reports(w, reports);
  return out;
}

std::string nearest_cell_json(const NearestCell& cell) {
  std::string out;
  Writer w(out);
  serialize_nearest_cell(w, cell);
  return out;
}

}  // namespace gustline
