/*
 * Turns the arguments of one job into named values, led by a JobOptions table that lists the job's
 * places (values known by position) and its options. read_job_args sorts the arguments into
 * options and positional words, fits the words to the places in order, then applies the table's
 * rules; the first problem ends the reading with one error line. value_fits decides whether a text
 * suits a spec and describe_value puts the same limits into words for errors and help, so the two
 * must change together. check_job_files is a separate step that looks at the file system.
 * JobValues looks specs up through a pointer to the table, so the table must outlive the values.
 */
#include "app/main/job_options.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <arpa/inet.h>
#include <unistd.h>

#include <fmt/core.h>

#include "app/tiles/basemap.hpp"
#include "base/calendar_day.hpp"
#include "base/number_text.hpp"
#include "base/rfc3339.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {
namespace {

// A single dash does not make an option, so a value such as "-97.5,35.2" can still be read as a
// point.
bool is_option_word(std::string_view a) {
  return a.size() >= 2 && a.starts_with("--");
}

// The ranges are spelled out so that the locale plays no part. The limits of 3 and 5 are repeated
// in describe_value.
bool is_site(std::string_view s) {
  if (s.size() < 3 || s.size() > 5) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// One or two ASCII digits.
std::optional<unsigned> small_digits(std::string_view s) {
  // The length limit also rules out overflow: v is at most 99.
  if (s.empty() || s.size() > 2) return std::nullopt;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v;
}

// The hour may have one digit, the minute must have two: "7:05" fits, "7:5" and "24:00" do not. A
// second colon ends up in the minute part, so "7:05:30" is refused too.
bool is_clock_time(std::string_view s) {
  const auto colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  const auto h = small_digits(s.substr(0, colon));
  const auto m = s.substr(colon + 1);
  const auto mm = m.size() == 2 ? small_digits(m) : std::nullopt;
  return h && mm && *h <= 23 && *mm <= 59;
}

// RFC 3339, or its form without seconds ("2013-05-20T12:00Z"), which the
// report services take as well.
bool is_instant(std::string_view s) {
  if (base::parse_rfc3339(s)) return true;
  // The short form is exactly 17 characters, with T at 10, the colon at 13 and Z at 16. Only these
  // marks are tested here; the digits are judged by the RFC 3339 parser once ":00Z" has replaced
  // the final Z. A numeric offset without seconds is refused.
  if (s.size() != 17 || s[10] != 'T' || s[13] != ':' || (s[16] != 'Z' && s[16] != 'z')) return false;
  std::string with_seconds(s.substr(0, 16));
  with_seconds += ":00Z";
  return base::parse_rfc3339(with_seconds).has_value();
}

// No name is looked up: apart from localhost, only numeric addresses pass. The copy is needed
// because inet_pton wants a terminated string, which a view does not promise.
bool is_address(std::string_view text) {
  if (text == "localhost") return true;
  const std::string s(text);
  in_addr v4{};
  in6_addr v6{};
  return ::inet_pton(AF_INET, s.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, s.c_str(), &v6) == 1;
}

// The extension of a file name, lower case, without its dot; empty when there is none.
std::string extension_of(std::string_view path) {
  // The folders are cut off first, so a dot in one of them is not mistaken for an extension:
  // "out.d/map" has none.
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A leading dot marks a hidden file, so ".png" is a name without an extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string ext(name.substr(dot + 1));
  for (auto& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// A spec's own accepts function overrules the word list. Otherwise the words are extensions
// without a dot, and must be lower case because extension_of lowers the file's: "A.PNG" fits the
// word "png". With no words, any name that is not empty will do.
bool output_fits(const ValueSpec& spec, std::string_view text) {
  if (text.empty()) return false;
  if (spec.accepts) return spec.accepts(text);
  if (spec.words.empty()) return true;
  const std::string ext = extension_of(text);
  return std::any_of(spec.words.begin(), spec.words.end(), [&](std::string_view w) { return w == ext; });
}

// Both ends belong to the range. NaN and infinities are refused whatever the bounds are.
bool in_range(const ValueSpec& spec, double v) {
  return std::isfinite(v) && v >= spec.min && v <= spec.max;
}

std::string range_text(const ValueSpec& spec) {
  return fmt::format("{} to {}", base::plain_number(spec.min), base::plain_number(spec.max));
}

// The prefix goes before each word, not once before the list: png and svg with "." give ".png,
// .svg".
std::string joined(std::span<const std::string_view> words, std::string_view before = {}) {
  std::string out;
  for (const auto w : words) {
    if (!out.empty()) out += ", ";
    out += before;
    out += w;
  }
  return out;
}

bool point_fits(std::string_view text) {
  const auto pair = parse_number_pair(text);
  return pair && std::isfinite(pair->first) && std::isfinite(pair->second) && std::abs(pair->first) <= 180 &&
         std::abs(pair->second) <= 90;
}

// Direction, then speed, as in "240/35". Both 0 and 360 are taken as directions; the limits are
// fixed here and repeated in describe_value, not read from the spec.
bool motion_fits(std::string_view text) {
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  const auto dir = parse_f64(text.substr(0, slash));
  const auto speed = parse_f64(text.substr(slash + 1));
  return dir && speed && std::isfinite(*dir) && std::isfinite(*speed) && *dir >= 0 && *dir <= 360 &&
         *speed >= 0 && *speed <= 200;
}

// The result points into the caller's table and is valid only as long as that is. With a repeated
// name the first entry counts; null means there is none.
const ValueSpec* find_spec(std::span<const ValueSpec> specs, std::string_view name) {
  for (const auto& s : specs)
    if (s.name == name) return &s;
  return nullptr;
}

// A place has no dashed name of its own on the command line, so messages name it together with its
// job.
std::string place_name(std::string_view job, const ValueSpec& spec) {
  return fmt::format("{} {}", job, spec.name);
}

std::string not_a(std::string_view who, std::string_view value, const ValueSpec& spec) {
  return fmt::format("{}: '{}' is not {}", who, value, describe_value(spec));
}

std::string names_of(std::span<const ValueSpec> specs) {
  std::string out;
  for (const auto& s : specs) {
    if (!out.empty()) out += ' ';
    out += s.name;
  }
  return out;
}

// Whether an argument is meant for the place at all: any number is meant for a
// number place (and then refused when out of range), so "300" is never taken
// as the file name after an hour place that gave way.
bool meant_for(const ValueSpec& spec, std::string_view text) {
  // Other kinds have no such halfway case: a word that does not fit them is not meant for them,
  // and a skippable place may then give way.
  if (spec.kind == ValueKind::integer || spec.kind == ValueKind::number) return parse_f64(text).has_value();
  return value_fits(spec, text);
}

}  // namespace

bool accepts_moment(std::string_view text) {
  return dezova::parse_radar_moment_name(text).has_value();
}

// The list is built on the first call and kept in a static, so the returned span stays valid until
// the program ends. The loop relies on the basemap kinds being numbered from 0 without gaps.
std::span<const std::string_view> basemap_key_words() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < kBasemapKindCount; ++i) out.push_back(basemap_key(static_cast<BasemapKind>(i)));
    return out;
  }();
  return keys;
}

bool accepts_basemap_key(std::string_view text) {
  const auto keys = basemap_key_words();
  return std::find(keys.begin(), keys.end(), text) != keys.end();
}

bool accepts_basemap_key_or_sat(std::string_view text) {
  return text == "sat" || accepts_basemap_key(text);
}

// The result is a phrase that must read well after "is not" and "expected". With "an hour" as the
// spec's text and bounds 0 and 23, it is "an hour, a whole number from 0 to 23".
std::string describe_value(const ValueSpec& spec) {
  switch (spec.kind) {
    case ValueKind::flag:
    case ValueKind::text:
      return std::string(spec.what);
    case ValueKind::site:
      // For a site the words only supply the example; value_fits does not restrict the code to
      // them.
      return fmt::format("{} (3 to 5 letters or digits, e.g. {})", spec.what,
                         spec.words.empty() ? std::string_view("KTLX") : spec.words.front());
    case ValueKind::word:
      // word_list is preferred to words, the same choice as value_fits makes.
      return fmt::format("{} ({})", spec.what, joined(spec.word_list ? spec.word_list() : spec.words));
    case ValueKind::integer:
      return fmt::format("{}, a whole number from {}", spec.what, range_text(spec));
    case ValueKind::number:
      return fmt::format("{}, a number from {}", spec.what, range_text(spec));
    case ValueKind::date:
      return fmt::format("{} (YYYY-MM-DD, a day of the calendar)", spec.what);
    case ValueKind::clock_time:
      return fmt::format("{} (H:MM, 0:00 to 23:59)", spec.what);
    case ValueKind::instant:
      return fmt::format("{} (YYYY-MM-DDTHH:MM[:SS]Z)", spec.what);
    case ValueKind::day_or_instant:
      return fmt::format("{} (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]Z)", spec.what);
    case ValueKind::point:
      return fmt::format("{} (LON,LAT: longitude -180 to 180, latitude -90 to 90)", spec.what);
    case ValueKind::motion:
      return fmt::format("{} (DIR/SPEED: degrees 0 to 360 from north, knots 0 to 200)", spec.what);
    case ValueKind::output_file:
      if (spec.words.empty()) return std::string(spec.what);
      return fmt::format("{} ({})", spec.what, joined(spec.words, "."));
    case ValueKind::input_file:
    case ValueKind::folder:
      return std::string(spec.what);
    case ValueKind::address:
      return fmt::format("{} (an IPv4 or IPv6 address such as 127.0.0.1, 0.0.0.0 or ::1, or localhost)",
                         spec.what);
  }
  return std::string(spec.what);
}

bool value_fits(const ValueSpec& spec, std::string_view text) {
  // There is no default case, so a kind added to the enum without a case here would reach the last
  // return and fit nothing.
  switch (spec.kind) {
    case ValueKind::flag:
      // A flag has no value to judge. read_job_args deals with flags before it asks this function.
      return false;
    case ValueKind::text:
      return !text.empty();
    case ValueKind::site:
      return is_site(text);
    case ValueKind::word: {
      // When accepts is set it decides alone, and the word list then serves only the description.
      if (spec.accepts) return spec.accepts(text);
      const auto words = spec.word_list ? spec.word_list() : spec.words;
      return std::find(words.begin(), words.end(), text) != words.end();
    }
    case ValueKind::integer: {
      // digits_only holds the text to plain digits before the parser sees it, whatever other
      // spellings parse_u64 may take.
      if (spec.digits_only && (text.empty() || !std::all_of(text.begin(), text.end(),
                                                            [](char c) { return c >= '0' && c <= '9'; })))
        return false;
      const auto v = parse_u64(text);
      return v && static_cast<double>(*v) >= spec.min && static_cast<double>(*v) <= spec.max;
    }
    case ValueKind::number: {
      const auto v = parse_f64(text);
      return v && in_range(spec, *v);
    }
    case ValueKind::date:
      return base::parse_calendar_day(text).has_value();
    case ValueKind::clock_time:
      return is_clock_time(text);
    case ValueKind::instant:
      return is_instant(text);
    case ValueKind::day_or_instant:
      return base::parse_calendar_day(text).has_value() || is_instant(text);
    case ValueKind::point:
      return point_fits(text);
    case ValueKind::motion:
      return motion_fits(text);
    case ValueKind::output_file:
      return output_fits(spec, text);
    case ValueKind::input_file:
    case ValueKind::folder:
      return !text.empty();
    case ValueKind::address:
      return is_address(text);
  }
  return false;
}

// --- JobValues ---

const ValueSpec* JobValues::spec(std::string_view name) const {
  // Places are searched before options, so a name found in both means the place.
  if (!options_) return nullptr;
  if (const auto* s = find_spec(options_->places, name)) return s;
  return find_spec(options_->options, name);
}

// Knows only what was set, never a default. A flag that was given yields an empty text, which
// differs from no value at all.
std::optional<std::string_view> JobValues::given(std::string_view name) const {
  for (const auto& [n, v] : values_)
    if (n == name) return v;
  return std::nullopt;
}

void JobValues::set(std::string_view name, std::string_view value) {
  // The first value wins: after "--x 1 --x 2" the value is 1, though read_job_args has still
  // checked the 2.
  if (!given(name)) values_.emplace_back(name, value);
}

// The value given, else the spec's default, else an empty text. The numeric readers below build on
// this, so they see defaults as well.
std::string JobValues::text(std::string_view name) const {
  if (const auto v = given(name)) return std::string(*v);
  const auto* s = spec(name);
  return s ? std::string(s->fallback) : std::string();
}

double JobValues::number(std::string_view name) const {
  // Zero stands for both an absent value and one that does not parse. Given values have passed
  // value_fits, but a default in the table is not checked on this path.
  return parse_f64(text(name)).value_or(0.0);
}

std::uint64_t JobValues::integer(std::string_view name) const {
  return parse_u64(text(name)).value_or(0);
}

std::pair<double, double> JobValues::point(std::string_view name) const {
  return parse_number_pair(text(name)).value_or(std::pair{0.0, 0.0});
}

// --- Reading ---

JobArgs read_job_args(const ArgList& args, std::size_t at, std::string_view job, const JobOptions& options,
                      bool (*is_other_option)(std::string_view)) {
  // `at` is the index of the job's own word in args. The loop starts at 1, past the program's
  // name.
  JobArgs out{JobValues(&options), std::nullopt, false};
  // The result keeps the values read so far beside the error, so a caller must look at the error
  // before using them.
  const auto fail = [&](std::string line) {
    out.error = std::move(line);
    return out;
  };
  // Only the part before '=' is compared, so "--size=3" is known by "--size". An unknown dashed
  // word is not held to be an option here, so it can be taken as the value of the option before it
  // and is then judged as one.
  const auto is_known_option = [&](std::string_view a) {
    const auto name = a.substr(0, a.find('='));
    return find_spec(options.options, name) != nullptr || is_other_option(a);
  };

  std::vector<std::string_view> positional;
  // Set while passing over the values that follow another mode's option. The job's own word or one
  // of its own options ends it, so that what follows counts again.
  bool in_outranked_row = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (i == at) {
      in_outranked_row = false;
      continue;
    }
    // Besides dashed option words only -h and -V are kept from the positional values; other words
    // with one dash, such as negative coordinates, go in among them.
    if (!is_option_word(a) && a != "-h" && a != "-V") {
      if (in_outranked_row) continue;
      if (i < at) return fail(fmt::format("{}: unexpected argument '{}' before {}", job, a, job));
      positional.push_back(a);
      continue;
    }
    // The split is at the first '=', so a value may itself contain one. Without '=' eq is npos and
    // the name is the whole argument.
    const auto eq = a.find('=');
    const std::string_view name = a.substr(0, eq);
    const ValueSpec* spec = find_spec(options.options, name);
    if (!spec) {
      // An outranked mode: the first row of the table runs, the others are
      // passed over with the values at their places.
      if (is_other_option(a)) {
        in_outranked_row = true;
        continue;
      }
      if (options.options.empty())
        return fail(fmt::format("{}: unknown option {} ({} takes no options)", job, a, job));
      return fail(fmt::format("{}: unknown option {} ({} takes {})", job, a, job, names_of(options.options)));
    }
    in_outranked_row = false;
    if (spec->kind == ValueKind::flag) {
      if (eq != std::string_view::npos)
        return fail(fmt::format("{}: takes no value ('{}' given)", spec->name, a.substr(eq + 1)));
      // The empty text only records that the flag was given.
      out.values.set(spec->name, "");
      continue;
    }
    std::string_view value;
    if (eq != std::string_view::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size() && i + 1 != at && !is_known_option(args[i + 1])) {
      // Moving i on keeps the value from being read again as a positional word. The job's own word
      // and known options are not taken as values, so an option left bare before them is reported
      // as missing its value.
      value = args[++i];
    } else {
      return fail(fmt::format("{}: missing value, expected {}", spec->name, describe_value(*spec)));
    }
    if (!value_fits(*spec, value)) return fail(not_a(spec->name, value, *spec));
    out.values.set(spec->name, value);
  }

  // This waits until all arguments are read, so the needed option may stand before or after the
  // one that needs it.
  for (const auto& spec : options.options)
    if (!spec.needs.empty() && out.values.has(spec.name) && !out.values.has(spec.needs))
      return fail(fmt::format("{}: only with {} ({} '{}' alone is not used)", spec.name, spec.needs, spec.name,
                              *out.values.given(spec.name)));

  // Places in order; a skippable place gives way when its argument does not
  // fit and fewer arguments than places are left.
  std::size_t next = 0;
  // The place where the current argument was first tried; none: the places'
  // count. (A plain index: GCC 12 misreads an optional one as uninitialised.)
  std::size_t first_try = options.places.size();
  // Example: the places are a skippable hour from 0 to 23 and a file, and one argument is given.
  // "out.png" is no number, so the hour gives way and the file takes it. "300" is a number, so it
  // stays with the hour and is refused as out of range. Giving way moves k on but not next, so the
  // same argument is tried at the following place.
  for (std::size_t k = 0; k < options.places.size() && next < positional.size(); ++k) {
    const ValueSpec& spec = options.places[k];
    const std::string_view a = positional[next];
    // Slack means that more places than arguments remain. Without it, giving way would leave too
    // few places for the arguments, so two arguments for two places are held to their order.
    const bool slack = positional.size() - next < options.places.size() - k;
    if (spec.skippable && slack && !meant_for(spec, a)) {
      if (first_try == options.places.size()) first_try = k;
      continue;
    }
    if (!value_fits(spec, a)) {
      // A number out of the hour's range is the hour's fault; a word that fits
      // nothing is the first place's it was tried at.
      const ValueSpec& blame =
          first_try < options.places.size() && !meant_for(spec, a) ? options.places[first_try] : spec;
      return fail(not_a(place_name(job, blame), a, blame));
    }
    out.values.set(spec.name, a);
    // The next argument starts with no earlier try, or its error could blame a place that an
    // earlier argument had passed over.
    first_try = options.places.size();
    ++next;
  }
  // Arguments left over here outnumber the places that could take them.
  if (next < positional.size()) {
    if (options.places.empty())
      return fail(fmt::format("{}: unexpected argument '{}' ({} takes no values)", job, positional[next], job));
    return fail(fmt::format("{}: unexpected argument '{}' ({} takes {})", job, positional[next], job,
                            names_of(options.places)));
  }
  // all_required needs a value for each place, a skippable one that gave way included. The
  // remaining rule is all or nothing: no positional words at all is fine, but some without the
  // rest is an error.
  if (options.rule != PlaceRule::each_optional) {
    for (const auto& spec : options.places) {
      if (out.values.has(spec.name)) continue;
      if (options.rule == PlaceRule::all_required) {
        // No error line is set here; this flag alone tells the caller, and the job's own check
        // below is not run.
        out.missing_required = true;
        return out;
      }
      if (!positional.empty())
        return fail(fmt::format("{}: {} missing (give {}, or none of them)", job, spec.name,
                                names_of(options.places)));
    }
  }
  // The job's check comes last, so it can rely on each given value fitting its own spec and needs
  // only to judge how they go together.
  if (options.check)
    if (auto refused = options.check(job, out.values)) return fail(std::move(*refused));
  return out;
}

namespace {

namespace fs = std::filesystem;

// The text is copied at once, because a later strerror call may overwrite its buffer.
std::string why_not(int error) {
  return std::strerror(error);
}

// What keeps `path` from being written as a new file, or none.
std::optional<std::string> cannot_write(const fs::path& path) {
  // Nothing is created or opened, so a later write can still fail. A file already at the path is
  // no obstacle, but a folder is. The calls that take ec report trouble through it instead of
  // throwing.
  std::error_code ec;
  if (fs::is_directory(path, ec)) return std::string("it is a folder");
  // A bare name such as "map.png" has an empty parent path, which cannot be tested; it means the
  // current folder.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const auto status = fs::status(folder, ec);
  if (!fs::exists(status)) return fmt::format("the folder '{}' does not exist", folder.string());
  if (!fs::is_directory(status)) return fmt::format("'{}' is not a folder", folder.string());
  // The file is written beside itself and renamed, so the folder must take writes.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return fmt::format("the folder '{}' does not take writes ({})", folder.string(), why_not(errno));
  return std::nullopt;
}

std::optional<std::string> cannot_read(const fs::path& path) {
  std::error_code ec;
  // status follows symbolic links, so a link to a regular file passes and a dangling one counts as
  // no such file.
  const auto status = fs::status(path, ec);
  if (!fs::exists(status)) return std::string("no such file");
  if (fs::is_directory(status)) return std::string("it is a folder");
  // A device never ends and a pipe without a writer never begins.
  if (!fs::is_regular_file(status)) return std::string("it is not a regular file");
  if (::access(path.c_str(), R_OK) != 0) return why_not(errno);
  return std::nullopt;
}

std::optional<std::string> not_a_folder(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (!fs::exists(status)) return std::string("no such folder");
  if (!fs::is_directory(status)) return std::string("it is not a folder");
  // Listing a folder takes read permission, and reaching the files in it takes search permission;
  // both are required.
  if (::access(path.c_str(), R_OK | X_OK) != 0) return why_not(errno);
  return std::nullopt;
}

// Picks the test by the spec's kind and puts `who` in front of the reason. Kinds that name no file
// or folder pass untouched.
std::optional<std::string> check_file(std::string_view who, const ValueSpec& spec, std::string_view value) {
  const fs::path path{std::string(value)};
  switch (spec.kind) {
    case ValueKind::output_file:
      if (auto why = cannot_write(path)) return fmt::format("{}: cannot write '{}': {}", who, value, *why);
      break;
    case ValueKind::input_file:
      if (auto why = cannot_read(path)) return fmt::format("{}: cannot read '{}': {}", who, value, *why);
      break;
    case ValueKind::folder:
      if (auto why = not_a_folder(path))
        return fmt::format("{}: '{}' is not {}: {}", who, value, spec.what, *why);
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_job_files(std::string_view job, const JobOptions& options,
                                           const JobValues& values) {
  for (const auto& spec : options.places) {
    // A place left out stands for its default, which is used as well.
    const std::string value = values.text(spec.name);
    // Empty means that nothing was given and the table has no default, so there is no path to
    // test.
    if (value.empty()) continue;
    if (auto refused = check_file(place_name(job, spec), spec, value)) return refused;
  }
  for (const auto& spec : options.options) {
    // Unlike for places, an option's default is not tested: only values from the command line are.
    const auto value = values.given(spec.name);
    if (!value) continue;
    if (auto refused = check_file(spec.name, spec, *value)) return refused;
  }
  // These are files the job writes under names of its own, so the message names the job instead of
  // a place or option.
  for (const auto name : options.fixed_outputs)
    if (auto why = cannot_write(fs::path(std::string(name))))
      return fmt::format("{}: cannot write '{}': {}", job, name, *why);
  return std::nullopt;
}

std::string job_options_help(const JobOptions& options) {
  std::string out;
  // Adds one row: the name, then what it takes, the help text, the default and the option it
  // depends on, as far as the spec has them. A flag takes no value, so its row starts with the
  // help text and its name has no VALUE after it.
  const auto line = [&](const ValueSpec& spec) {
    std::string head(spec.name);
    if (spec.name.starts_with("--") && spec.kind != ValueKind::flag) head += " VALUE";
    std::string said = spec.kind == ValueKind::flag ? std::string() : describe_value(spec);
    if (!spec.help.empty()) said += said.empty() ? std::string(spec.help) : fmt::format("; {}", spec.help);
    if (!spec.fallback.empty()) said += fmt::format("; default {}", spec.fallback);
    if (!spec.needs.empty()) said += fmt::format("; only with {}", spec.needs);
    // The name is padded to 20 characters, so the texts line up after 27. A longer name is not
    // cut; it pushes its own text to the right.
    out += fmt::format("      {:<20} {}\n", head, said);
  };
  for (const auto& s : options.places) line(s);
  for (const auto& s : options.options) line(s);
  return out;
}

}  // namespace gustline
