#include "app/serve/documents.hpp"

#include <cmath>

#include "app/alerts/status_json.hpp"
#include "app/platform/version.hpp"
#include "app/serve/routes.hpp"
#include "base/exception_words.hpp"
#include "base/ascii.hpp"
#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

using base::json::Value;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kConditionsUnavailable = "The conditions could not be gathered.";

// Texts of the feeds go into the documents as they came; every stored body is
// made valid UTF-8 once, so every reader of the cache gets a readable document.
std::string valid_utf8(std::string body) {
  return base::is_valid_utf8(body) ? std::move(body) : base::decode_utf8_lossy(body);
}

Value documents_optional_text(const std::optional<std::string>& s) {
  return s ? Value(*s) : Value();
}

Value documents_optional_f32(const std::optional<float>& v) {
  return v ? Value::f32(*v) : Value();
}

double seconds_of(Clock::duration d) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return ns <= 0 ? 0.0
                 : static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
}

}  // namespace

std::string obs_view(const std::vector<StatusReport>& reports) {
  Value::Array list;
  for (const auto& r : reports) {
    Value v = status_report_value(r);
    v.as_object()->erase("alerts");
    list.push_back(std::move(v));
  }
  return Value(std::move(list)).dump();
}

std::string alerts_view(const std::vector<StatusReport>& reports) {
  Value::Array list;
  for (const auto& r : reports) {
    Value::Object o;
    o["alerts"] = status_alerts_value(r.alerts);
    o["name"] = Value(r.name);
    list.emplace_back(std::move(o));
  }
  return Value(std::move(list)).dump();
}

namespace {

base::Result<std::string> collect_status_document(ServerState& state, std::string_view key) {
  auto reports = collect_spot_status(state.places, state.sources);
  if (!reports) return base::fail(reports.error());
  std::string body = key == "/obs.json"      ? obs_view(*reports)
                     : key == "/alerts.json" ? alerts_view(*reports)
                                             : status_reports_json(*reports);
  body = valid_utf8(std::move(body));
  state.cache.store(std::string(key), body);
  return body;
}

std::optional<std::string> recent_failure_locked(ServerState& state) {
  const auto& failed = state.status_flights.failed;
  if (!failed) return std::nullopt;
  const auto now = state.cache.now();
  if (failed->at > now || now - failed->at < kFailedCollectionFreshness) return failed->error;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> recent_status_failure(ServerState& state) {
  std::lock_guard lock(state.status_flights.mutex);
  return recent_failure_locked(state);
}

namespace {

using Flight = std::promise<base::Result<std::string>>;

// Collects `key` for the flight registered as `mine`, records the outcome and
// hands it to whoever waits for the flight.
base::Result<std::string> fly(ServerState& state, std::string_view key, Flight& mine) {
  auto& flights = state.status_flights;
  base::Result<std::string> result = base::fail("status collection failed");
  try {
    result = collect_status_document(state, key);
  } catch (const std::exception& e) {
    result = base::fail(base::exception_words(e));
  }
  {
    std::lock_guard lock(flights.mutex);
    flights.running.erase(flights.running.find(key));
    if (result)
      flights.failed.reset();
    else
      flights.failed = ServerState::FailedCollection{state.cache.now(), result.error()};
  }
  // What was built on the last outcome (the kept health answer) is built again.
  if (!result) state.cache.mark_changed();
  mine.set_value(result);
  return result;
}

// A collection of `key` on the background, unless one runs or one failed a
// moment ago.
void refresh_in_background(ServerState& state, std::string_view key) {
  if (!state.background) return;
  auto& flights = state.status_flights;
  auto mine = std::make_shared<Flight>();
  {
    std::lock_guard lock(flights.mutex);
    if (flights.running.contains(key) || recent_failure_locked(state)) return;
    // A collection that ended after the caller read the age has stored a
    // younger body: a second one now would fetch the feeds twice.
    if (const auto age = state.cache.age(key); age && *age < kDocumentRefresh) return;
    flights.running.emplace(std::string(key), mine->get_future().share());
  }
  state.background([&state, key = std::string(key), mine] { fly(state, key, *mine); });
}

}  // namespace

StatusStanding status_standing(ServerState& state, std::string_view key) {
  const auto now = state.cache.now();
  const auto age = state.cache.age(key);
  std::optional<ServerState::FailedCollection> failed;
  bool recent = false;
  {
    std::lock_guard lock(state.status_flights.mutex);
    failed = state.status_flights.failed;
    recent = recent_failure_locked(state).has_value();
  }
  StatusStanding out;
  if (age && *age < kStaleDocumentLimit) {
    const auto stored = now - *age;
    if (*age >= kDocumentRefresh) refresh_in_background(state, key);
    out.age = *age;
    out.until = stored + kStaleDocumentLimit;
    // A fresh body stands whatever happened since; a stale one only while
    // no collection after it failed.
    if (*age < kDocumentFreshness || !failed || failed->at < stored) {
      out.kind = StatusStanding::document;
      if (*age < kDocumentFreshness) out.until = stored + kDocumentFreshness;
      return out;
    }
    out.kind = StatusStanding::failure;
    out.error = failed->error;
    return out;
  }
  if (failed && recent) {
    out.kind = StatusStanding::failure;
    out.error = failed->error;
    out.until = failed->at + kFailedCollectionFreshness;
  }
  return out;
}

base::Result<std::string> build_status_document(ServerState& state, std::string_view key) {
  const StatusStanding standing = status_standing(state, key);
  if (standing.kind == StatusStanding::document)
    if (auto body = state.cache.fresh(key, kStaleDocumentLimit)) return std::move(*body);
  if (standing.kind == StatusStanding::failure) return base::fail(standing.error);
  // One collection per document at a time: requests that find it running
  // wait for it and take its result (a failure too) instead of fetching the
  // feeds once each.
  auto& flights = state.status_flights;
  Flight mine;
  std::shared_future<base::Result<std::string>> running;
  {
    std::lock_guard lock(flights.mutex);
    if (const auto it = flights.running.find(key); it != flights.running.end()) {
      running = it->second;
    } else {
      // The last collection may have stored its body since the look-up.
      if (auto body = state.cache.fresh(key, kDocumentFreshness)) return std::move(*body);
      // Every document is collected from the same feeds: one that just
      // failed would fail again for any of them.
      if (auto error = recent_failure_locked(state)) return base::fail(std::move(*error));
      flights.running.emplace(std::string(key), mine.get_future().share());
    }
  }
  if (running.valid()) return running.get();
  return fly(state, key, mine);
}

namespace {

// What a health document built without a collection stands on: the last
// status (feeds fine) or a failure after it (feeds down), and until when.
struct HealthBasis {
  bool feeds_ok = false;
  Clock::time_point until;
};

std::optional<HealthBasis> health_basis(ServerState& state) {
  const StatusStanding standing = status_standing(state, "/status.json");
  if (standing.kind == StatusStanding::none) return std::nullopt;
  return HealthBasis{standing.kind == StatusStanding::document, standing.until};
}

std::string health_text(ServerState& state, bool feeds_ok) {
  const auto start = server_start_instant();
  const auto age = state.cache.age("/status.json");
  const std::size_t snapshots = state.cache.count_prefix("/snapshot.png");
  std::string out;
  base::json::Writer w(out);
  w.begin_object();
  w.key("feeds_ok").boolean(feeds_ok);
  w.key("snapshot_cached").u64(snapshots);
  w.key("spots").u64(state.places.size());
  w.key("status_age_secs");
  if (age)
    w.f64(seconds_of(*age));
  else
    w.null();
  w.key("uptime_secs");
  if (start) {
    const auto up = Clock::now() - *start;
    w.u64(up.count() <= 0
              ? 0
              : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(up).count()));
  } else {
    w.null();
  }
  w.key("version").string(kVersion);
  w.end_object();
  return out;
}

}  // namespace

std::string health_document(ServerState& state) {
  return *health_document(state, true);
}

std::optional<std::string> health_document(ServerState& state, bool may_collect) {
  if (may_collect) return health_text(state, build_status_document(state, "/status.json").has_value());
  const auto basis = health_basis(state);
  if (!basis) return std::nullopt;
  return health_text(state, basis->feeds_ok);
}

std::shared_ptr<const PreparedAnswer> prepared_health_answer(ServerState& state) {
  // By the cache's clock, which ages the status and a failed collection.
  const auto now = state.cache.now();
  // Read before the document is built: a store meanwhile makes the kept one stale.
  const std::uint64_t generation = state.cache.generation();
  const auto usable = [&](const std::shared_ptr<const ServerState::KeptAnswer>& kept) {
    return kept && kept->generation == generation && now < kept->until;
  };
  // Each thread answers from a copy of its own: the shared one's counts and
  // lock would otherwise move between the loops' cores on every request.
  struct ThreadCopy {
    std::uint64_t server = 0;
    std::shared_ptr<const ServerState::KeptAnswer> kept;
  };
  thread_local ThreadCopy mine;
  if (mine.server == state.serial && usable(mine.kept)) return mine.kept->answer;
  auto kept = state.health_answer.load();
  if (!usable(kept)) {
    const auto basis = health_basis(state);
    if (!basis) return nullptr;
    // Never past what it stands on: a status that goes stale or a failure
    // that is forgotten is asked about again at once.
    kept = std::make_shared<const ServerState::KeptAnswer>(
        prepare_answer("200 OK", "application/json", health_text(state, basis->feeds_ok)),
        std::min(now + kHealthReuse, basis->until), generation);
    state.health_answer.store(kept);
  }
  mine = {state.serial,
          std::make_shared<const ServerState::KeptAnswer>(
              std::make_shared<const PreparedAnswer>(*kept->answer), kept->until, kept->generation)};
  return mine.kept->answer;
}

std::string cells_document(const std::vector<dezova::StormCell>& cells, std::string_view site) {
  Value::Array list;
  list.reserve(cells.size());
  for (const auto& c : cells) {
    Value::Object o;
    o["azimuth_deg"] = documents_optional_f32(c.azimuth_deg);
    o["hail_in"] = documents_optional_f32(c.hail_in);
    o["id"] = Value(c.id);
    o["lat"] = Value::f64(c.lat);
    o["lon"] = Value::f64(c.lon);
    o["max_dbz"] = documents_optional_f32(c.max_dbz);
    o["meso"] = documents_optional_text(c.meso);
    o["movement_deg"] = documents_optional_f32(c.movement_deg);
    o["movement_kt"] = documents_optional_f32(c.movement_kt);
    o["poh"] = c.poh ? Value::i64(*c.poh) : Value();
    o["posh"] = c.posh ? Value::i64(*c.posh) : Value();
    o["range_nm"] = documents_optional_f32(c.range_nm);
    o["top_kft"] = documents_optional_f32(c.top_kft);
    Value::Array track;
    for (const auto& p : c.forecast) {
      Value::Object point;
      point["lat"] = Value::f64(p.lat);
      point["lon"] = Value::f64(p.lon);
      point["minutes"] = Value::u64(p.minutes);
      track.emplace_back(std::move(point));
    }
    o["track"] = Value(std::move(track));
    o["tvs"] = documents_optional_text(c.tvs);
    o["vil"] = documents_optional_f32(c.vil);
    list.emplace_back(std::move(o));
  }
  Value::Object doc;
  doc["cells"] = Value(std::move(list));
  doc["site"] = Value(site);
  return Value(std::move(doc)).dump();
}

base::Result<std::string> cells_site(std::string_view query) {
  std::string site = query_param(query, "site").value_or("KTLX");
  for (const char c : site)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      return base::fail("bad site");
  return base::ascii_uppercase(site);
}

base::Result<std::string> serve_cells_document(ServerState& state, std::string_view query) {
  auto site = cells_site(query);
  if (!site) return base::fail(site.error());
  const std::string key = "/cells.json?" + *site;
  if (auto body = state.cache.fresh(key, kDocumentFreshness)) return std::move(*body);
  std::string body = valid_utf8(cells_document(state.sources.storm_cells(*site), *site));
  // Every site name that passes the check would add an entry for good: the
  // oldest one goes once the bound is reached.
  state.cache.store_bounded(key, body, "/cells.json?", state.limits.max_cached_sites);
  return body;
}

std::string escape_label_value(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string render_metrics_page(ServerState& state) {
  return *render_metrics_page(state, true);
}

std::optional<std::string> render_metrics_page(ServerState& state, bool may_collect) {
  std::optional<base::Result<std::string>> status;
  if (may_collect) {
    status = build_status_document(state, "/status.json");
  } else {
    const StatusStanding standing = status_standing(state, "/status.json");
    if (standing.kind == StatusStanding::failure) {
      status = base::fail(standing.error);
    } else if (standing.kind == StatusStanding::document) {
      if (auto body = state.cache.fresh("/status.json", kStaleDocumentLimit)) status = std::move(*body);
    }
    if (!status) return std::nullopt;
  }
  std::string page;
  page += "# HELP gustline_http_requests_total Requests served, by route.\n";
  page += "# TYPE gustline_http_requests_total counter\n";
  for (std::size_t i = 0; i < kRouteLabelCount; ++i) {
    const auto label = static_cast<RouteLabel>(i);
    page += "gustline_http_requests_total{route=\"" + escape_label_value(route_label_name(label)) + "\"} " +
            std::to_string(RouteCounter::read(label)) + "\n";
  }
  if (!*status) return page;
  const auto age = state.cache.age("/status.json");
  const double age_secs = age ? seconds_of(*age) : 0.0;
  const auto parsed = base::json::parse_document(**status);
  if (!parsed || !parsed->as_array()) return page;
  const auto& places = *parsed->as_array();
  const auto name_of = [](const Value& v) -> const std::string* {
    const auto* o = v.as_object();
    if (!o || o->empty()) return nullptr;
    const Value* n = v.find("name");
    return n ? n->as_string() : nullptr;
  };
  page += "# HELP gustline_spot_temp_c Current temperature at a saved location.\n";
  page += "# TYPE gustline_spot_temp_c gauge\n";
  for (const auto& p : places) {
    const std::string* name = name_of(p);
    const Value* t = p.find("temp_f");
    if (!name || !t || !t->as_number()) continue;
    const double c = (t->as_number()->as_f64() - 32.0) * 5.0 / 9.0;
    page +=
        "gustline_spot_temp_c{spot=\"" + escape_label_value(*name) + "\"} " + base::fixed_number(c, 2) + "\n";
  }
  page += "# HELP gustline_spot_alerts Active NWS alerts within a location's radius.\n";
  page += "# TYPE gustline_spot_alerts gauge\n";
  for (const auto& p : places) {
    const std::string* name = name_of(p);
    const Value* a = p.find("alerts");
    if (!name || !a || !a->as_array()) continue;
    page += "gustline_spot_alerts{spot=\"" + escape_label_value(*name) + "\"} " +
            std::to_string(a->as_array()->size()) + "\n";
  }
  page += "# HELP gustline_data_age_seconds How stale the reported conditions are.\n";
  page += "# TYPE gustline_data_age_seconds gauge\n";
  page += "gustline_data_age_seconds " + base::fixed_number(age_secs, 1) + "\n";
  return page;
}

void add_document_routes(RouteTable& table) {
  for (const char* path : {"/status.json", "/alerts.json", "/obs.json"}) {
    add_route(
        table, path, RouteLabel::json,
        [path](ServerState& s, const ParsedRequest&) {
          auto body = build_status_document(s, path);
          return body ? ok_json(std::move(*body)) : error_response(body.error(), kConditionsUnavailable);
        },
        [path](ServerState& s, const ParsedRequest&) -> std::optional<HttpResponse> {
          const StatusStanding standing = status_standing(s, path);
          // The stored body is valid UTF-8 already; its answer is built once per store.
          if (standing.kind == StatusStanding::document)
            if (auto answer = s.cache.fresh_answer(path, kStaleDocumentLimit, "application/json"))
              return prepared_response(std::move(answer));
          // A failure answered again for every request of an outage would
          // fill the log: these go to the debug log only.
          if (standing.kind == StatusStanding::failure) {
            base::log_debug(kServeTarget, "request failed: {} (the last collection)", standing.error);
            return error_answer("503 Service Unavailable", standing.error, kConditionsUnavailable);
          }
          return std::nullopt;
        });
  }
  // With the status fresh these two need no fetch: they are answered on
  // the event loop, never behind handlers that wait for the feeds.
  add_route(
      table, "/health.json", RouteLabel::json,
      [](ServerState& s, const ParsedRequest&) { return ok_json(health_document(s)); },
      [](ServerState& s, const ParsedRequest&) -> std::optional<HttpResponse> {
        auto answer = prepared_health_answer(s);
        if (!answer) return std::nullopt;
        return prepared_response(std::move(answer));
      });
  add_route(table, "/cells.json", RouteLabel::cells, [](ServerState& s, const ParsedRequest& r) {
    if (auto site = cells_site(r.query); !site) return bad_request(site.error());
    auto body = serve_cells_document(s, r.query);
    return body ? ok_json(std::move(*body))
                : error_response(body.error(), "The storm cells could not be read.");
  });
  constexpr std::string_view kMetricsType = "text/plain; version=0.0.4; charset=utf-8";
  add_route(
      table, "/metrics", RouteLabel::metrics,
      [kMetricsType](ServerState& s, const ParsedRequest&) {
        return HttpResponse{"200 OK", std::string(kMetricsType), render_metrics_page(s)};
      },
      [kMetricsType](ServerState& s, const ParsedRequest&) -> std::optional<HttpResponse> {
        auto page = render_metrics_page(s, false);
        if (!page) return std::nullopt;
        return HttpResponse{"200 OK", std::string(kMetricsType), std::move(*page)};
      });
}

}  // namespace gustline
