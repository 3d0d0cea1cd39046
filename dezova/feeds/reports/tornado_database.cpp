/*
 * Loads the tornado CSV from a cache file or the network and reads it into track records. Loading
 * tries the cache first, and a text from either source must pass the whole-text check before it is
 * parsed; a good download is then written to the cache. The check and the parser share one record
 * reader, so they agree on where rows end. They differ in strictness: the check fails at the first
 * bad row, while the parser leaves out rows it cannot use and goes on.
 */
#include "dezova/feeds/reports/tornado_database.hpp"

#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/core.h>

#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/number_text.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

constexpr std::string_view kTornadoDatabaseLog = "dezova::torclimo";

// Columns of the published layout, counted from 0.
constexpr std::size_t kYear = 1, kMonth = 2, kDay = 3, kMag = 10, kSlat = 15, kSlon = 16, kElat = 17,
                      kElon = 18;
// One more than the highest column index, 18, so a row of this size can be indexed with the
// constants above without further tests. Reading a later column means raising it.
constexpr std::size_t kFieldsNeeded = 19;

// One CSV record: fields separated by commas, a field in double quotes may
// hold commas, line breaks and doubled quotes.
struct Record {
  std::vector<std::string> fields;
  bool closed = true;  // false when the text ended inside quotes
  // An empty line still yields one empty field, which is why the count is compared with 1 and not
  // 0.
  bool blank() const { return fields.size() == 1 && trim_whitespace(fields[0]).empty(); }
};

// Walks forward through a text it does not own, which must outlive the reader. Callers ask done()
// before next(), since at the end next() would return a record with a single empty field.
class RecordReader {
 public:
  explicit RecordReader(std::string_view text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }

  // Goes byte by byte with one flag for being inside quotes, where commas and line breaks are
  // ordinary text. The row 1,"a, ""b""",2 gives three fields: 1, then a, "b", then 2.
  Record next() {
    Record r;
    std::string field;
    bool quoted = false;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (quoted) {
        if (c != '"') {
          field.push_back(c);
        } else if (pos_ < text_.size() && text_[pos_] == '"') {
          field.push_back('"');
          ++pos_;
        } else {
          quoted = false;
        }
      } else if (c == '"' && trim_whitespace(field).empty()) {
        // A quote opens a quoted field if nothing but blanks came before it, and those blanks are
        // dropped. After other text a quote is an ordinary character.
        field.clear();
        quoted = true;
      } else if (c == ',') {
        r.fields.push_back(std::move(field));
        field.clear();
      } else if (c == '\n') {
        r.fields.push_back(std::move(field));
        return r;
      } else {
        // The carriage return of a CRLF line end lands here too and stays at the end of the last
        // field, so cells are trimmed before use.
        field.push_back(c);
      }
    }
    // Reached when the text ends without a line break; the field begun so far still counts.
    r.fields.push_back(std::move(field));
    r.closed = !quoted;
    return r;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<std::int64_t> signed_integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // One sign has been taken off by now, so "-+5" is refused here.
  if (text.empty() || text[0] == '+') return std::nullopt;
  const auto v = base::parse_u64(text);
  // The cap makes the negation below free of overflow; the one 64-bit value lost to it is the
  // lowest.
  if (!v || *v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  return negative ? -static_cast<std::int64_t>(*v) : static_cast<std::int64_t>(*v);
}

std::optional<double> tornado_database_coordinate(const std::string& cell) {
  const auto v = base::parse_f64(trim_whitespace(cell));
  // Refuses infinities and NaN, which would otherwise travel on into the distance calculations.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// Gives the fallback for text that is no integer and for values outside lo to hi. The bounds also
// make the callers' narrowing casts lossless.
std::int64_t in_range_or(const std::string& cell, std::int64_t lo, std::int64_t hi, std::int64_t fallback) {
  const auto v = signed_integer(trim_whitespace(cell));
  return v && *v >= lo && *v <= hi ? *v : fallback;
}

std::optional<TornadoTrack> read_track(const std::vector<std::string>& f) {
  if (f.size() < kFieldsNeeded) return std::nullopt;
  const auto slat = tornado_database_coordinate(f[kSlat]), slon = tornado_database_coordinate(f[kSlon]);
  // A start of exactly 0, 0 counts as no position; a single zero is accepted.
  if (!slat || !slon || (*slat == 0 && *slon == 0)) return std::nullopt;
  TornadoTrack t;
  t.slat = *slat;
  t.slon = *slon;
  t.elat = tornado_database_coordinate(f[kElat]).value_or(0);
  t.elon = tornado_database_coordinate(f[kElon]).value_or(0);
  // An end with both values zero or unreadable counts as not given, and the track shrinks to its
  // start point.
  if (t.elat == 0 && t.elon == 0) {
    t.elat = t.slat;
    t.elon = t.slon;
  }
  t.year = static_cast<std::int32_t>(in_range_or(f[kYear], std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max(), 0));
  t.month = static_cast<std::uint8_t>(in_range_or(f[kMonth], 1, 12, 0));
  t.day = static_cast<std::uint8_t>(in_range_or(f[kDay], 1, 31, 0));
  // A rating of -9 is outside 0 to 5 and becomes -1.
  t.mag = static_cast<std::int8_t>(in_range_or(f[kMag], 0, 5, -1));
  return t;
}

}  // namespace

std::vector<TornadoTrack> parse_spc_tornado_csv(std::string_view text) {
  std::vector<TornadoTrack> out;
  RecordReader reader(text);
  // Dropped without a look at its content; whether it really is the header is for
  // check_tornado_csv to tell.
  if (!reader.done()) reader.next();  // the header
  while (!reader.done()) {
    const Record r = reader.next();
    if (!r.closed || r.blank()) continue;
    if (auto t = read_track(r.fields)) out.push_back(*t);
  }
  return out;
}

base::Status check_tornado_csv(std::string_view text) {
  if (text.empty()) return base::fail("the file is empty");
  RecordReader reader(text);
  const Record header = reader.next();
  // Names are compared at their exact places, so a shifted layout is refused instead of being read
  // from the wrong columns.
  static constexpr std::pair<std::size_t, std::string_view> kNames[] = {
      {kYear, "yr"},   {kMonth, "mo"},  {kDay, "dy"},    {kMag, "mag"},
      {kSlat, "slat"}, {kSlon, "slon"}, {kElat, "elat"}, {kElon, "elon"}};
  for (const auto& [column, name] : kNames)
    if (header.fields.size() <= column || trim_whitespace(header.fields[column]) != name)
      return base::fail("its first line is not the database's header");
  // Counts records with the header as row 1, so the first data row is reported as row 2. Blank
  // records count, while a line break inside quotes does not.
  std::size_t row = 1;
  while (!reader.done()) {
    ++row;
    const Record r = reader.next();
    if (!r.closed) return base::fail(fmt::format("row {} ends inside a quoted field", row));
    if (r.blank()) continue;
    if (r.fields.size() != header.fields.size())
      return base::fail(
          fmt::format("row {} has {} fields, the header {}", row, r.fields.size(), header.fields.size()));
  }
  return {};
}

base::Result<std::string> download_tornado_database(const base::HttpClient& client) {
  FeedRequest request;
  request.url = fmt::format("{}{}", service::kSpc, kTornadoDatabasePath);
  return fetch_feed_text(client, request);
}

base::Result<std::vector<TornadoTrack>> load_tornado_database(
    const std::optional<std::filesystem::path>& cache_path, const base::HttpClient& client) {
  if (cache_path) {
    // The cache holds what a download of at most the feed cap wrote.
    if (auto cached = base::read_regular_file(*cache_path, kFeedTextCap)) {
      if (auto usable = check_tornado_csv(*cached))
        return parse_spc_tornado_csv(*cached);
      else
        base::log_warn(kTornadoDatabaseLog, "cached tornado database {} is unusable ({}); fetching it again",
                       cache_path->string(), usable.error());
    }
  }
  auto body = download_tornado_database(client);
  if (!body) return base::fail(body.error());
  if (auto usable = check_tornado_csv(*body); !usable)
    return base::fail(fmt::format("the tornado database download is not the database: {}", usable.error()));
  if (cache_path) {
    // The error code is not looked at: if the folder is missing, the write fails and is logged.
    // Neither failure costs the caller the tracks, which come from the body in memory.
    std::error_code ec;
    std::filesystem::create_directories(cache_path->parent_path(), ec);
    if (auto written = base::write_file_atomic(*cache_path, *body); !written)
      base::log_warn(kTornadoDatabaseLog, "tornado database not cached: {}", written.error());
  }
  return parse_spc_tornado_csv(*body);
}

}  // namespace dezova
