/*
 * Reads spotter positions out of a placefile text, line by line. An "Object:" line opens a record
 * and gives its position, "Icon:" lines add the heading or the hover text, and "End:" turns the
 * record into a Spotter if position, name and report time are present. The open record is the
 * state shared between lines, and it is reset at both "Object:" and "End:", so nothing carries
 * over to the next spotter.
 */
#include "dezova/feeds/reports/spotters.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/number_text.hpp"
#include "dezova/feeds/feed.hpp"
#include "dezova/text/tokens.hpp"

namespace dezova {
namespace {

// Empty pieces are kept, so positions can be counted: "a,,b" gives "a", "" and "b", and an empty
// text gives one empty piece. The pieces are views into `text`, which must outlive them. The
// separator must not be empty, since the search moves on by its length.
std::vector<std::string_view> spotters_split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> out;
  for (std::size_t at = 0;;) {
    const auto hit = text.find(separator, at);
    out.push_back(text.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at));
    if (hit == std::string_view::npos) return out;
    at = hit + separator.size();
  }
}

bool spotters_all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Has no overflow or digit check of its own; the callers pass two or four characters already found
// to be digits.
unsigned spotters_digits_value(std::string_view s) {
  unsigned v = 0;
  for (char c : s) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

// "%Y-%m-%d %H:%M:%S", UTC.
std::optional<std::chrono::sys_seconds> spotters_report_time(std::string_view s) {
  // The exact length comes first, which keeps the fixed indexes and slices below in bounds.
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  for (std::size_t i : {0, 5, 8, 11, 14, 17})
    if (!spotters_all_digits(s.substr(i, i == 0 ? 4 : 2))) return std::nullopt;
  const std::chrono::year_month_day ymd{
      std::chrono::year(static_cast<int>(spotters_digits_value(s.substr(0, 4)))),
      std::chrono::month(spotters_digits_value(s.substr(5, 2))),
      std::chrono::day(spotters_digits_value(s.substr(8, 2)))};
  const unsigned h = spotters_digits_value(s.substr(11, 2)), m = spotters_digits_value(s.substr(14, 2)),
                 sec = spotters_digits_value(s.substr(17, 2));
  // ok() refuses days the calendar lacks, such as 2023-02-29; a leap second written as 60 is
  // refused too.
  if (!ymd.ok() || h > 23 || m > 59 || sec > 59) return std::nullopt;
  return std::chrono::sys_days(ymd) + std::chrono::seconds(h * 3600 + m * 60 + sec);
}

struct OpenObject {
  std::optional<std::pair<double, double>> position;  // lat, lon
  std::optional<std::string> name;
  std::string detail;
  std::optional<std::chrono::sys_seconds> reported;
  std::optional<float> heading;
};

// Handles two forms of the line. With a 2 as the fourth value the third is the heading: "Icon:
// 0,0,135,2,15" gives 135, and hover text is not looked for. Otherwise the text between the first
// and last quote is read as name, time and detail.
void read_icon(std::string_view line, std::string_view rest, OpenObject& object) {
  const auto pieces = spotters_split(rest, ",");
  if (pieces.size() >= 4 && base::parse_u32(trim_whitespace(pieces[3])) == 2u) {
    object.heading = base::parse_f32(trim_whitespace(pieces[2]));
    return;
  }
  const auto first = line.find('"'), last = line.rfind('"');
  if (first == std::string_view::npos || first == last) return;
  std::vector<std::string_view> kept;
  // The separator is a backslash followed by the letter n, as written in the feed, not a line
  // break.
  for (auto piece : spotters_split(line.substr(first + 1, last - first - 1), "\\n")) {
    piece = trim_whitespace(piece);
    if (!piece.empty() && !piece.starts_with("Email:")) kept.push_back(piece);
  }
  if (kept.empty()) return;
  object.name = std::string(kept[0]);
  // Indexes count kept lines, after blank and "Email:" lines are gone, so a dropped line between
  // name and time does not shift the time.
  if (kept.size() >= 2) {
    const auto utc = kept[1].find(" UTC");
    // Without " UTC" an empty view goes in, fails the length check and leaves the time unset, so
    // "End:" drops the record.
    object.reported =
        spotters_report_time(utc == std::string_view::npos ? std::string_view{} : kept[1].substr(0, utc));
  }
  if (kept.size() >= 3) object.detail = std::string(kept[2]);
}

}  // namespace

std::vector<Spotter> read_spotter_feed(std::string_view text) {
  std::vector<Spotter> out;
  OpenObject object;
  for (auto line : split_lines(text)) {
    line = trim_whitespace(line);
    if (line.starts_with("Object:")) {
      object = OpenObject{};
      const auto pieces = spotters_split(line.substr(7), ",");
      if (pieces.size() >= 2) {
        const auto lat = base::parse_f64(trim_whitespace(pieces[0]));
        const auto lon = base::parse_f64(trim_whitespace(pieces[1]));
        // With either number unreadable the position stays empty; the object's icons are then
        // ignored and its end adds nothing.
        if (lat && lon) object.position = {{*lat, *lon}};
      }
    } else if (line.starts_with("Icon:")) {
      if (object.position) read_icon(line, line.substr(5), object);
    } else if (line.starts_with("End:")) {
      if (object.position && object.name && object.reported) {
        Spotter s;
        s.name = std::move(*object.name);
        s.detail = std::move(object.detail);
        s.heading = object.heading;
        s.lat = object.position->first;
        s.lon = object.position->second;
        s.reported = *object.reported;
        out.push_back(std::move(s));
      }
      object = OpenObject{};
    }
  }
  return out;
}

base::Result<std::vector<Spotter>> fetch_spotter_positions(const base::HttpClient& client) {
  FeedRequest request;
  request.url = fmt::format("{}/feeds/gr.txt", service::kSpotterNetwork);
  auto text = fetch_feed_text(client, request);
  if (!text) return base::fail(text.error());
  return read_spotter_feed(*text);
}

}  // namespace dezova
