#include "dezova/feeds/tropical/recon.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/core.h>

#include "base/clock.hpp"
#include "base/number_text.hpp"
#include "base/utf8.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/observations/wind_barb.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

constexpr std::string_view kBulletins[] = {
    "urnt15.knhc..txt", "urnt15.kwbc..txt", "urnt15.kbix..txt", "urpn15.knhc..txt", "urpn15.kwbc..txt",
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool recon_all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

// A plain decimal number: optional sign, digits, optionally a point and more
// digits. No exponent, no "nan" or "inf" (the number reader would take those).
std::optional<double> decimal(std::string_view s) {
  std::string_view body = s;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  const auto point = body.find('.');
  const std::string_view whole = body.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : body.substr(point + 1);
  const bool whole_ok = whole.empty() || recon_all_digits(whole),
             fraction_ok = fraction.empty() || recon_all_digits(fraction);
  if (!whole_ok || !fraction_ok || (whole.empty() && fraction.empty())) return std::nullopt;
  return base::parse_f64(s);
}

std::optional<float> value_field(std::string_view field) {
  if (field.empty() || field[0] == '/') return std::nullopt;
  const auto v = decimal(field);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

unsigned two_digits(std::string_view s) {
  return static_cast<unsigned>(s[0] - '0') * 10 + static_cast<unsigned>(s[1] - '0');
}

// "%Y%m%d".
std::optional<std::chrono::sys_days> header_date(std::string_view s) {
  if (s.size() != 8 || !recon_all_digits(s)) return std::nullopt;
  const int year = static_cast<int>(two_digits(s.substr(0, 2)) * 100 + two_digits(s.substr(2, 2)));
  const std::chrono::year_month_day ymd{std::chrono::year(year),
                                        std::chrono::month(two_digits(s.substr(4, 2))),
                                        std::chrono::day(two_digits(s.substr(6, 2)))};
  if (!ymd.ok()) return std::nullopt;
  return std::chrono::sys_days(ymd);
}

// "hhmmss" as seconds of the day.
std::optional<std::chrono::seconds> time_of_day(std::string_view s) {
  const unsigned h = two_digits(s.substr(0, 2)), m = two_digits(s.substr(2, 2)),
                 sec = two_digits(s.substr(4, 2));
  if (h >= 24 || m >= 60 || sec >= 60) return std::nullopt;
  return std::chrono::seconds(h * 3600 + m * 60 + sec);
}

struct Header {
  std::string mission;
  std::optional<std::chrono::sys_days> date;
  // Whole days past the header's date, and the last time of day seen under it.
  std::chrono::days rolled{0};
  std::optional<std::chrono::seconds> last;
};

void read_observation(const std::vector<std::string_view>& f, Header& header,
                      std::vector<ReconObservation>& out) {
  if (!header.date) return;
  const auto lat = parse_deg_min_hemisphere(f[1]);
  const auto lon = parse_deg_min_hemisphere(f[2]);
  const auto tod = time_of_day(f[0]);
  if (!lat || !lon || !tod) return;
  // A garbled position would put the aircraft off the map (or nowhere at all).
  if (!(std::abs(*lat) <= 90) || !(std::abs(*lon) <= 180)) return;
  // A bulletin that runs past midnight UTC keeps its header's date; its later
  // lines go on with small times of day, which belong to the next day.
  if (header.last && *tod + std::chrono::hours(12) < *header.last) header.rolled += std::chrono::days(1);
  header.last = *tod;

  ReconObservation o;
  o.mission = header.mission;
  if (auto p = value_field(f[3])) o.pressure_hpa = *p / 10 < 100 ? *p / 10 + 1000 : *p / 10;
  o.height_m = value_field(f[4]);
  if (auto t = value_field(f[6])) o.temperature_c = *t / 10;
  if (f[8].size() == 6 && f[8][0] != '/') {
    o.wind_dir_deg = value_field(f[8].substr(0, 3));
    o.wind_kt = value_field(f[8].substr(3, 3));
  }
  if (f.size() >= 10) o.peak_wind_kt = value_field(f[9]);
  if (f.size() >= 11) o.sfmr_wind_kt = value_field(f[10]);
  o.lat = *lat;
  o.lon = *lon;
  o.time = std::chrono::sys_seconds(*header.date + header.rolled) + *tod;
  out.push_back(std::move(o));
}

}  // namespace

std::vector<ReconObservation> read_hdob_bulletin(std::string_view text) {
  std::vector<ReconObservation> out;
  Header header;
  for (const auto line : split_lines(text)) {
    const auto fields = split_whitespace_tokens(line);
    if (const auto hdob = std::find(fields.begin(), fields.end(), "HDOB"); hdob != fields.end()) {
      const auto at = static_cast<std::size_t>(hdob - fields.begin());
      header = Header{};
      header.mission = std::string(fields[0]);
      if (at + 2 < fields.size()) header.date = header_date(fields[at + 2]);
      continue;
    }
    if (fields.size() >= 9 && fields[0].size() == 6 && recon_all_digits(fields[0]))
      read_observation(fields, header, out);
  }
  return out;
}

std::vector<ReconObservation> fetch_recon_observations(const base::HttpClient& client,
                                                       std::int64_t window_hours) {
  using namespace std::chrono;
  const sys_seconds now = floor<seconds>(base::clock().now());
  // A window longer than the calendar reaches back to its start.
  constexpr std::int64_t kMaxHours = std::numeric_limits<std::int64_t>::max() / 3600 / 2;
  const std::int64_t hours = std::clamp<std::int64_t>(window_hours, -kMaxHours, kMaxHours);
  const sys_seconds cutoff = now - seconds(hours * 3600);

  std::vector<ReconObservation> out;
  for (const auto name : kBulletins) {
    base::HttpRequest request;
    request.url = fmt::format("{}/data/raw/ur/{}", service::kNwsTextServer, name);
    request.headers = {{"User-Agent", std::string(kWeatherUserAgent)}};
    // Only a success carries a bulletin; anything else (a 304, an error page) adds nothing.
    const auto response = client.send(request);
    if (!response || !response->ok()) continue;
    for (auto& o : read_hdob_bulletin(base::decode_utf8_lossy(response->body)))
      if (o.time >= cutoff) out.push_back(std::move(o));
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  return out;
}

}  // namespace dezova
