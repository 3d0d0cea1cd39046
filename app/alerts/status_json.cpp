/*
 * Turns home status records into JSON in two forms, streamed text and an in-memory value tree. The
 * field templates name each key once and pass it with its member to an emitter; WriteField sends
 * it to a Writer, ValueField stores it in an object. The member's C++ type picks the emitter
 * overload and thereby the JSON type. Nested alerts and cells run through the same templates
 * again, so a field added to a template appears in both forms.
 */
#include "app/alerts/status_json.hpp"

namespace gustline {
namespace {

using base::json::Value;
using base::json::Writer;

// The fields of each record in the record's order, handed to `emit` with
// their keys: the one list both forms below are written from.
template <class Emit>
void status_alert_fields(const StatusAlert& a, Emit& emit) {
  emit("event", a.event);
  emit("until", a.until);
  emit("distance_km", a.distance_km);
  emit("escalation", a.escalation);
}

// `emit` needs an overload for each member type used here. A plain float would be promoted to the
// double overload, an int would be ambiguous, and a const char* would land on bool rather than on
// string.
template <class Emit>
void nearest_cell_fields(const NearestCell& c, Emit& emit) {
  emit("id", c.id);
  emit("distance_km", c.distance_km);
  emit("bearing_deg", c.bearing_deg);
  emit("max_dbz", c.max_dbz);
  emit("hail_in", c.hail_in);
  emit("tvs", c.tvs);
}

template <class Emit>
void status_report_fields(const StatusReport& r, Emit& emit) {
  emit("name", r.name);
  emit("lat", r.lat);
  emit("lon", r.lon);
  emit("home", r.home);
  emit("station", r.station);
  emit("temp_f", r.temp_f);
  emit("dewpoint_f", r.dewpoint_f);
  emit("rh", r.rh);
  emit("wind_kt", r.wind_kt);
  emit("gust_kt", r.gust_kt);
  emit("wind_dir", r.wind_dir);
  emit("pressure_in", r.pressure_in);
  emit("alerts", r.alerts);
  // A report without a nearest cell has no such key at all.
  if (r.nearest_cell) emit("nearest_cell", *r.nearest_cell);
}

// The text form: keys in the record's order, 32-bit fields at their own width.
struct WriteField {
  // Borrowed, and shared by nested records: the position in the output lives in the writer, so
  // keys and values must be written strictly in turn.
  Writer& w;
  void operator()(std::string_view key, const std::string& v) { w.key(key).string(v); }
  void operator()(std::string_view key, double v) { w.key(key).f64(v); }
  void operator()(std::string_view key, bool v) { w.key(key).boolean(v); }
  // Goes out as a number, never as a character.
  void operator()(std::string_view key, std::uint8_t v) { w.key(key).u64(v); }
  // The key is written before the value is tested, so an absent reading shows up as null instead
  // of dropping out of the object.
  void operator()(std::string_view key, const std::optional<float>& v) {
    w.key(key);
    if (v)
      w.f32(*v);
    else
      w.null();
  }
  void operator()(std::string_view key, const std::optional<std::string>& v) {
    w.key(key);
    if (v)
      w.string(*v);
    else
      w.null();
  }
  // The brackets are written even without alerts, giving an empty array. Elements can reuse this
  // emitter because begin_object and end_object separate their keys from the report's.
  void operator()(std::string_view key, const std::vector<StatusAlert>& alerts) {
    w.key(key);
    w.begin_array();
    for (const auto& a : alerts) {
      w.begin_object();
      status_alert_fields(a, *this);
      w.end_object();
    }
    w.end_array();
  }
  // Only the key is written here; serialize_nearest_cell brings its own braces, so an embedded
  // cell has the same fields as a standalone one.
  void operator()(std::string_view key, const NearestCell& c) {
    w.key(key);
    serialize_nearest_cell(w, c);
  }
};

// The value form: members sorted by key, 32-bit fields widened to 64 bits.
struct ValueField {
  // Borrowed from the caller, which moves the object into a Value only after the last field has
  // been stored.
  Value::Object& o;
  void operator()(std::string_view key, const std::string& v) { o[std::string(key)] = Value(v); }
  void operator()(std::string_view key, double v) { o[std::string(key)] = Value::f64(v); }
  void operator()(std::string_view key, bool v) { o[std::string(key)] = Value(v); }
  void operator()(std::string_view key, std::uint8_t v) { o[std::string(key)] = Value::u64(v); }
  void operator()(std::string_view key, const std::optional<float>& v) {
    o[std::string(key)] = v ? Value::f32(*v) : Value();
  }
  void operator()(std::string_view key, const std::optional<std::string>& v) {
    o[std::string(key)] = v ? Value(*v) : Value();
  }
  // status_alerts_value creates a fresh ValueField for each alert, so alert keys do not mix with
  // those of the report.
  void operator()(std::string_view key, const std::vector<StatusAlert>& alerts) {
    o[std::string(key)] = status_alerts_value(alerts);
  }
  // The cell needs an object and emitter of its own: stored through this one, its keys would
  // become members of the report itself.
  void operator()(std::string_view key, const NearestCell& c) {
    Value::Object cell;
    ValueField in{cell};
    nearest_cell_fields(c, in);
    o[std::string(key)] = Value(std::move(cell));
  }
};

}  // namespace

// Writes a complete object, so inside another object the caller must have written a key first.
void serialize_nearest_cell(Writer& w, const NearestCell& cell) {
  w.begin_object();
  WriteField emit{w};
  nearest_cell_fields(cell, emit);
  w.end_object();
}

void serialize_status_report(Writer& w, const StatusReport& r) {
  w.begin_object();
  WriteField emit{w};
  status_report_fields(r, emit);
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

Value status_report_value(const StatusReport& report) {
  Value::Object o;
  ValueField emit{o};
  status_report_fields(report, emit);
  return Value(std::move(o));
}

// Alerts keep the order of the list; only the members within each one are sorted.
Value status_alerts_value(const std::vector<StatusAlert>& alerts) {
  Value::Array out;
  out.reserve(alerts.size());
  for (const auto& a : alerts) {
    Value::Object o;
    ValueField emit{o};
    status_alert_fields(a, emit);
    out.emplace_back(std::move(o));
  }
  return Value(std::move(out));
}

}  // namespace gustline
