/*
 * Fetches upper-air soundings and hands them to whoever polls for them. fetch_observed_sounding
 * rounds the requested time down to a 00 or 12 UTC slot, takes the table from the cache or the web
 * service, parses it and caches a freshly fetched one if it is usable. The two run functions each
 * send one result, sounding or error, into a channel. SoundingRequests holds the channel of the
 * current request, so starting a new one cuts off the answer to the one before.
 */
#include "app/tasks/sounding_tasks.hpp"

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "base/fs.hpp"
#include "base/numeric.hpp"
#include "base/utf8.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/feeds/models/hrrr.hpp"
#include "dezova/feeds/models/sounding.hpp"

namespace gustline {

namespace {

constexpr std::string_view kUpperAirService = "https://weather.uwyo.edu";
// A table with fewer parsed levels than this is reported as an error and is not written to the
// cache.
constexpr std::size_t kMinObservedLevels = 5;
// A table of a few hundred levels is some tens of kB.
constexpr std::uint64_t kMaxSoundingTableBytes = 4 << 20;

// Published positions of the upper-air stations (degrees north, east).
constexpr std::array<UpperAirStation, 120> kStations = {{
    {"70026", "Barrow", 71.323, -156.618},
    {"70200", "Nome, AK", 64.50, -165.43},
    {"70219", "Bethel, AK", 60.78, -161.84},
    {"70231", "Mcgrath, AK", 62.96, -155.61},
    {"70261", "Fairbanks, AK", 64.82, -147.88},
    {"70273", "Anchorage, AK", 61.16, -150.00},
    {"70316", "Cold Bay, AK", 55.20, -162.72},
    {"70326", "King Salmon, AK", 58.68, -156.65},
    {"70361", "Yakutat, AK", 59.51, -139.67},
    {"70398", "Annette Island, AK", 55.04, -131.57},
    {"71043", "Norman Wells Ua, Canada", 65.28, -126.75},
    {"71081", "Hall Beach Ua, Canada", 68.78, -81.25},
    {"71109", "Port Hardy Ua, Canada", 50.68, -127.36},
    {"71119", "Edmonton Stony Plain, Canada", 53.55, -114.10},
    {"71169", "", 52.174, -106.719},
    {"71603", "Yarmouth, Canada", 43.87, -66.10},
    {"71722", "Maniwaki, Canada", 46.30, -76.01},
    {"71811", "Sept-Iles Ua, Canada", 50.22, -66.27},
    {"71816", "Goose Bay, Canada", 53.30, -60.37},
    {"71867", "The Pas, Canada", 53.97, -101.10},
    {"71906", "Kuujjuaq, Canada", 58.10, -68.42},
    {"71907", "Inukjuak, Canada", 58.47, -78.08},
    {"71908", "Prince George, Canada", 53.90, -122.80},
    {"71909", "Iqaluit, Canada", 63.75, -68.55},
    {"71924", "Resolute Ua, Canada", 74.72, -94.98},
    {"71925", "Cambridge Bay Ua, Canada", 69.10, -105.12},
    {"71926", "Baker Lake Ua, Canada", 64.30, -96.00},
    {"71934", "Fort Smith Ua, Canada", 60.03, -111.93},
    {"71945", "Fort Nelson Ua, Canada", 58.83, -122.60},
    {"71957", "Inuvik Ua, Canada", 68.32, -133.53},
    {"71964", "Whitehorse, Canada", 60.73, -135.10},
    {"72201", "Key West, FL", 24.55, -81.79},
    {"72202", "Miami, FL", 25.75, -80.38},
    {"72206", "Jacksonville, FL", 30.50, -81.70},
    {"72208", "Charleston, SC", 32.90, -80.03},
    {"72210", "Tampa Bay Area, FL", 27.70, -82.40},
    {"72215", "Peachtree City, GA", 33.36, -84.57},
    {"72230", "Birmingham, AL", 33.17, -86.77},
    {"72233", "Slidell", 30.34, -89.83},
    {"72235", "Jackson, MS", 32.32, -90.08},
    {"72240", "Lake Charles, LA", 30.12, -93.22},
    {"72248", "Shreveport, LA", 32.45, -93.84},
    {"72249", "Fort Worth, TX", 32.83, -97.30},
    {"72250", "Brownsville, TX", 25.92, -97.42},
    {"72251", "Corpus Christi, TX", 27.78, -97.51},
    {"72261", "Del Rio, TX", 29.37, -100.92},
    {"72265", "Midland, TX", 31.95, -102.19},
    {"72293", "San Diego, CA", 32.85, -117.12},
    {"72317", "Greensboro, NC", 36.10, -79.94},
    {"72318", "Blacksburg, VA", 37.20, -80.41},
    {"72327", "Nashville, TN", 36.25, -86.56},
    {"72340", "Little Rock, AR", 34.84, -92.26},
    {"72357", "Norman, OK", 35.181, -97.438},
    {"72363", "Amarillo, TX", 35.23, -101.71},
    {"72364", "Santa Teresa, NM", 31.87, -106.70},
    {"72365", "Albuquerque, NM", 35.04, -106.62},
    {"72376", "Flagstaff, AZ", 35.23, -111.82},
    {"72388", "Las Vegas", 36.05, -115.18},
    {"72393", "Vandenberg Afb, CA", 34.75, -120.57},
    {"72403", "Sterling, VA", 38.98, -77.49},
    {"72426", "Wilmington, OH", 39.42, -83.82},
    {"72440", "Springfield, MO", 37.23, -93.40},
    {"72451", "Dodge City, KS", 37.76, -99.97},
    {"72456", "Topeka, KS", 39.07, -95.63},
    {"72476", "Grand Junction, CO", 39.12, -108.53},
    {"72489", "Reno, NV", 39.57, -119.80},
    {"72493", "Oakland, CA", 37.73, -122.22},
    {"72501", "Upton, NY", 40.87, -72.86},
    {"72518", "Albany County Airport, NY", 42.69, -73.83},
    {"72520", "Pittsburgh, PA", 40.53, -80.23},
    {"72528", "Buffalo, NY", 42.94, -78.72},
    {"72558", "Valley, NE", 41.32, -96.37},
    {"72562", "North Platte, NE", 41.13, -100.68},
    {"72572", "Salt Lake City", 40.77, -111.95},
    {"72582", "Elko, NV", 40.86, -115.74},
    {"72597", "Medford, OR", 42.37, -122.88},
    {"72632", "White Lake, MI", 42.70, -83.47},
    {"72634", "Gaylord, MI", 44.91, -84.72},
    {"72645", "Green Bay, WI", 44.48, -88.13},
    {"72649", "Chanhassen, MN", 44.85, -93.57},
    {"72659", "Aberdeen, SD", 45.45, -98.41},
    {"72662", "Rapid City Wfo, SD", 44.07, -103.21},
    {"72672", "Riverton, WY", 43.06, -108.48},
    {"72681", "Boise, ID", 43.57, -116.21},
    {"72694", "Salem, OR", 44.92, -123.02},
    {"72712", "Caribou, ME", 46.87, -68.02},
    {"72747", "Int.Falls", 48.57, -93.38},
    {"72764", "Bismarck, ND", 46.77, -100.76},
    {"72768", "Glasgow, MT", 48.21, -106.63},
    {"72797", "Quillayute, WA", 47.94, -124.56},
    {"72800", "Arm Amf3", 34.34, -87.34},
    {"73033", "Vernon, Canada", 50.23, -119.28},
    {"74389", "Gray, ME", 43.89, -70.26},
    {"74455", "Quad City, IA", 41.61, -90.58},
    {"74560", "Lincoln, IL", 40.15, -89.34},
    {"74626", "Wfo Phoenix, AZ", 33.43, -112.02},
    {"74646", "Lamont, OK", 36.62, -97.50},
    {"74794", "Cape Kennedy, FL", 28.48, -80.55},
    {"76225", "Chihuahua, Mexico", 28.70, -106.07},
    {"76256", "Empalme, Mexico", 27.95, -110.80},
    {"76394", "Monterrey, Mexico", 25.87, -100.23},
    {"76405", "La Paz, Mexico", 24.17, -110.42},
    {"76458", "Colonia Juan Carrasco Mazatlan, Mexico", 23.18, -106.42},
    {"76526", "Zacatecas, Mexico", 22.75, -102.57},
    {"76595", "Cancun, Mexico", 21.03, -86.87},
    {"76612", "Guadalajara, Mexico", 20.68, -103.33},
    {"76644", "Aerop.Internacional Merida, Mexico", 20.95, -89.65},
    {"76654", "Manzanillo, Mexico", 19.07, -104.33},
    {"76679", "Aerop. Internacional Mexico, Mexico", 19.43, -99.07},
    {"76692", "Hacienda Ylang Ylang Veracruz, Mexico", 19.15, -96.12},
    {"76805", "Acapulco, Mexico", 16.77, -99.75},
    {"78016", "Bermuda Naval Air Station Kindley, Bermuda", 32.37, -64.68},
    {"78397", "Kingston, Jamaica", 17.93, -76.78},
    {"78486", "Santo Domingo", 18.43, -69.88},
    {"78526", "San Juan", 18.43, -66.00},
    {"78583", "Belize, Belize", 17.53, -88.30},
    {"78866", "Juliana Airport", 18.05, -63.12},
    {"78897", "Le Raizet", 16.27, -61.52},
    {"91165", "Lihue", 21.98, -159.35},
    {"91285", "Hilo, HI", 19.717, -155.049},
}};

// A 7-byte column of a table line, trimmed and read as a number.
std::optional<double> column(std::string_view line, std::size_t from, std::size_t to) {
  // The bounds are byte offsets with the end excluded, so the line needs at least `to` bytes. With
  // 0 and 7, "  850.0" gives 850.
  if (line.size() < to) return std::nullopt;
  // A column that would cut a multi-byte character is unreadable.
  const auto continuation = [&](std::size_t i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character. One at `from` means the column starts
    // inside a character, one at `to` that it ends inside one. `to` may equal the line's length,
    // hence the bounds check.
    return i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80;
  };
  if (continuation(from) || continuation(to)) return std::nullopt;
  auto f = line.substr(from, to - from);
  while (!f.empty() && std::isspace(static_cast<unsigned char>(f.front()))) f.remove_prefix(1);
  while (!f.empty() && std::isspace(static_cast<unsigned char>(f.back()))) f.remove_suffix(1);
  // A blank column is none, not 0, so a missing value cannot pass for a reading.
  if (f.empty()) return std::nullopt;
  // from_chars would reject a leading plus sign.
  if (f.front() == '+') f.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
  // The whole column has to be a single number. Text such as "12 34", cut from a line whose
  // columns are out of step, is none instead of 12.
  if (ec != std::errc{} || end != f.data() + f.size()) return std::nullopt;
  return v;
}

std::string sounding_tasks_hour_text(base::SysTime t) {
  // Floored to whole seconds before formatting; the text shows the date and hour only, for the
  // error messages below.
  return fmt::format("{:%Y-%m-%d %HZ}", std::chrono::floor<std::chrono::seconds>(t));
}

void send(const std::shared_ptr<SoundingChannel>& tx, base::Result<dezova::ModelSounding> r) {
  // Without a channel the result is dropped. Otherwise the sounding or the error goes out as one
  // message, so the receiver learns of a failure the same way as of a success.
  if (!tx) return;
  if (r)
    tx->send(std::move(*r));
  else
    tx->send(std::move(r.error()));
}

}  // namespace

const std::array<UpperAirStation, 120>& upper_air_stations() {
  // The table has static storage, so the reference and pointers to its entries stay valid for the
  // life of the program.
  return kStations;
}

// Rounds down to the latest 00 or 12 UTC, never up: 11:59 gives 00, 12:00 gives 12 and 23:30 gives
// 12 of the same day. The cache file name and the query both rest on this value.
base::SysTime synoptic_time(base::SysTime t) {
  const auto day = std::chrono::floor<std::chrono::days>(t);
  // floor rounds towards the past, also for times before 1970, so this stays within 0 to 86399
  // seconds.
  const auto into = std::chrono::floor<std::chrono::seconds>(t - day);
  return std::chrono::time_point_cast<std::chrono::milliseconds>(day) +
         (into.count() < 43200 ? std::chrono::hours(0) : std::chrono::hours(12));
}

std::filesystem::path sounding_cache_path(const std::filesystem::path& cache, const UpperAirStation& station,
                                          base::SysTime synoptic) {
  // The name holds the station number, the date and a two-digit hour, but no minutes. Callers
  // should pass a time from synoptic_time, or different times within one hour share a file.
  return cache / "raob" /
         fmt::format("{}-{:%Y%m%d%H}.txt", station.number,
                     std::chrono::floor<std::chrono::seconds>(synoptic));
}

std::vector<dezova::SoundingLevel> parse_sounding_table(std::string_view text) {
  const auto lines = dezova::index_lines(text);
  bool knots = false;
  // The first line that names both hPa and deg is taken as the units row, and it decides the wind
  // unit for the whole table. Without such a row, speeds are read as metres per second.
  for (const auto line : lines)
    if (line.find("hPa") != std::string_view::npos && line.find("deg") != std::string_view::npos) {
      knots = line.find("knot") != std::string_view::npos;
      break;
    }
  std::vector<dezova::SoundingLevel> out;
  for (const auto line : lines) {
    // The dew point column ends at byte 28, so a shorter line cannot hold a level.
    if (line.size() < 28) continue;
    const auto p = column(line, 0, 7), t = column(line, 14, 21), td = column(line, 21, 28);
    // Drops headings, rules and rows with gaps, whose columns do not read as numbers. The range
    // test is written as a negation so that a pressure of NaN, which from_chars can produce, fails
    // it as well.
    if (!p || !t || !td || !(*p >= 1.0 && *p <= 1100.0)) continue;
    // A level without a readable direction and speed is kept with zero wind, since its
    // temperatures are still of use. Code that reads the result cannot tell this from a calm.
    double u = 0, v = 0;
    if (line.size() >= 56) {
      const auto dir = column(line, 42, 49), speed = column(line, 49, 56);
      if (dir && speed) {
        // In knots, 20 becomes about 10.3 m/s.
        const double s = knots ? *speed * base::kMetresPerSecondPerKnot : *speed;
        const double theta = *dir * base::kRadPerDeg;
        // The direction is where the wind comes from, hence the minus signs; u points east and v
        // north. A wind of 10 m/s from 270 degrees has a sine of -1 and gives u = 10 and v close
        // to 0.
        u = -s * std::sin(theta);
        v = -s * std::cos(theta);
      }
    }
    out.push_back({*p, *t, *td, u, v});
  }
  return out;
}

// Blocks on the file and the network. Without a cache folder, each call downloads and nothing is
// stored.
base::Result<dezova::ModelSounding> fetch_observed_sounding(
    const base::HttpClient& client, const UpperAirStation& station, base::SysTime requested,
    const std::optional<std::filesystem::path>& cache) {
  const auto t = synoptic_time(requested);
  const auto path = cache ? std::optional(sounding_cache_path(*cache, station, t)) : std::nullopt;
  std::optional<std::string> table;
  if (path) {
    auto cached = base::read_regular_file(*path, kMaxSoundingTableBytes);
    // A cached file that cannot be read or is not valid UTF-8 counts as absent. The table is then
    // downloaded again and, if usable, replaces it.
    if (cached && base::is_valid_utf8(*cached)) table = std::move(*cached);
  }
  // Noted before the download fills table; afterwards the two sources could not be told apart, and
  // a cached table would be written back each time.
  const bool fetched = !table;
  if (!table) {
    base::HttpRequest req;
    req.url = std::string(kUpperAirService) + "/wsgi/sounding";
    req.query = {
        {"datetime", fmt::format("{:%Y-%m-%d %H:00:00}", std::chrono::floor<std::chrono::seconds>(t))},
        {"id", std::string(station.number)},
        {"src", "UNKNOWN"},
        {"type", "TEXT:LIST"}};
    req.headers = {{"User-Agent", std::string(dezova::kWeatherUserAgent)}};
    auto resp = client.send(req);
    if (!resp) return base::fail(resp.error());
    // An HTTP error is returned here, before its page could be searched for a table.
    if (auto err = base::http_status_error(*resp, req.url)) return base::fail(*err);
    // Decoded before the cut, so the text that gets cached is in the form the UTF-8 check above
    // expects.
    const std::string page = base::decode_utf8_lossy(resp->body);
    const auto open = page.find("<PRE>");
    // Without an opening tag, close takes the same npos, so the one test below covers either tag
    // missing. The search starts after the 5 characters of the opening tag, and case matters.
    const auto close = open == std::string::npos ? open : page.find("</PRE>", open + 5);
    if (close == std::string::npos)
      return base::fail(fmt::format("no sounding for {} at {}", station.name, sounding_tasks_hour_text(t)));
    // Keeps only what lies between the tags: with the opening one at 100 and the closing one at
    // 400, that is 295 characters from 105 on.
    table = page.substr(open + 5, close - open - 5);
  }
  auto levels = parse_sounding_table(*table);
  if (levels.size() < kMinObservedLevels)
    return base::fail(fmt::format("sounding for {} at {} has only {} usable levels", station.name,
                                  sounding_tasks_hour_text(t), levels.size()));
  // Only a usable table is kept: a short one is often a flight still being
  // written up, and a cached copy would hide the finished one for good.
  if (fetched && path) {
    // Caching is best effort. A folder that cannot be made or a file that cannot be written does
    // not fail the call, since the sounding is already in hand; the next call just downloads
    // again.
    std::error_code ec;
    std::filesystem::create_directories(path->parent_path(), ec);
    (void)base::write_file_atomic(*path, *table);
  }
  // Longitude goes before latitude here, and the time is the rounded slot, not the one requested.
  return dezova::ModelSounding{std::move(levels), station.longitude, station.latitude, t, 0};
}

std::shared_ptr<SoundingChannel> SoundingRequests::start() {
  // A task still running holds its own pointer to the old channel, so sending there stays valid,
  // but poll looks only at the new one and a late answer cannot be taken for the current
  // request's.
  if (current_) current_->close();
  current_ = std::make_shared<SoundingChannel>();
  return current_;
}

// Gives up the pending request, and does nothing if there is none. Like start and poll it takes no
// lock, so all three belong on one thread.
void SoundingRequests::drop() {
  if (current_) current_->close();
  current_.reset();
}

std::optional<SoundingMessage> SoundingRequests::poll() {
  if (!current_) return std::nullopt;
  // With no answer yet, the channel stays in place and a later poll tries again. Once an answer is
  // taken, poll gives none until the next start.
  auto answer = current_->try_recv();
  if (answer) current_.reset();  // one answer per request
  return answer;
}

void run_observed_sounding_task(std::shared_ptr<SoundingChannel> tx,
                                const std::optional<std::filesystem::path>& cache,
                                const base::HttpClient& client, const UpperAirStation& station,
                                base::SysTime requested) {
  // tx is held by value, so the channel outlives the fetch even if the request is dropped
  // meanwhile.
  send(tx, fetch_observed_sounding(client, station, requested, cache));
}

void run_model_sounding_task(std::shared_ptr<SoundingChannel> tx, const base::HttpClient& client, double lon,
                             double lat, std::uint8_t forecast_hour) {
  // No cache is involved here: each run fetches the model sounding again.
  send(tx, dezova::fetch_model_sounding(client, lon, lat, forecast_hour));
}

}  // namespace gustline
