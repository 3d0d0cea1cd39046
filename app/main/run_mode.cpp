/*
 * Turns the argument list into one Command for the program to run. Constant tables declare the
 * places and options of the jobs, and kRows joins each declaration to its mode, option, failure
 * text, example and help line. choose_run_mode finds the mode by walking that table,
 * read_row_command has the arguments checked against the row's declaration, and job_command then
 * picks the checked values out by name. The help texts print the same rows. Window mode has no row
 * and is read by rules of its own in read_command.
 */
#include "app/main/run_mode.hpp"

#include "app/headless/jobs.hpp"
#include "app/icon/codec.hpp"
#include "app/main/environment_help.hpp"

#include "base/calendar_day.hpp"
#include "base/numeric.hpp"
#include "base/rfc3339.hpp"
#include "dezova/radar/moment.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>

namespace gustline {
namespace {

using M = RunMode;

// --- What each job takes ---

using K = ValueKind;

// The name "SITE" is also the key under which job_command looks the value up, so the two must
// match letter for letter. The helpers are constexpr so that the tables below can be built at
// compile time.
constexpr ValueSpec site_place(std::string_view fallback = "KTLX") {
  return {.name = "SITE", .kind = K::site, .what = "a radar site", .fallback = fallback};
}
// ValueSpec holds its words as a span, which owns nothing, so a word list is a named constant that
// lives as long as the tables pointing at it.
constexpr std::array<std::string_view, 1> kPngExtension{"png"};
constexpr ValueSpec out_place(std::string_view fallback) {
  return {.name = "OUT", .kind = K::output_file, .what = "the image file to write", .words = kPngExtension,
          .fallback = fallback};
}
constexpr ValueSpec word_place(std::string_view name, std::string_view what,
                               std::span<const std::string_view> (*words)(), std::string_view fallback) {
  return {.name = name, .kind = K::word, .what = what, .word_list = words, .fallback = fallback};
}
// Serves for options as well as places: --serve-token is built with it. What makes a spec an
// option is the span of JobOptions it sits in, not the helper that made it.
constexpr ValueSpec text_place(std::string_view name, std::string_view what, std::string_view fallback,
                               std::string_view help = {}) {
  return {.name = name, .kind = K::text, .what = what, .fallback = fallback, .help = help};
}
constexpr ValueSpec number_place(std::string_view name, std::string_view what, double min, double max,
                                 std::string_view fallback) {
  return {.name = name, .kind = K::number, .what = what, .min = min, .max = max, .fallback = fallback};
}

// Shared by the live, headless and snapshot jobs, so a change here reaches all three. `accepts` is
// wider than `words`: it takes any case and "rho", while the help and the messages list only
// `words`.
constexpr ValueSpec kMoment{.name = "--moment",
                            .kind = K::word,
                            .what = "a moment",
                            .words = dezova::kMomentWords,
                            .accepts = accepts_moment,
                            .fallback = "ref",
                            .help = "the radar moment, any case (rho for cc too)"};
// `sat` widens only the acceptance test and the help line; the listed words are the same in both
// forms. An empty `fallback` declares no default, which --headless uses to draw no map unless one
// is named.
constexpr ValueSpec basemap_option(std::string_view fallback, bool sat) {
  return {.name = "--basemap",
          .kind = K::word,
          .what = "a basemap",
          .accepts = sat ? accepts_basemap_key_or_sat : accepts_basemap_key,
          .word_list = basemap_key_words,
          .fallback = fallback,
          .help = sat ? "the map under the radar (sat for the satellite too)" : "the raster basemap to pack"};
}

namespace opts {

// An empty declaration accepts no places and no options, so a stray argument after such a job is
// refused by read_job_args. Version is the exception: read_command answers it before its
// declaration is consulted, so "--version extra" still gives the version.
constexpr JobOptions version{};
constexpr JobOptions tray_test{};
constexpr JobOptions chime{};
constexpr JobOptions headless_tropical{};
constexpr JobOptions headless_outlooks{};
constexpr JobOptions headless_glm{};
constexpr JobOptions headless_fronts{};
constexpr JobOptions headless_aviation{};
constexpr JobOptions headless_probsevere{};
constexpr JobOptions headless_alerts{};

// One place means one argument, so several marker names have to arrive as a single quoted
// argument. The default is empty, and job_command hands on "not given" instead of an empty string.
constexpr std::array<ValueSpec, 1> kStatusPlaces{{text_place(
    "PLACES", "a site, LAT,LON or marker names", "", "default the saved markers, else the radar site")}};
constexpr std::array<ValueSpec, 2> kStatusOptions{{
    {.name = "--json", .kind = K::flag, .what = "a switch", .help = "JSON output (wins over --line)"},
    {.name = "--line", .kind = K::flag, .what = "a switch", .help = "one-line output"},
}};
constexpr JobOptions status{kStatusPlaces, kStatusOptions};

// The upper bound is the largest 16-bit value, which lets job_command narrow the number to a
// uint16_t without loss. digits_only also refuses "+8080", which the integer kind would otherwise
// take.
constexpr std::array<ValueSpec, 1> kServePlaces{{{.name = "PORT",
                                                  .kind = K::integer,
                                                  .what = "a port",
                                                  .min = 0,
                                                  .max = 65535,
                                                  .fallback = "8080",
                                                  .help = "0: any free port (the log names it)",
                                                  .digits_only = true}}};
constexpr std::array<ValueSpec, 3> kServeOptions{{
    {.name = "--bind", .kind = K::address, .what = "an address", .fallback = "127.0.0.1",
     .help = "the address to listen on; beyond loopback only with a token"},
    {.name = "--web-root",
     .kind = K::folder,
     .what = "a folder",
     .help = "static files to serve instead of the built-in page"},
    text_place("--serve-token", "a token", "", "the bearer token; default the settings' serve token"),
}};
constexpr JobOptions serve{kServePlaces, kServeOptions};

constexpr std::array<std::string_view, 6> kIconExtensions{"png", "jpg", "jpeg", "gif", "bmp", "ico"};
// Asks image_format_for, the call that icon_fits_its_format repeats later, so both agree on what a
// name means. The extension list above is what the user is shown and has to be kept in step with
// that function.
bool accepts_icon_file(std::string_view file) {
  return image_format_for(file).has_value();
}
constexpr std::array<ValueSpec, 2> kIconPlaces{{
    {.name = "FILE", .kind = K::output_file, .what = "an image file to write", .words = kIconExtensions,
     .accepts = accepts_icon_file, .fallback = "icon.png", .help = "its extension picks the format"},
    {.name = "SIZE", .kind = K::integer, .what = "an icon size in pixels", .min = 16, .max = 1024,
     .fallback = "256"},
}};
// An icon file holds images of at most 256 pixels a side.
std::optional<std::string> icon_fits_its_format(std::string_view job, const JobValues& v) {
  // text() and integer() supply the defaults, so the rule also holds when a value was left out:
  // "icon.ico" alone gives 256 and passes, "icon.ico 512" is refused, "icon.png 512" passes. A
  // name without a known format is not refused here.
  const auto format = image_format_for(v.text("FILE"));
  if (format && *format == ImageFormat::ico && v.integer("SIZE") > 256)
    return fmt::format("{} SIZE: '{}' is too large for an ICO file, which takes 16 to 256", job,
                       v.text("SIZE"));
  return std::nullopt;
}
constexpr JobOptions headless_icon{.places = kIconPlaces, .check = icon_fits_its_format};
constexpr std::array<ValueSpec, 1> kIcoPlaces{
    {{.name = "FILE", .kind = K::output_file, .what = "the icon file to write", .fallback = "icon.ico",
      .help = "written as ICO whatever its extension"}}};
constexpr JobOptions headless_ico{kIcoPlaces};

constexpr std::array<ValueSpec, 1> kOverlayPlaces{{out_place("overlay.png")}};
constexpr JobOptions headless_overlay{kOverlayPlaces};
constexpr std::array<ValueSpec, 1> kMrmsPlaces{{out_place("mrms.png")}};
constexpr JobOptions headless_mrms{kMrmsPlaces};
// Places fill from the left and neither of these is skippable, so a lone "map.png" is tested as
// the SLUG. To choose the output file the user has to give the slug as well.
constexpr std::array<ValueSpec, 2> kFieldPlaces{
    {word_place("SLUG", "an MRMS product slug", mrms_field_slugs, "rotation30"), out_place("field.png")}};
constexpr JobOptions headless_field{kFieldPlaces};

constexpr std::array<std::string_view, 2> kGlobalModels{"gfs", "ecmwf"};
constexpr std::array<ValueSpec, 3> kGlobalPlaces{{
    {.name = "MODEL", .kind = K::word, .what = "a global model", .words = kGlobalModels, .fallback = "gfs"},
    word_place("FIELD", "a global model field", global_field_words, "mslp"),
    out_place("global.png"),
}};
constexpr JobOptions headless_global{kGlobalPlaces};
constexpr std::array<ValueSpec, 2> kDiffPlaces{
    {word_place("FIELD", "a field both models have", difference_field_words, "mslp"), out_place("diff.png")}};
constexpr JobOptions headless_diff{kDiffPlaces};

// One array serves the jobs that take just a site, so changing its default or adding a place
// changes each of them.
constexpr std::array<ValueSpec, 1> kSitePlaces{{site_place()}};
constexpr JobOptions headless_metar{kSitePlaces};
constexpr JobOptions headless_gauges{kSitePlaces};
constexpr JobOptions headless_afd{kSitePlaces};
constexpr JobOptions headless_tds{kSitePlaces};
constexpr JobOptions headless_rules{kSitePlaces};
constexpr JobOptions headless_rotation{kSitePlaces};
constexpr JobOptions headless_spotters{kSitePlaces};
// No place carries these names, so fixed_outputs is the only part of the declaration that can tell
// check_job_files what the job will write. The row's help line repeats the names and must be
// changed with them.
constexpr std::array<std::string_view, 2> kPaneFiles{"pane0.png", "pane1.png"};
constexpr JobOptions headless_multipane{.places = kSitePlaces, .fixed_outputs = kPaneFiles};
constexpr JobOptions headless_cells{kSitePlaces};
constexpr JobOptions headless_mosaic{kSitePlaces};
constexpr JobOptions headless_obs{kSitePlaces};
constexpr JobOptions headless_vwp{kSitePlaces};

// Latitude comes first here, while --headless-indices and --headless-climatology take longitude
// first. The order alone decides what a bare "35.3 -97.5" means. The top zoom of 18 fits the
// uint8_t that job_command casts to.
constexpr std::array<ValueSpec, 4> kChasepackPlaces{{
    number_place("LAT", "a latitude", -90, 90, "35.3"),
    number_place("LON", "a longitude", -180, 180, "-97.5"),
    number_place("RADIUS_KM", "a radius in km", 0, 2000, "100"),
    {.name = "MAX_ZOOM", .kind = K::integer, .what = "a map zoom", .min = 0, .max = 18, .fallback = "12"},
}};
constexpr std::array<ValueSpec, 1> kChasepackOptions{{basemap_option("carto-dark", false)}};
constexpr JobOptions headless_chasepack{kChasepackPlaces, kChasepackOptions};

constexpr std::array<ValueSpec, 1> kContoursPlaces{
    {word_place("FIELD", "a contour field", contour_field_words, "mslp")}};
constexpr JobOptions headless_contours{kContoursPlaces};
constexpr std::array<ValueSpec, 3> kL3gridPlaces{
    {word_place("KIND", "a Level III grid product", l3grid_kind_words, "dvl"), site_place(),
     out_place("l3grid.png")}};
constexpr JobOptions headless_l3grid{kL3gridPlaces};
constexpr std::array<ValueSpec, 2> kEnvPlaces{
    {word_place("SLUG", "an HRRR environment field", env_field_slugs, "sbcape"), out_place("env.png")}};
constexpr JobOptions headless_env{kEnvPlaces};

// Five words for three fields: hrrr_field_code maps "radar" to the same code as "refc", and
// "rotation" to the same as "uh". A word added here without a branch there gets the code of
// "refc".
constexpr std::array<std::string_view, 5> kHrrrFields{"refc", "radar", "uh", "rotation", "smoke"};
// FIELD and HOUR can both be skipped when arguments are short. In "--headless-hrrr 6 out.png" the
// 6 is no field word and two arguments face three places, so FIELD keeps "refc", HOUR is 6 and OUT
// is out.png. With three arguments nothing is skipped, and a misspelt field is an error.
constexpr std::array<ValueSpec, 3> kHrrrPlaces{{
    {.name = "FIELD", .kind = K::word, .what = "an HRRR field", .words = kHrrrFields, .fallback = "refc",
     .help = "may be left out", .skippable = true},
    {.name = "HOUR", .kind = K::integer, .what = "a forecast hour", .min = 0, .max = 18, .fallback = "1",
     .help = "may be left out; for uh the hours 1 to HOUR", .skippable = true},
    out_place("hrrr.png"),
}};
constexpr JobOptions headless_hrrr{kHrrrPlaces};

constexpr std::array<ValueSpec, 3> kCappiPlaces{
    {site_place(), number_place("ALTITUDE_KM", "an altitude in km", 0, 20, "3.0"), out_place("cappi.png")}};
constexpr JobOptions headless_cappi{kCappiPlaces};
constexpr std::array<ValueSpec, 2> k3dPlaces{{site_place(), out_place("volume3d.png")}};
// Without a `fallback`, has("--threshold") is the only sign of a choice; when it is false,
// job_command leaves the command's threshold empty.
constexpr std::array<ValueSpec, 1> k3dOptions{{{.name = "--threshold", .kind = K::number,
                                                .what = "a reflectivity in dBZ", .min = -32, .max = 95,
                                                .help = "the lowest value drawn; default the job's own"}}};
constexpr JobOptions headless_3d{k3dPlaces, k3dOptions};
// Each point is a single argument such as -98.5,35.3; a space after the comma would split it in
// two and shift the places after it.
constexpr std::array<ValueSpec, 4> kXsectionPlaces{{
    site_place(),
    {.name = "START", .kind = K::point, .what = "a point", .fallback = "-98.5,35.3"},
    {.name = "END", .kind = K::point, .what = "a point", .fallback = "-96.0,35.3"},
    out_place("xsection.png"),
}};
constexpr JobOptions headless_xsection{kXsectionPlaces};

constexpr ValueSpec day_place(std::string_view name) {
  return {.name = name, .kind = K::day_or_instant, .what = "a date"};
}
// A day stands for its 00:00 UTC.
std::optional<base::UtcTime> period_bound(std::string_view text) {
  // The forms are tried from the most to the least exact. "2024-05-01T12:30Z" has 17 bytes, so it
  // is cut after byte 16 and ":00" goes in between, giving "2024-05-01T12:30:00Z"; only a
  // one-letter zone has that length. A bare "2024-05-01" fails both forms and reaches the calendar
  // reader.
  if (const auto t = base::parse_rfc3339(text)) return base::UtcTime(*t);
  // The form without seconds that the report services take as well.
  if (text.size() == 17 && text[10] == 'T')
    if (const auto t = base::parse_rfc3339(fmt::format("{}:00{}", text.substr(0, 16), text.substr(16))))
      return base::UtcTime(*t);
  if (const auto day = base::parse_calendar_day(text))
    if (const auto t = base::utc_day_start(*day)) return *t;
  // An unreadable bound gives none, and period_in_order then raises no objection: whether the text
  // is a date at all is the business of the place's kind.
  return std::nullopt;
}
// A period given ends after it starts.
std::optional<std::string> period_in_order(std::string_view job, const JobValues& v) {
  // A missing bound leaves nothing to compare. Whether it may be missing is decided by the job's
  // PlaceRule: --headless-reports may leave out both, --headless-verify neither.
  if (!v.has("START") || !v.has("END")) return std::nullopt;
  const auto start = period_bound(v.text("START")), end = period_bound(v.text("END"));
  // Equality is refused as well: "2024-05-01 2024-05-01" names the same midnight twice, an empty
  // period. To cover that one day, END is 2024-05-02. A day may be mixed with an instant, since
  // both are UTC times by now.
  if (start && end && *end <= *start)
    return fmt::format("{} END: '{}' is not after START '{}' (the period must end after it starts)", job,
                       v.text("END"), v.text("START"));
  return std::nullopt;
}
constexpr std::array<ValueSpec, 2> kReportsPlaces{{
    {.name = "START", .kind = K::day_or_instant, .what = "a date", .help = "with END; both left out: the last 6 h"},
    day_place("END"),
}};
// all_or_none is what lets job_command test START alone and then read END.
constexpr JobOptions headless_reports{kReportsPlaces, {}, PlaceRule::all_or_none, period_in_order};

constexpr std::array<ValueSpec, 2> kIndicesPlaces{
    {number_place("LON", "a longitude", -180, 180, "-97.5"), number_place("LAT", "a latitude", -90, 90, "35.3")}};
constexpr JobOptions headless_indices{kIndicesPlaces};
constexpr std::array<ValueSpec, 2> kDualpolPlaces{
    {site_place(), number_place("FREEZING_KM", "a freezing level in km", 0, 10, "4.0")}};
constexpr JobOptions headless_dualpol{kDualpolPlaces};
constexpr std::array<ValueSpec, 2> kClimatologyPlaces{{number_place("LON", "a longitude", -180, 180, "-97.49"),
                                                       number_place("LAT", "a latitude", -90, 90, "35.34")}};
constexpr JobOptions headless_climatology{kClimatologyPlaces};
constexpr std::array<ValueSpec, 1> kLightningPlaces{{out_place("lightning.png")}};
constexpr JobOptions headless_lightning{kLightningPlaces};
constexpr std::array<ValueSpec, 2> kPlacefilePlaces{
    {{.name = "FILE", .kind = K::input_file, .what = "a placefile", .fallback = "placefile.txt"},
     out_place("placefile.png")}};
constexpr JobOptions headless_placefile{kPlacefilePlaces};
// For the site kind `words` is no closed list but the example to show: an office such as OUN
// instead of the radar KTLX.
constexpr std::array<std::string_view, 1> kOfficeExample{"OUN"};
constexpr std::array<ValueSpec, 3> kVerifyPlaces{{
    {.name = "WFO", .kind = K::site, .what = "a forecast office", .words = kOfficeExample},
    day_place("START"),
    day_place("END"),
}};
// The one job with all_required. read_job_args reports a short list through missing_required,
// which read_row_command turns into cmd::VerifyUsage; a second job with this rule would get that
// same verify command.
constexpr JobOptions headless_verify{kVerifyPlaces, {}, PlaceRule::all_required, period_in_order};
constexpr std::array<ValueSpec, 1> kArchwarnPlaces{
    {{.name = "TIME", .kind = K::instant, .what = "a time", .fallback = "2013-05-20T20:00:00Z"}}};
constexpr JobOptions headless_archwarn{kArchwarnPlaces};

constexpr std::array<ValueSpec, 1> kLiveOptions{{kMoment}};
// OUT comes before SITE here and in the render places below, the reverse of --headless-cappi and
// --headless-3d. Places fill from the left, so naming a site requires naming the file first.
constexpr std::array<ValueSpec, 2> kLivePlaces{{out_place("live.png"), site_place()}};
constexpr JobOptions headless_live{kLivePlaces, kLiveOptions};

constexpr std::array<ValueSpec, 2> kRenderPlaces{{out_place("gustline.png"), site_place()}};
// --time is tied to --date through `needs`, since a time of day alone picks no archive volume. The
// options without a `fallback` reach the job as unset, so the render can tell "not chosen" from a
// chosen value.
constexpr std::array<ValueSpec, 9> kRenderOptions{{
    kMoment,
    {.name = "--tilt", .kind = K::integer, .what = "a tilt index", .min = 0, .max = 31, .fallback = "0",
     .help = "the sweep by index, 0 the lowest elevation, counted upward (not an angle)"},
    {.name = "--pal", .kind = K::input_file, .what = "a colour-table file",
     .help = "default the built-in table"},
    {.name = "--date", .kind = K::date, .what = "a date", .help = "the archive day; default the newest volume"},
    {.name = "--time", .kind = K::clock_time, .what = "a time of day",
     .help = "UTC; the archive volume nearest it", .needs = "--date"},
    {.name = "--srv", .kind = K::motion, .what = "a storm motion", .help = "storm-relative velocity"},
    basemap_option("", true),
    {.name = "--smooth", .kind = K::flag, .what = "a switch", .help = "smooths the image"},
    {.name = "--dealias", .kind = K::flag, .what = "a switch", .help = "dealiases the velocity"},
}};
constexpr JobOptions headless{kRenderPlaces, kRenderOptions};

// There is no --tilt, --smooth or --date here: run_snapshot turns smoothing on itself and sets
// neither a tilt nor a day. --every has no default, and its absence makes run_snapshot return
// after one pass.
constexpr std::array<ValueSpec, 5> kSnapshotOptions{{
    kMoment,
    basemap_option("usgs-imagery-topo", true),
    {.name = "--size", .kind = K::integer, .what = "a frame size in pixels", .min = 256, .max = 2048,
     .help = "default the headless frame size"},
    {.name = "--zoom", .kind = K::number, .what = "a map zoom", .min = 1, .max = 14,
     .help = "default the camera's zoom"},
    {.name = "--every", .kind = K::integer, .what = "an interval in seconds", .min = 10, .max = 86400,
     .help = "render again every so many seconds; default once"},
}};
constexpr JobOptions snapshot{kRenderPlaces, kSnapshotOptions};

}  // namespace opts

// Row order is priority as well as help order: first_row_present returns the first row whose
// option occurs anywhere in the list. Options are compared whole, so "--headless" near the end
// does not catch "--headless-icon". Each row gives mode, option, failure text, example, help line
// and declaration; the failure text is empty for --version, --tray-test and --chime. The array
// size has to be raised with each row added.
constexpr std::array<RunModeRow, 50> kRows{{
    {M::version, "--version", "", "--version", "prints the version (-V too)", opts::version},
    {M::status, "--status", "status failed", "--status --line",
     "the home status: alerts and storms near your places (--json, --line)", opts::status},
    {M::serve, "--serve", "serve failed", "--serve 8080 --bind 127.0.0.1",
     "the local web server (--bind, --web-root, --serve-token)", opts::serve},
    {M::headless_icon, "--headless-icon", "icon export failed", "--headless-icon icon.png 512",
     "writes the program icon at the given size (16 to 1024), in the format its extension names",
     opts::headless_icon},
    {M::headless_ico, "--headless-ico", "ico export failed", "--headless-ico icon.ico",
     "writes the program icon as an ICO file", opts::headless_ico},
    {M::tray_test, "--tray-test", "", "--tray-test",
     "prints what the tray would do: this build has no tray icon of its own", opts::tray_test},
    {M::chime, "--chime", "", "--chime", "plays the alert chime", opts::chime},
    {M::headless_overlay, "--headless-overlay", "headless overlay render failed",
     "--headless-overlay overlay.png", "renders active warnings and the outlook", opts::headless_overlay},
    {M::headless_mrms, "--headless-mrms", "headless mrms render failed", "--headless-mrms mrms.png",
     "renders the MRMS reflectivity mosaic", opts::headless_mrms},
    {M::headless_field, "--headless-field", "headless field render failed",
     "--headless-field rotation30 field.png", "renders one MRMS product by its slug", opts::headless_field},
    {M::headless_global, "--headless-global", "headless global render failed",
     "--headless-global gfs mslp global.png", "renders a global model field (GFS or ECMWF)", opts::headless_global},
    {M::headless_diff, "--headless-diff", "headless difference render failed",
     "--headless-diff mslp diff.png", "renders the GFS minus ECMWF difference of a field", opts::headless_diff},
    {M::headless_tropical, "--headless-tropical", "headless tropical failed", "--headless-tropical",
     "reports the active tropical storms", opts::headless_tropical},
    {M::headless_outlooks, "--headless-outlooks", "headless outlooks failed", "--headless-outlooks",
     "reports the convective outlooks", opts::headless_outlooks},
    {M::headless_metar, "--headless-metar", "headless metar failed", "--headless-metar KTLX",
     "reports METAR and TAF near a radar site", opts::headless_metar},
    {M::headless_gauges, "--headless-gauges", "headless gauges failed", "--headless-gauges KTLX",
     "reports the river gauges around a radar site", opts::headless_gauges},
    {M::headless_chasepack, "--headless-chasepack", "headless chasepack failed",
     "--headless-chasepack 35.3 -97.5 100 12 --basemap carto-dark",
     "fills the tile cache around LAT LON within RADIUS_KM up to MAX_ZOOM", opts::headless_chasepack},
    {M::headless_contours, "--headless-contours", "headless contours failed", "--headless-contours mslp",
     "reports the contours of a model field", opts::headless_contours},
    {M::headless_l3grid, "--headless-l3grid", "headless l3grid render failed",
     "--headless-l3grid dvl KTLX l3grid.png", "renders a Level III grid product of a site", opts::headless_l3grid},
    {M::headless_env, "--headless-env", "headless env render failed", "--headless-env sbcape env.png",
     "renders an HRRR environment field", opts::headless_env},
    {M::headless_hrrr, "--headless-hrrr", "headless hrrr render failed", "--headless-hrrr smoke 6 hrrr.png",
     "renders an HRRR field (refc, uh or smoke) at a forecast hour", opts::headless_hrrr},
    {M::headless_glm, "--headless-glm", "headless glm failed", "--headless-glm",
     "reports the GOES lightning statistics", opts::headless_glm},
    {M::headless_fronts, "--headless-fronts", "headless fronts failed", "--headless-fronts",
     "reports the coded surface fronts", opts::headless_fronts},
    {M::headless_cappi, "--headless-cappi", "headless cappi failed", "--headless-cappi KTLX 3.0 cappi.png",
     "renders a constant-altitude slice (km) of the newest volume", opts::headless_cappi},
    {M::headless_3d, "--headless-3d", "headless 3d render failed",
     "--headless-3d KTLX volume3d.png --threshold 35", "renders the newest volume in 3D above a threshold", opts::headless_3d},
    {M::headless_xsection, "--headless-xsection", "headless xsection failed",
     "--headless-xsection KTLX -98.5,35.3 -96.0,35.3 xsection.png",
     "renders a vertical cross-section between two LON,LAT points", opts::headless_xsection},
    {M::headless_reports, "--headless-reports", "headless reports failed",
     "--headless-reports 2024-05-01 2024-05-02", "reports local storm reports, optionally for a period", opts::headless_reports},
    {M::headless_afd, "--headless-afd", "headless afd failed", "--headless-afd KTLX",
     "prints the area forecast discussion of the site's office", opts::headless_afd},
    {M::headless_aviation, "--headless-aviation", "headless aviation failed", "--headless-aviation",
     "reports AIRMETs and SIGMETs", opts::headless_aviation},
    {M::headless_indices, "--headless-indices", "headless indices failed", "--headless-indices -97.5 35.3",
     "reports the sounding indices at LON LAT", opts::headless_indices},
    {M::headless_tds, "--headless-tds", "headless tds failed", "--headless-tds KTLX",
     "reports debris signature clusters of a site", opts::headless_tds},
    {M::headless_dualpol, "--headless-dualpol", "headless dualpol failed", "--headless-dualpol KTLX 4.0",
     "reports ZDR columns and the bright band, given the freezing level (km)", opts::headless_dualpol},
    {M::headless_rules, "--headless-rules", "headless rules failed", "--headless-rules KTLX",
     "dry-runs your alert rules against a site", opts::headless_rules},
    {M::headless_rotation, "--headless-rotation", "headless rotation failed", "--headless-rotation KTLX",
     "reports the rotation couplets of a site", opts::headless_rotation},
    {M::headless_climatology, "--headless-climatology", "headless climatology failed",
     "--headless-climatology -97.49 35.34", "reports the tornado climatology around LON LAT", opts::headless_climatology},
    {M::headless_probsevere, "--headless-probsevere", "headless probsevere failed", "--headless-probsevere",
     "reports the ProbSevere objects", opts::headless_probsevere},
    {M::headless_spotters, "--headless-spotters", "headless spotters failed", "--headless-spotters KTLX",
     "reports the spotters near a site", opts::headless_spotters},
    {M::headless_lightning, "--headless-lightning", "headless lightning render failed",
     "--headless-lightning lightning.png", "renders the lightning density", opts::headless_lightning},
    {M::headless_multipane, "--headless-multipane", "headless multipane failed", "--headless-multipane KTLX",
     "renders two linked panes into pane0.png and pane1.png", opts::headless_multipane},
    {M::headless_placefile, "--headless-placefile", "headless placefile failed",
     "--headless-placefile placefile.txt placefile.png", "reads a placefile and renders it", opts::headless_placefile},
    {M::headless_cells, "--headless-cells", "headless cells failed", "--headless-cells KTLX",
     "reports the storm cells of a site", opts::headless_cells},
    {M::headless_mosaic, "--headless-mosaic", "headless mosaic failed", "--headless-mosaic KTLX",
     "reports the radar mosaic around a site", opts::headless_mosaic},
    {M::headless_verify, "--headless-verify", "headless verify failed",
     "--headless-verify OUN 2013-05-20 2013-05-21", "verifies an office's warnings against storm reports", opts::headless_verify},
    {M::headless_obs, "--headless-obs", "headless obs failed", "--headless-obs KTLX",
     "reports the latest station observation near a site", opts::headless_obs},
    {M::headless_vwp, "--headless-vwp", "headless vwp failed", "--headless-vwp KTLX",
     "reports the VAD wind profile of a site", opts::headless_vwp},
    {M::headless_alerts, "--headless-alerts", "headless alerts failed", "--headless-alerts",
     "reports the active alerts", opts::headless_alerts},
    {M::headless_archwarn, "--headless-archwarn", "headless archwarn failed",
     "--headless-archwarn 2013-05-20T20:00:00Z", "reports the warnings in force at a past time", opts::headless_archwarn},
    {M::headless_live, "--headless-live", "headless live render failed",
     "--headless-live live.png KTLX --moment vel", "renders a site after its first live update", opts::headless_live},
    {M::headless, "--headless", "headless render failed",
     "--headless gustline.png KTLX --moment ref --tilt 0 --basemap dark",
     "renders one radar image (--date, --time, --pal, --srv, --smooth, --dealias too)", opts::headless},
    {M::snapshot, "--snapshot", "snapshot failed", "--snapshot gustline.png KTLX --size 1024 --every 60",
     "renders the newest data, again every N seconds with --every", opts::snapshot},
}};

// Handed to read_job_args as its test for options that belong to other modes. --help, -h and -V
// are added by hand because no row carries them as its option.
bool is_row_option(std::string_view a) {
  if (a == "--help" || a == "-h" || a == "-V") return true;
  return std::any_of(kRows.begin(), kRows.end(), [&](const RunModeRow& row) { return row.option == a; });
}

// The declared default "ref" applies when --moment was not given. A given text has passed
// accepts_moment by now, and 0 is the code used if the name reader still knows none.
std::uint8_t moment_code(const JobValues& v) {
  return radar_moment_code(v.text("--moment")).value_or(0);
}

// Uses given() instead of text(), so the declared default never shows: the caller gets none for a
// value left out. The view is copied into a string, which makes the command independent of the
// argument list.
std::optional<std::string> optional_text(const JobValues& v, std::string_view name) {
  if (auto t = v.given(name)) return std::string(*t);
  return std::nullopt;
}

std::uint8_t hrrr_field_code(std::string_view word) {
  if (word == "uh" || word == "rotation") return 17;
  if (word == "smoke") return 18;
  return 1;
}

cmd::Render read_render(const JobValues& v) {
  cmd::Render r;
  r.out = v.text("OUT");
  r.site = v.text("SITE");
  r.moment = moment_code(v);
  r.tilt = v.integer("--tilt");
  r.smooth = v.has("--smooth");
  r.dealias = v.has("--dealias");
  r.palette = optional_text(v, "--pal");
  if (auto date = v.given("--date")) r.date = base::parse_calendar_day(*date);
  r.time = optional_text(v, "--time");
  // Read as given, without a default: run_headless_render turns an unset basemap into
  // BasemapKind::none.
  r.basemap = optional_text(v, "--basemap");
  if (auto srv = v.given("--srv")) r.storm_motion = parse_storm_motion(*srv);
  return r;
}

cmd::Snapshot read_snapshot(const JobValues& v) {
  cmd::Snapshot s;
  s.out = v.text("OUT");
  s.site = v.text("SITE");
  s.moment = moment_code(v);
  // text() here, so a snapshot without --basemap gets "usgs-imagery-topo", where the plain render
  // gets no map.
  s.basemap = v.text("--basemap");
  // Set only when given: run_snapshot overrides the headless frame size and zoom only for values
  // that are present. The range ends at 2048, so the narrowing loses nothing.
  if (v.has("--size")) s.size = static_cast<std::uint32_t>(v.integer("--size"));
  if (v.has("--zoom")) s.zoom = v.number("--zoom");
  if (v.has("--every")) s.every = v.integer("--every");
  return s;
}

// The job's command from its checked values.
Command job_command(RunMode mode, const JobValues& v) {
  // The strings must repeat the names in the declarations exactly; the compiler does not connect
  // the two. Braced commands are filled by position, so two texts swapped, such as SITE and OUT,
  // would still compile. The switch has no default, which lets a compiler's switch warning name a
  // mode without a case.
  switch (mode) {
    case M::status: {
      cmd::Status s;
      s.mode = v.has("--json") ? StatusMode::Json : v.has("--line") ? StatusMode::Line : StatusMode::Default;
      s.value = optional_text(v, "PLACES");
      return s;
    }
    case M::serve: {
      cmd::Serve s;
      s.port = static_cast<std::uint16_t>(v.integer("PORT"));
      s.bind = v.text("--bind");
      if (auto root = v.given("--web-root")) s.web_root = std::filesystem::path(*root);
      s.token = optional_text(v, "--serve-token");
      return s;
    }
    case M::headless_icon:
      // FILE may name any format of kIconExtensions, whatever the command is called.
      return cmd::IconPng{v.text("FILE"), static_cast<std::uint32_t>(v.integer("SIZE"))};
    case M::headless_ico:
      return cmd::IconIco{v.text("FILE")};
    case M::tray_test:
      return cmd::TrayTest{};
    case M::chime:
      return cmd::Chime{};
    case M::headless_overlay:
      return cmd::Overlay{v.text("OUT")};
    case M::headless_mrms:
      return cmd::Mrms{v.text("OUT")};
    case M::headless_field:
      return cmd::Field{v.text("SLUG"), v.text("OUT")};
    case M::headless_global:
      return cmd::Global{v.text("MODEL"), v.text("FIELD"), v.text("OUT")};
    case M::headless_diff:
      return cmd::Diff{v.text("FIELD"), v.text("OUT")};
    case M::headless_tropical:
      return cmd::Tropical{};
    case M::headless_outlooks:
      return cmd::Outlooks{};
    case M::headless_metar:
      return cmd::Metar{v.text("SITE")};
    case M::headless_gauges:
      return cmd::Gauges{v.text("SITE")};
    case M::headless_chasepack:
      return cmd::Chasepack{v.number("LAT"), v.number("LON"), v.number("RADIUS_KM"),
                            static_cast<std::uint8_t>(v.integer("MAX_ZOOM")), v.text("--basemap")};
    case M::headless_contours:
      return cmd::Contours{v.text("FIELD")};
    case M::headless_l3grid:
      return cmd::L3grid{v.text("KIND"), v.text("SITE"), v.text("OUT")};
    case M::headless_env:
      return cmd::Env{v.text("SLUG"), v.text("OUT")};
    case M::headless_hrrr:
      return cmd::Hrrr{hrrr_field_code(v.text("FIELD")), static_cast<std::uint8_t>(v.integer("HOUR")),
                       v.text("OUT")};
    case M::headless_glm:
      return cmd::Glm{};
    case M::headless_fronts:
      return cmd::Fronts{};
    case M::headless_cappi:
      return cmd::Cappi{v.text("SITE"), static_cast<float>(v.number("ALTITUDE_KM")), v.text("OUT")};
    case M::headless_3d: {
      cmd::Volume3d c{v.text("SITE"), v.text("OUT"), std::nullopt};
      if (v.has("--threshold")) c.threshold = static_cast<float>(v.number("--threshold"));
      return c;
    }
    case M::headless_xsection: {
      const auto [start_lon, start_lat] = v.point("START");
      const auto [end_lon, end_lat] = v.point("END");
      return cmd::Xsection{v.text("SITE"), start_lon, start_lat, end_lon, end_lat, v.text("OUT")};
    }
    case M::headless_reports: {
      cmd::Reports r;
      if (v.has("START")) r.period = std::pair{v.text("START"), v.text("END")};
      return r;
    }
    case M::headless_afd:
      return cmd::Afd{v.text("SITE")};
    case M::headless_aviation:
      return cmd::Aviation{};
    case M::headless_indices:
      return cmd::Indices{v.number("LON"), v.number("LAT")};
    case M::headless_tds:
      return cmd::Tds{v.text("SITE")};
    case M::headless_dualpol:
      return cmd::Dualpol{v.text("SITE"), v.number("FREEZING_KM")};
    case M::headless_rules:
      return cmd::Rules{v.text("SITE")};
    case M::headless_rotation:
      return cmd::Rotation{v.text("SITE")};
    case M::headless_climatology:
      return cmd::Climatology{v.number("LON"), v.number("LAT")};
    case M::headless_probsevere:
      return cmd::Probsevere{};
    case M::headless_spotters:
      return cmd::Spotters{v.text("SITE")};
    case M::headless_lightning:
      return cmd::Lightning{v.text("OUT")};
    case M::headless_multipane:
      return cmd::Multipane{v.text("SITE")};
    case M::headless_placefile:
      return cmd::Placefile{v.text("FILE"), v.text("OUT")};
    case M::headless_cells:
      return cmd::Cells{v.text("SITE")};
    case M::headless_mosaic:
      return cmd::Mosaic{v.text("SITE")};
    case M::headless_verify:
      return cmd::Verify{v.text("WFO"), v.text("START"), v.text("END")};
    case M::headless_obs:
      return cmd::Obs{v.text("SITE")};
    case M::headless_vwp:
      return cmd::Vwp{v.text("SITE")};
    case M::headless_alerts:
      return cmd::Alerts{};
    case M::headless_archwarn:
      return cmd::Archwarn{v.text("TIME")};
    case M::headless_live:
      return cmd::Live{v.text("OUT"), v.text("SITE"), moment_code(v)};
    case M::headless:
      return read_render(v);
    case M::snapshot:
      return read_snapshot(v);
    // read_command answers these three itself, so its calls to read_row_command do not lead here.
    // The break and the final return give the function a value on every path.
    case M::version:
    case M::help:
    case M::window:
      break;
  }
  return cmd::Version{};
}

}  // namespace

std::span<const RunModeRow> run_mode_table() {
  return kRows;
}

// Null for RunMode::help and RunMode::window, which have no row. read_row_command dereferences the
// result untested, so it may be called only for modes that have one.
const RunModeRow* run_mode_row(RunMode mode) {
  for (const auto& row : kRows)
    if (row.mode == mode) return &row;
  return nullptr;
}

namespace {

// The outer loop runs over rows, not arguments, so the place on the line does not matter:
// "--snapshot a.png --status" chooses status, whose row stands earlier. The index tells
// read_job_args where the job's option stands.
ChosenMode first_row_present(const ArgList& args) {
  for (const auto& row : kRows) {
    auto at = find_option(args, row.option);
    if (row.mode == RunMode::version && !at) at = find_option(args, "-V");
    if (at) return {row.mode, *at, std::nullopt};
  }
  return {RunMode::window, 0, std::nullopt};
}

}  // namespace

ChosenMode choose_run_mode(const ArgList& args) {
  auto at = find_option(args, "--help");
  if (!at) at = find_option(args, "-h");
  if (at) {
    // The rows are searched even though help is already decided, so that "--serve --help" yields
    // help for serve alone. With no mode on the line help_for stays empty.
    const ChosenMode named = first_row_present(args);
    ChosenMode help{RunMode::help, *at, std::nullopt};
    if (named.mode != RunMode::window) help.help_for = named.mode;
    return help;
  }
  return first_row_present(args);
}

std::optional<std::uint8_t> radar_moment_code(std::string_view name) {
  if (const auto m = dezova::parse_radar_moment_name(name)) return static_cast<std::uint8_t>(*m);
  return std::nullopt;
}

namespace {

// The options some job takes, and the window's own. Window mode tolerates
// them all (with their values, which may begin with "-": "--tilt -1"), so
// that a job's line with its mode option misspelt is refused for that
// option and not for the first modifier.
const ValueSpec* find_any_modifier(std::string_view a) {
  // Static because the function returns its address. The caller reads only the kind, so it does
  // not matter that several jobs declare --moment and --basemap and the first match is returned:
  // those declarations agree on the kind.
  static constexpr ValueSpec kDecorated{.name = "--decorated", .kind = ValueKind::flag, .what = "a switch"};
  if (a == kDecorated.name) return &kDecorated;
  for (const auto& row : kRows)
    for (const auto& spec : row.options.options)
      if (spec.name == a) return &spec;
  return nullptr;
}

// The first argument after the program path that begins with "-" and is
// neither a modifier nor a modifier's value.
std::optional<std::string_view> find_unknown_option(const ArgList& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // A lone "-" and anything without a dash are passed over; "-x" and "-1" are not, unless a
    // modifier before them claims them as its value.
    if (a.size() < 2 || a[0] != '-') continue;
    const ValueSpec* m = find_any_modifier(a);
    if (!m) return a;
    // Stepping over the value is what lets "--tilt -1 --snapshoot" be reported for --snapshoot;
    // without it the -1 would be returned first.
    if (m->kind != ValueKind::flag) ++i;
  }
  return std::nullopt;
}

}  // namespace

// The rows print in table order, which is what makes the sentence about the first listed mode true
// of the printed list. Reordering kRows changes both together.
std::string help_text() {
  std::string out =
      "usage: gustline [MODE [VALUES...] [OPTIONS...]] [gustline://LINK]\n"
      "Without a mode the window opens (a gustline:// link opens there, or goes to the\n"
      "window already running). When several modes are given, the first listed wins.\n"
      "Values left out take their defaults; a value that does not fit, or an option\n"
      "the mode does not take, ends it with status 2. --opt=value is --opt value.\n\n"
      "  --help, -h\n      prints this list\n";
  for (const auto& row : kRows) {
    out += "  ";
    out += row.example;
    out += "\n      ";
    out += row.what;
    out += '\n';
    out += job_options_help(row.options);
  }
  out += kEnvironmentHelp;
  return out;
}

namespace {

// Gives the three rules three shapes: "WFO START END" when all are required, "[START END]" for all
// or none, and nested brackets such as "[SITE [ALTITUDE_KM [OUT]]]" when values can be left off
// from the end.
std::string usage_of(const RunModeRow& row) {
  std::string out = fmt::format("usage: gustline {}", row.option);
  const auto places = row.options.places;
  if (row.options.rule == PlaceRule::all_required) {
    for (const auto& p : places) out += fmt::format(" {}", p.name);
  } else if (row.options.rule == PlaceRule::all_or_none && !places.empty()) {
    out += " [";
    for (std::size_t i = 0; i < places.size(); ++i) out += fmt::format("{}{}", i ? " " : "", places[i].name);
    out += "]";
  } else {
    // Each value may be left out, and every one after it.
    for (const auto& p : places) out += fmt::format(" [{}", p.name);
    // One closing bracket for each one opened above; with no places the count is 0 and nothing is
    // added.
    out += std::string(places.size(), ']');
  }
  if (!row.options.options.empty()) out += " [OPTIONS]";
  return out;
}

}  // namespace

std::string mode_help_text(const RunModeRow& row) {
  std::string out = usage_of(row);
  out += fmt::format("\n{}\n", row.what);
  if (!row.options.places.empty()) {
    out += "\nValues, in this order:\n";
    out += job_options_help(JobOptions{.places = row.options.places});
  }
  if (!row.options.options.empty()) {
    out += "\nOptions, anywhere on the line (--opt=value too):\n";
    out += job_options_help(JobOptions{.options = row.options.options});
  }
  out += fmt::format("\nexample: gustline {}\n", row.example);
  return out;
}

// The first match wins and the prefix is case-sensitive. The result is a view into `args`, so
// read_command copies it into the window command.
std::optional<std::string_view> find_deep_link(const ArgList& args) {
  for (const auto& a : args)
    if (a.size() > 10 && a.starts_with("gustline://")) return a;
  return std::nullopt;
}

namespace {

// The refusals come in a fixed order: a value that does not fit, then a missing required place,
// then the files. check_job_files therefore sees only values that passed their declaration, and it
// is left out when check_files is false.
Command read_row_command(const ArgList& args, ChosenMode chosen, bool check_files) {
  const RunModeRow& row = *run_mode_row(chosen.mode);
  JobArgs read = read_job_args(args, chosen.index, row.option, row.options, is_row_option);
  if (read.error) return cmd::UsageError{std::move(*read.error)};
  if (read.missing_required) return cmd::VerifyUsage{};
  if (check_files)
    if (auto refused = check_job_files(row.option, row.options, read.values))
      return cmd::UsageError{std::move(*refused)};
  return job_command(chosen.mode, read.values);
}

}  // namespace

// Reads a command without the file check that read_command_to_run adds. The modes without a
// declaration to apply are answered in the switch, and the rest fall through to their row.
Command read_command(const ArgList& args, ChosenMode chosen) {
  switch (chosen.mode) {
    case M::version:
      return cmd::Version{};
    case M::help:
      return cmd::Help{chosen.help_for};
    case M::window: {
      // An empty argument is a variable the calling script left unset.
      for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i].empty())
          return cmd::UsageError{
              "gustline: an empty argument is no mode, option or gustline:// link (gustline --help lists the "
              "modes)"};
      // Unknown dash options are refused before a link is looked for, so a misspelt mode ends in
      // an error naming it instead of opening the window.
      if (auto unknown = find_unknown_option(args)) return cmd::UnknownOption{std::string(*unknown)};
      cmd::Window w;
      if (auto link = find_deep_link(args)) w.link = std::string(*link);
      w.decorated = has_option(args, "--decorated");
      return w;
    }
    default:
      break;
  }
  return read_row_command(args, chosen, false);
}

// Version, help and window have no job files to check and go through read_command. The others take
// the row path with the check on, so an unusable file is refused before the job starts its work.
Command read_command_to_run(const ArgList& args) {
  const ChosenMode chosen = choose_run_mode(args);
  switch (chosen.mode) {
    case M::version:
    case M::help:
    case M::window:
      return read_command(args, chosen);
    default:
      return read_row_command(args, chosen, true);
  }
}

}  // namespace gustline
