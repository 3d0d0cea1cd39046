#pragma once
// The run-mode table: which option picks which mode, in the order the modes
// are tested, and the values and options each mode takes (checked when the
// command is read, printed by the help).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/main/job_options.hpp"
#include "app/main/options.hpp"

namespace gustline {

enum class RunMode : std::uint8_t {
  version,
  status,
  serve,
  headless_icon,
  headless_ico,
  tray_test,
  chime,
  headless_overlay,
  headless_mrms,
  headless_field,
  headless_global,
  headless_diff,
  headless_tropical,
  headless_outlooks,
  headless_metar,
  headless_gauges,
  headless_chasepack,
  headless_contours,
  headless_l3grid,
  headless_env,
  headless_hrrr,
  headless_glm,
  headless_fronts,
  headless_cappi,
  headless_3d,
  headless_xsection,
  headless_reports,
  headless_afd,
  headless_aviation,
  headless_indices,
  headless_tds,
  headless_dualpol,
  headless_rules,
  headless_rotation,
  headless_climatology,
  headless_probsevere,
  headless_spotters,
  headless_lightning,
  headless_multipane,
  headless_placefile,
  headless_cells,
  headless_mosaic,
  headless_verify,
  headless_obs,
  headless_vwp,
  headless_alerts,
  headless_archwarn,
  headless_live,
  headless,
  snapshot,
  help,  // `--help` or `-h` anywhere: wins over every row
  window,
};

struct RunModeRow {
  RunMode mode;
  std::string_view option;
  std::string_view failure;  // the failure line's prefix, before ": <error>"; empty: none
  std::string_view example;  // a whole command line after the program name
  std::string_view what;     // what the mode does, as the help and the README say it
  JobOptions options;        // its values and options, checked by the reader and printed by the help
};

// Every row but the window, in test order.
std::span<const RunModeRow> run_mode_table();
const RunModeRow* run_mode_row(RunMode mode);

struct ChosenMode {
  RunMode mode = RunMode::window;
  std::size_t index = 0;  // first occurrence of the row's option
  // With the help: the mode the line would run without it, whose help it is.
  std::optional<RunMode> help_for;
};
// Help when asked for (of the mode the line names, if any); else the first
// row whose option is present; the window when none is.
ChosenMode choose_run_mode(const ArgList& args);

// The help that `--help` prints: usage, then one entry per row with the
// values and options it takes. One function, so that more sections (the
// environment) are added in one place.
std::string help_text();
// The help of one mode: its usage line, what it does, each value and option
// with its kind, range and default, and an example.
std::string mode_help_text(const RunModeRow& row);

inline constexpr std::string_view kVerifyUsage =
    "usage: --headless-verify WFO START END   (e.g. OUN 2013-05-20 2013-05-21)";

enum class StatusMode : std::uint8_t { Default = 0, Line = 1, Json = 2 };

// Radar moment codes by name (ref, vel, sw, zdr, phi, kdp, rho or cc, any
// case): 0..6, or none for any other text.
std::optional<std::uint8_t> radar_moment_code(std::string_view name);

namespace cmd {

struct Version {};
struct Help {
  std::optional<RunMode> mode;  // none: every mode
};
// Window mode met an argument that looks like an option but is none the
// program reads: a typo must not open the window silently.
struct UnknownOption {
  std::string option;
};
// A job's arguments do not fit what it takes: the line names the option or
// place, the value and what is allowed; the exit status is 2.
struct UsageError {
  std::string line;
  bool operator==(const UsageError&) const = default;
};
struct TrayTest {};
struct Chime {};
struct Status {
  StatusMode mode = StatusMode::Default;
  std::optional<std::string> value;
};
struct Serve {
  std::uint16_t port = 8080;
  std::string bind = "127.0.0.1";
  std::optional<std::filesystem::path> web_root;
  std::optional<std::string> token;  // none: the settings' serve_token
};
struct IconPng {
  std::string file = "icon.png";
  std::uint32_t size = 256;
};
struct IconIco {
  std::string file = "icon.ico";
};

// Jobs whose values are plain texts or a point; the mode keeps the types apart.
template <RunMode M>
struct NoValues {
  bool operator==(const NoValues&) const = default;
};
template <RunMode M>
struct OneText {
  std::string value;
  bool operator==(const OneText&) const = default;
};
template <RunMode M>
struct TwoTexts {
  std::string first, second;
  bool operator==(const TwoTexts&) const = default;
};
template <RunMode M>
struct ThreeTexts {
  std::string first, second, third;
  bool operator==(const ThreeTexts&) const = default;
};
template <RunMode M>
struct LonLat {
  double lon = 0, lat = 0;
  bool operator==(const LonLat&) const = default;
};

struct Chasepack {
  double lat = 35.3, lon = -97.5, radius_km = 100;
  std::uint8_t max_zoom = 12;
  std::string basemap = "carto-dark";
};
struct Hrrr {
  std::uint8_t field = 1;  // GridOverlayKind code: 1 composite reflectivity, 17 updraft helicity, 18 smoke
  std::uint8_t hour = 1;
  std::string out = "hrrr.png";
};
struct Cappi {
  std::string site = "KTLX";
  float altitude_km = 3.0f;
  std::string out = "cappi.png";
};
struct Volume3d {
  std::string site = "KTLX";
  std::string out = "volume3d.png";
  std::optional<float> threshold;
};
struct Xsection {
  std::string site = "KTLX";
  double start_lon = -98.5, start_lat = 35.3, end_lon = -96.0, end_lat = 35.3;
  std::string out = "xsection.png";
};
struct Reports {
  std::optional<std::pair<std::string, std::string>> period;
};
struct Dualpol {
  std::string site = "KTLX";
  double freezing_km = 4.0;
};
struct Verify {
  std::string office, start, end;
};
struct VerifyUsage {};
struct Live {
  std::string out = "live.png";
  std::string site = "KTLX";
  std::uint8_t moment = 0;
};
struct Render {
  std::string out = "gustline.png";
  std::string site = "KTLX";
  std::uint8_t moment = 0;
  std::uint64_t tilt = 0;
  bool smooth = false;
  std::optional<std::string> palette;
  std::optional<StormMotion> storm_motion;
  std::optional<std::chrono::year_month_day> date;
  std::optional<std::string> time;
  std::optional<std::string> basemap;  // key text ("sat" for the satellite basemap); none: no basemap
  bool dealias = false;
};
struct Snapshot {
  std::string out = "gustline.png";
  std::string site = "KTLX";
  std::uint8_t moment = 0;
  std::string basemap = "usgs-imagery-topo";
  std::optional<std::uint32_t> size;   // 256..2048; none: the render size stays
  std::optional<double> zoom;          // 1..14; none: the camera's own zoom
  std::optional<std::uint64_t> every;  // seconds, 10..86400; none: render once
};
struct Window {
  std::optional<std::string> link;
  bool decorated = false;
};

using Overlay = OneText<RunMode::headless_overlay>;
using Mrms = OneText<RunMode::headless_mrms>;
using Field = TwoTexts<RunMode::headless_field>;
using Global = ThreeTexts<RunMode::headless_global>;
using Diff = TwoTexts<RunMode::headless_diff>;
using Tropical = NoValues<RunMode::headless_tropical>;
using Outlooks = NoValues<RunMode::headless_outlooks>;
using Metar = OneText<RunMode::headless_metar>;
using Gauges = OneText<RunMode::headless_gauges>;
using Contours = OneText<RunMode::headless_contours>;
using L3grid = ThreeTexts<RunMode::headless_l3grid>;
using Env = TwoTexts<RunMode::headless_env>;
using Glm = NoValues<RunMode::headless_glm>;
using Fronts = NoValues<RunMode::headless_fronts>;
using Afd = OneText<RunMode::headless_afd>;
using Aviation = NoValues<RunMode::headless_aviation>;
using Indices = LonLat<RunMode::headless_indices>;
using Tds = OneText<RunMode::headless_tds>;
using Rules = OneText<RunMode::headless_rules>;
using Rotation = OneText<RunMode::headless_rotation>;
using Climatology = LonLat<RunMode::headless_climatology>;
using Probsevere = NoValues<RunMode::headless_probsevere>;
using Spotters = OneText<RunMode::headless_spotters>;
using Lightning = OneText<RunMode::headless_lightning>;
using Multipane = OneText<RunMode::headless_multipane>;
using Placefile = TwoTexts<RunMode::headless_placefile>;
using Cells = OneText<RunMode::headless_cells>;
using Mosaic = OneText<RunMode::headless_mosaic>;
using Obs = OneText<RunMode::headless_obs>;
using Vwp = OneText<RunMode::headless_vwp>;
using Alerts = NoValues<RunMode::headless_alerts>;
using Archwarn = OneText<RunMode::headless_archwarn>;

}  // namespace cmd

using Command =
    std::variant<cmd::Version, cmd::Help, cmd::UnknownOption, cmd::UsageError, cmd::Status, cmd::Serve, cmd::IconPng,
                 cmd::IconIco, cmd::TrayTest, cmd::Chime, cmd::Overlay, cmd::Mrms, cmd::Field, cmd::Global, cmd::Diff, cmd::Tropical, cmd::Outlooks,
                 cmd::Metar, cmd::Gauges, cmd::Chasepack, cmd::Contours, cmd::L3grid, cmd::Env, cmd::Hrrr,
                 cmd::Glm, cmd::Fronts, cmd::Cappi, cmd::Volume3d, cmd::Xsection, cmd::Reports, cmd::Afd,
                 cmd::Aviation, cmd::Indices, cmd::Tds, cmd::Dualpol, cmd::Rules, cmd::Rotation,
                 cmd::Climatology, cmd::Probsevere, cmd::Spotters, cmd::Lightning, cmd::Multipane,
                 cmd::Placefile, cmd::Cells, cmd::Mosaic, cmd::Verify, cmd::VerifyUsage, cmd::Obs, cmd::Vwp,
                 cmd::Alerts, cmd::Archwarn, cmd::Live, cmd::Render, cmd::Snapshot, cmd::Window>;

// Reads the chosen mode's values; the values of other rows are never looked at.
// Nothing on disk is looked at either.
Command read_command(const ArgList& args, ChosenMode chosen);
inline Command read_command(const ArgList& args) {
  return read_command(args, choose_run_mode(args));
}
// The command the program runs: read as above, and then its files and folders
// checked on disk (every output can be written, every input read), so a job
// that could not write its result is refused before it fetches anything.
Command read_command_to_run(const ArgList& args);

// The deep link of window mode: the first argument of more than 10 bytes that
// begins with "gustline://".
std::optional<std::string_view> find_deep_link(const ArgList& args);

}  // namespace gustline
