#pragma once
// What each command-line job takes, declared once: the values at places after
// the job's option and the options it reads anywhere in the list, each with its
// kind, its range or words, its default and its help. The parser checks a job's
// arguments against its declaration and the help prints the same declaration,
// so the two cannot drift apart.
//
// Reading rules: options are whole arguments matched exactly, anywhere in the
// list; "--opt value" and "--opt=value" are the same; an option's value is the
// argument after it (it may begin with "-", so "--tilt -1" reaches the range
// check); an option given twice counts by its first value, the later ones are
// still checked. Values at places are the arguments after the job's option that
// are neither options nor option values, in order. Anything else ends the job
// with status 2 and one line naming the option, the value and what is allowed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/main/options.hpp"
#include "base/result.hpp"

namespace gustline {

enum class ValueKind : std::uint8_t {
  flag,            // an option without a value
  text,            // any non-empty text (a path, a slug, a key the job looks up)
  site,            // a radar site: 3 to 5 ASCII letters or digits
  word,            // one of a closed list
  integer,         // unsigned decimal (optional "+") from min to max
  number,          // finite decimal or exponent number from min to max
  date,            // YYYY-MM-DD, a day that exists
  clock_time,      // H:MM, 0:00 to 23:59
  instant,         // RFC 3339 date and time
  day_or_instant,  // either of the two above
  point,           // LON,LAT
  motion,          // DIR/SPEED: degrees from north, knots
  output_file,     // a file the job writes: `words` are its extensions (none: any)
  input_file,      // a file the job reads
  folder,          // a folder that exists
  address,         // a numeric IPv4 or IPv6 address, or localhost
};

struct ValueSpec {
  std::string_view name;  // "--moment" for an option, "SITE" for a place
  ValueKind kind = ValueKind::text;
  std::string_view what;  // the noun of the messages: "a moment", "a map zoom"
  double min = 0, max = 0;                // integer and number
  // word: the list the help and the messages show; site: the example, when not KTLX.
  std::span<const std::string_view> words = {};
  // word: the acceptance test when it is wider than the list (aliases, case);
  // none: exactly one of `words`.
  bool (*accepts)(std::string_view) = nullptr;
  // word: the list when it is not fixed at compile time (the basemap keys).
  std::span<const std::string_view> (*word_list)() = nullptr;
  std::string_view fallback = {};  // the default as text; empty: none
  std::string_view help = {};      // one line for --help
  // A place that is left out when its argument does not fit it and fewer
  // arguments than places remain (the optional field word of the HRRR job).
  bool skippable = false;
  // An option that only means something together with another ("--time" with "--date").
  std::string_view needs = {};
  // integer: written in digits alone, without a "+" (a port).
  bool digits_only = false;
};

enum class PlaceRule : std::uint8_t {
  each_optional,  // any leading subset of the places
  all_or_none,    // every place, or none of them
  all_required,   // every place; a short list is a usage error of its own
};

class JobValues;

struct JobOptions {
  std::span<const ValueSpec> places = {};
  std::span<const ValueSpec> options = {};
  PlaceRule rule = PlaceRule::each_optional;
  // A rule between values that each fit (an end after its start): the
  // one-line refusal, or none. `job` is the mode's option.
  std::optional<std::string> (*check)(std::string_view job, const JobValues& values) = nullptr;
  // Files the job writes whatever its values, in the working folder.
  std::span<const std::string_view> fixed_outputs = {};
};

// "'<value>' is not <what><allowed>" in a message, and "<what><allowed>" in the help.
std::string describe_value(const ValueSpec& spec);
// Whether `text` is a value of the declared kind and range.
bool value_fits(const ValueSpec& spec, std::string_view text);

// The checked values of one job, by name.
class JobValues {
 public:
  JobValues() = default;
  explicit JobValues(const JobOptions* options) : options_(options) {}

  // The value given on the command line, if any.
  std::optional<std::string_view> given(std::string_view name) const;
  bool has(std::string_view name) const { return given(name).has_value(); }
  // The given value, else the declared default ("" when there is none).
  std::string text(std::string_view name) const;
  // Readers of checked values; the default is read when none was given.
  double number(std::string_view name) const;
  std::uint64_t integer(std::string_view name) const;
  std::pair<double, double> point(std::string_view name) const;

  void set(std::string_view name, std::string_view value);

 private:
  const ValueSpec* spec(std::string_view name) const;
  const JobOptions* options_ = nullptr;
  std::vector<std::pair<std::string_view, std::string_view>> values_;
};

// The outcome of reading a job's arguments: its values, the one-line usage
// error, or (for PlaceRule::all_required) a missing place.
struct JobArgs {
  JobValues values;
  std::optional<std::string> error;
  bool missing_required = false;
};

// Reads the arguments of the job whose option `job` stands at `at`.
// `is_other_option` answers for the options of other rows and the help: an
// outranked row's option and the values at its places are passed over, and
// such an option is never taken as the value of one of this job's options.
JobArgs read_job_args(const ArgList& args, std::size_t at, std::string_view job, const JobOptions& options,
                      bool (*is_other_option)(std::string_view));

// Whether the files and folders of checked values can be used, before any
// work: every output's folder exists and takes writes and the output is no
// folder; every input is a readable file; every folder exists. The one-line
// refusal names the user's path; none when all can be used.
std::optional<std::string> check_job_files(std::string_view job, const JobOptions& options,
                                           const JobValues& values);

// The help lines of a job's places and options, each "      NAME  what, default X",
// empty when it takes none.
std::string job_options_help(const JobOptions& options);

// Words for the kinds of the table: moments and basemaps.
bool accepts_moment(std::string_view text);
bool accepts_basemap_key(std::string_view text);
bool accepts_basemap_key_or_sat(std::string_view text);
std::span<const std::string_view> basemap_key_words();

}  // namespace gustline
