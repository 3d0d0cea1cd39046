#include "app/main/run_mode.hpp"

#include "app/main/environment_help.hpp"

#include "base/calendar_day.hpp"
#include "base/numeric.hpp"
#include "dezova/radar/moment.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>

namespace gustline {
namespace {

using M = RunMode;

constexpr std::array<RunModeRow, 50> kRows{{
    {M::version, "--version", "", "--version", "prints the version (-V too)"},
    {M::status, "--status", "status failed", "--status --line",
     "the home status: alerts and storms near your places (--json, --line)"},
    {M::serve, "--serve", "serve failed", "--serve 8080 --bind 127.0.0.1",
     "the local web server (--bind, --web-root, --serve-token)"},
    {M::headless_icon, "--headless-icon", "icon export failed", "--headless-icon icon.png 512",
     "writes the program icon as a PNG of the given size (16 to 1024)"},
    {M::headless_ico, "--headless-ico", "ico export failed", "--headless-ico icon.ico",
     "writes the program icon as an ICO file"},
    {M::tray_test, "--tray-test", "", "--tray-test",
     "prints what the tray would do: this build has no tray icon of its own"},
    {M::chime, "--chime", "", "--chime", "plays the alert chime"},
    {M::headless_overlay, "--headless-overlay", "headless overlay render failed",
     "--headless-overlay overlay.png", "renders active warnings and the outlook"},
    {M::headless_mrms, "--headless-mrms", "headless mrms render failed", "--headless-mrms mrms.png",
     "renders the MRMS reflectivity mosaic"},
    {M::headless_field, "--headless-field", "headless field render failed",
     "--headless-field rotation30 field.png", "renders one MRMS product by its slug"},
    {M::headless_global, "--headless-global", "headless global render failed",
     "--headless-global gfs mslp global.png", "renders a global model field (GFS or ECMWF)"},
    {M::headless_diff, "--headless-diff", "headless difference render failed",
     "--headless-diff mslp diff.png", "renders the GFS minus ECMWF difference of a field"},
    {M::headless_tropical, "--headless-tropical", "headless tropical failed", "--headless-tropical",
     "reports the active tropical storms"},
    {M::headless_outlooks, "--headless-outlooks", "headless outlooks failed", "--headless-outlooks",
     "reports the convective outlooks"},
    {M::headless_metar, "--headless-metar", "headless metar failed", "--headless-metar KTLX",
     "reports METAR and TAF near a radar site"},
    {M::headless_gauges, "--headless-gauges", "headless gauges failed", "--headless-gauges KTLX",
     "reports the river gauges around a radar site"},
    {M::headless_chasepack, "--headless-chasepack", "headless chasepack failed",
     "--headless-chasepack 35.3 -97.5 100 12 --basemap carto-dark",
     "fills the tile cache around LAT LON within RADIUS_KM up to MAX_ZOOM"},
    {M::headless_contours, "--headless-contours", "headless contours failed", "--headless-contours mslp",
     "reports the contours of a model field"},
    {M::headless_l3grid, "--headless-l3grid", "headless l3grid render failed",
     "--headless-l3grid dvl KTLX l3grid.png", "renders a Level III grid product of a site"},
    {M::headless_env, "--headless-env", "headless env render failed", "--headless-env sbcape env.png",
     "renders an HRRR environment field"},
    {M::headless_hrrr, "--headless-hrrr", "headless hrrr render failed", "--headless-hrrr smoke 6 hrrr.png",
     "renders an HRRR field (refc, uh or smoke) at a forecast hour"},
    {M::headless_glm, "--headless-glm", "headless glm failed", "--headless-glm",
     "reports the GOES lightning statistics"},
    {M::headless_fronts, "--headless-fronts", "headless fronts failed", "--headless-fronts",
     "reports the coded surface fronts"},
    {M::headless_cappi, "--headless-cappi", "headless cappi failed", "--headless-cappi KTLX 3.0 cappi.png",
     "renders a constant-altitude slice (km) of the newest volume"},
    {M::headless_3d, "--headless-3d", "headless 3d render failed",
     "--headless-3d KTLX volume3d.png --threshold 35", "renders the newest volume in 3D above a threshold"},
    {M::headless_xsection, "--headless-xsection", "headless xsection failed",
     "--headless-xsection KTLX -98.5,35.3 -96.0,35.3 xsection.png",
     "renders a vertical cross-section between two LON,LAT points"},
    {M::headless_reports, "--headless-reports", "headless reports failed",
     "--headless-reports 2024-05-01 2024-05-02", "reports local storm reports, optionally for a period"},
    {M::headless_afd, "--headless-afd", "headless afd failed", "--headless-afd KTLX",
     "prints the area forecast discussion of the site's office"},
    {M::headless_aviation, "--headless-aviation", "headless aviation failed", "--headless-aviation",
     "reports AIRMETs and SIGMETs"},
    {M::headless_indices, "--headless-indices", "headless indices failed", "--headless-indices -97.5 35.3",
     "reports the sounding indices at LON LAT"},
    {M::headless_tds, "--headless-tds", "headless tds failed", "--headless-tds KTLX",
     "reports debris signature clusters of a site"},
    {M::headless_dualpol, "--headless-dualpol", "headless dualpol failed", "--headless-dualpol KTLX 4.0",
     "reports ZDR columns and the bright band, given the freezing level (km)"},
    {M::headless_rules, "--headless-rules", "headless rules failed", "--headless-rules KTLX",
     "dry-runs your alert rules against a site"},
    {M::headless_rotation, "--headless-rotation", "headless rotation failed", "--headless-rotation KTLX",
     "reports the rotation couplets of a site"},
    {M::headless_climatology, "--headless-climatology", "headless climatology failed",
     "--headless-climatology -97.49 35.34", "reports the tornado climatology around LON LAT"},
    {M::headless_probsevere, "--headless-probsevere", "headless probsevere failed", "--headless-probsevere",
     "reports the ProbSevere objects"},
    {M::headless_spotters, "--headless-spotters", "headless spotters failed", "--headless-spotters KTLX",
     "reports the spotters near a site"},
    {M::headless_lightning, "--headless-lightning", "headless lightning render failed",
     "--headless-lightning lightning.png", "renders the lightning density"},
    {M::headless_multipane, "--headless-multipane", "headless multipane failed", "--headless-multipane KTLX",
     "renders two linked panes into pane0.png and pane1.png"},
    {M::headless_placefile, "--headless-placefile", "headless placefile failed",
     "--headless-placefile placefile.txt placefile.png", "reads a placefile and renders it"},
    {M::headless_cells, "--headless-cells", "headless cells failed", "--headless-cells KTLX",
     "reports the storm cells of a site"},
    {M::headless_mosaic, "--headless-mosaic", "headless mosaic failed", "--headless-mosaic KTLX",
     "reports the radar mosaic around a site"},
    {M::headless_verify, "--headless-verify", "headless verify failed",
     "--headless-verify OUN 2013-05-20 2013-05-21", "verifies an office's warnings against storm reports"},
    {M::headless_obs, "--headless-obs", "headless obs failed", "--headless-obs KTLX",
     "reports the latest station observation near a site"},
    {M::headless_vwp, "--headless-vwp", "headless vwp failed", "--headless-vwp KTLX",
     "reports the VAD wind profile of a site"},
    {M::headless_alerts, "--headless-alerts", "headless alerts failed", "--headless-alerts",
     "reports the active alerts"},
    {M::headless_archwarn, "--headless-archwarn", "headless archwarn failed",
     "--headless-archwarn 2013-05-20T20:00:00Z", "reports the warnings in force at a past time"},
    {M::headless_live, "--headless-live", "headless live render failed",
     "--headless-live live.png KTLX --moment vel", "renders a site after its first live update"},
    {M::headless, "--headless", "headless render failed",
     "--headless gustline.png KTLX --moment ref --tilt 0 --basemap dark",
     "renders one radar image (--date, --time, --pal, --srv, --smooth, --dealias too)"},
    {M::snapshot, "--snapshot", "snapshot failed", "--snapshot gustline.png KTLX --size 1024 --every 60",
     "renders the newest data, again every N seconds with --every"},
}};

// Readers of the values at places after the option at index p.
struct Places {
  const ArgList& args;
  std::size_t p;

  // Taken unchanged, even when it begins with "--".
  std::string text(std::size_t k, std::string_view fallback) const {
    return p + k < args.size() ? args[p + k] : std::string(fallback);
  }
  // Missing when it is an option.
  std::string plain(std::size_t k, std::string_view fallback) const {
    return std::string(arg_unless_option(args, p + k).value_or(fallback));
  }
  std::optional<std::string> optional_plain(std::size_t k) const {
    if (auto v = arg_unless_option(args, p + k)) return std::string(*v);
    return std::nullopt;
  }
  double number(std::size_t k, double fallback) const { return number_after_option(args, p, k, fallback); }
  bool present(std::size_t k) const { return p + k < args.size(); }
};

std::uint8_t moment_after(const ArgList& args) {
  if (auto name = value_after_option(args, "--moment")) return radar_moment_code(*name).value_or(0);
  return 0;
}

cmd::Hrrr read_hrrr(const ArgList& args, std::size_t p) {
  cmd::Hrrr h;
  const auto words = args_until_option(args, p + 1);
  if (words.empty()) return h;
  std::size_t next = 0;
  const std::string_view w = words[next];
  if (w == "refc" || w == "radar")
    h.field = 1, ++next;
  else if (w == "uh" || w == "rotation")
    h.field = 17, ++next;
  else if (w == "smoke")
    h.field = 18, ++next;
  if (next >= words.size()) return h;
  const std::string_view x = words[next];
  if (const auto hour = parse_u8(x)) {
    h.hour = *hour;
    if (next + 1 < words.size()) h.out = std::string(words[next + 1]);
  } else {
    h.out = std::string(x);
  }
  return h;
}

cmd::Status read_status(const ArgList& args, std::size_t p) {
  cmd::Status s;
  s.mode = has_option(args, "--json")   ? StatusMode::Json
           : has_option(args, "--line") ? StatusMode::Line
                                        : StatusMode::Default;
  for (std::size_t i = p + 1; i < args.size(); ++i) {
    if (auto v = arg_unless_option(args, i)) {
      s.value = std::string(*v);
      break;
    }
  }
  return s;
}

cmd::Serve read_serve(const ArgList& args, std::size_t p) {
  cmd::Serve s;
  if (auto port = arg_unless_option(args, p + 1)) {
    // A number that is no port is a mistake to point out: serving on another
    // port than the one asked for would look like success.
    const bool negative = port->starts_with('-');
    std::string_view digits = negative ? port->substr(1) : *port;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    const bool number = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    const auto v = parse_u64(digits);
    if (number && !negative && v && *v <= 65535)
      s.port = static_cast<std::uint16_t>(*v);
    else if (number)
      s.port_error = fmt::format("port {} is out of range (0 to 65535)", *port);
  }
  if (auto bind = value_after_option(args, "--bind")) s.bind = std::string(*bind);
  if (auto root = value_after_option(args, "--web-root")) s.web_root = std::filesystem::path(*root);
  if (auto token = value_after_option(args, "--serve-token")) s.token = std::string(*token);
  return s;
}

cmd::Render read_render(const ArgList& args, Places at) {
  cmd::Render r;
  r.out = at.text(1, "gustline.png");
  r.site = at.plain(2, "KTLX");
  r.moment = moment_after(args);
  if (auto tilt = value_after_option(args, "--tilt")) r.tilt = parse_u64(*tilt).value_or(0);
  r.smooth = has_option(args, "--smooth");
  r.dealias = has_option(args, "--dealias");
  if (auto pal = value_after_option(args, "--pal")) r.palette = std::string(*pal);
  if (auto date = value_after_option(args, "--date")) r.date = base::parse_calendar_day(*date);
  if (auto time = value_after_option(args, "--time")) r.time = std::string(*time);
  if (auto bm = value_after_option(args, "--basemap")) r.basemap = std::string(*bm);
  if (auto srv = value_after_option(args, "--srv")) r.storm_motion = parse_storm_motion(*srv);
  return r;
}

cmd::Snapshot read_snapshot(const ArgList& args, Places at) {
  cmd::Snapshot s;
  s.out = at.text(1, "gustline.png");
  s.site = at.plain(2, "KTLX");
  s.moment = moment_after(args);
  if (auto bm = value_after_option(args, "--basemap")) s.basemap = std::string(*bm);
  if (auto size = value_after_option(args, "--size")) {
    if (auto v = parse_u32(*size)) s.size = std::clamp<std::uint32_t>(*v, 256, 2048);
  }
  if (auto zoom = value_after_option(args, "--zoom")) {
    // NaN is readable but has no place in 1..14; it leaves the camera's zoom.
    if (auto v = parse_f64(*zoom); v && !std::isnan(*v)) s.zoom = std::clamp(*v, 1.0, 14.0);
  }
  if (auto every = value_after_option(args, "--every")) {
    if (auto v = parse_u64(*every)) s.every = std::max<std::uint64_t>(*v, 10);
  }
  return s;
}

}  // namespace

std::span<const RunModeRow> run_mode_table() {
  return kRows;
}

const RunModeRow* run_mode_row(RunMode mode) {
  for (const auto& row : kRows)
    if (row.mode == mode) return &row;
  return nullptr;
}

ChosenMode choose_run_mode(const ArgList& args) {
  if (auto at = find_option(args, "--help")) return {RunMode::help, *at};
  if (auto at = find_option(args, "-h")) return {RunMode::help, *at};
  for (const auto& row : kRows) {
    auto at = find_option(args, row.option);
    if (row.mode == RunMode::version && !at) at = find_option(args, "-V");
    if (at) return {row.mode, *at};
  }
  return {RunMode::window, 0};
}

std::optional<std::uint8_t> radar_moment_code(std::string_view name) {
  if (const auto m = dezova::parse_radar_moment_name(name)) return static_cast<std::uint8_t>(*m);
  return std::nullopt;
}

namespace {

// Modifiers some row reads; those that take a value swallow the argument
// after them, which may begin with "-" ("--tilt -1").
struct RunModeModifier {
  std::string_view option;
  bool takes_value;
};
constexpr std::array<RunModeModifier, 19> kRunModeModifiers{{
    {"--json", false},       {"--line", false},      {"--bind", true},    {"--web-root", true},
    {"--serve-token", true}, {"--decorated", false}, {"--basemap", true}, {"--threshold", true},
    {"--moment", true},      {"--tilt", true},       {"--pal", true},     {"--date", true},
    {"--time", true},        {"--srv", true},        {"--smooth", false}, {"--dealias", false},
    {"--size", true},        {"--zoom", true},       {"--every", true},
}};

// The first argument after the program path that begins with "-" and is
// neither a modifier nor a modifier's value. Only window mode asks: a job's
// values are taken unchanged and may begin with "-".
std::optional<std::string_view> find_unknown_option(const ArgList& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a.size() < 2 || a[0] != '-') continue;
    const auto m = std::find_if(kRunModeModifiers.begin(), kRunModeModifiers.end(),
                                [&](const RunModeModifier& mod) { return mod.option == a; });
    if (m == kRunModeModifiers.end()) return a;
    if (m->takes_value) ++i;
  }
  return std::nullopt;
}

}  // namespace

std::string help_text() {
  std::string out =
      "usage: gustline [MODE [VALUES...]] [gustline://LINK]\n"
      "Without a mode the window opens (a gustline:// link opens there, or goes to the\n"
      "window already running). When several modes are given, the first listed wins;\n"
      "values left out take their defaults.\n\n"
      "  --help, -h\n      prints this list\n";
  for (const auto& row : kRows) {
    out += "  ";
    out += row.example;
    out += "\n      ";
    out += row.what;
    out += '\n';
  }
  out += kEnvironmentHelp;
  return out;
}

std::optional<std::string_view> find_deep_link(const ArgList& args) {
  for (const auto& a : args)
    if (a.size() > 10 && a.starts_with("gustline://")) return a;
  return std::nullopt;
}

Command read_command(const ArgList& args, ChosenMode chosen) {
  const Places at{args, chosen.index};
  switch (chosen.mode) {
    case M::version:
      return cmd::Version{};
    case M::status:
      return read_status(args, chosen.index);
    case M::serve:
      return read_serve(args, chosen.index);
    case M::headless_icon: {
      cmd::IconPng icon;
      icon.file = at.text(1, "icon.png");
      if (at.present(2)) {
        if (auto v = parse_u32(args[chosen.index + 2])) icon.size = std::clamp<std::uint32_t>(*v, 16, 1024);
      }
      return icon;
    }
    case M::headless_ico:
      return cmd::IconIco{at.text(1, "icon.ico")};
    case M::tray_test:
      return cmd::TrayTest{};
    case M::chime:
      return cmd::Chime{};
    case M::headless_overlay:
      return cmd::Overlay{at.text(1, "overlay.png")};
    case M::headless_mrms:
      return cmd::Mrms{at.text(1, "mrms.png")};
    case M::headless_field:
      return cmd::Field{at.text(1, "rotation30"), at.plain(2, "field.png")};
    case M::headless_global:
      return cmd::Global{at.text(1, "gfs"), at.text(2, "mslp"), at.plain(3, "global.png")};
    case M::headless_diff:
      return cmd::Diff{at.text(1, "mslp"), at.plain(2, "diff.png")};
    case M::headless_tropical:
      return cmd::Tropical{};
    case M::headless_outlooks:
      return cmd::Outlooks{};
    case M::headless_metar:
      return cmd::Metar{at.plain(1, "KTLX")};
    case M::headless_gauges:
      return cmd::Gauges{at.plain(1, "KTLX")};
    case M::headless_chasepack: {
      cmd::Chasepack c;
      c.lat = at.number(1, 35.3);
      c.lon = at.number(2, -97.5);
      c.radius_km = at.number(3, 100);
      // Saturated to 0..255 and cut toward zero before the zoom cap of 18.
      c.max_zoom = std::min<std::uint8_t>(base::sat_cast<std::uint8_t>(at.number(4, 12)), 18);
      if (auto bm = value_after_option(args, "--basemap")) c.basemap = std::string(*bm);
      return c;
    }
    case M::headless_contours:
      return cmd::Contours{at.text(1, "mslp")};
    case M::headless_l3grid:
      return cmd::L3grid{at.text(1, "dvl"), at.plain(2, "KTLX"), at.plain(3, "l3grid.png")};
    case M::headless_env:
      return cmd::Env{at.text(1, "sbcape"), at.plain(2, "env.png")};
    case M::headless_hrrr:
      return read_hrrr(args, chosen.index);
    case M::headless_glm:
      return cmd::Glm{};
    case M::headless_fronts:
      return cmd::Fronts{};
    case M::headless_cappi: {
      cmd::Cappi c;
      c.site = at.plain(1, "KTLX");
      if (at.present(2)) c.altitude_km = parse_f32(args[chosen.index + 2]).value_or(3.0f);
      c.out = at.plain(3, "cappi.png");
      return c;
    }
    case M::headless_3d: {
      cmd::Volume3d v;
      v.site = at.plain(1, "KTLX");
      v.out = at.plain(2, "volume3d.png");
      if (auto t = value_after_option(args, "--threshold")) v.threshold = parse_f32(*t);
      return v;
    }
    case M::headless_xsection: {
      cmd::Xsection x;
      x.site = at.text(1, "KTLX");
      if (at.present(2)) {
        if (auto pt = parse_number_pair(args[chosen.index + 2])) std::tie(x.start_lon, x.start_lat) = *pt;
      }
      if (at.present(3)) {
        if (auto pt = parse_number_pair(args[chosen.index + 3])) std::tie(x.end_lon, x.end_lat) = *pt;
      }
      x.out = at.plain(4, "xsection.png");
      return x;
    }
    case M::headless_reports: {
      cmd::Reports r;
      auto start = at.optional_plain(1);
      auto end = at.optional_plain(2);
      if (start && end) r.period = std::pair{std::move(*start), std::move(*end)};
      return r;
    }
    case M::headless_afd:
      return cmd::Afd{at.plain(1, "KTLX")};
    case M::headless_aviation:
      return cmd::Aviation{};
    case M::headless_indices:
      return cmd::Indices{at.number(1, -97.5), at.number(2, 35.3)};
    case M::headless_tds:
      return cmd::Tds{at.text(1, "KTLX")};
    case M::headless_dualpol:
      return cmd::Dualpol{at.text(1, "KTLX"), at.number(2, 4.0)};
    case M::headless_rules:
      return cmd::Rules{at.text(1, "KTLX")};
    case M::headless_rotation:
      return cmd::Rotation{at.text(1, "KTLX")};
    case M::headless_climatology:
      return cmd::Climatology{at.number(1, -97.49), at.number(2, 35.34)};
    case M::headless_probsevere:
      return cmd::Probsevere{};
    case M::headless_spotters:
      return cmd::Spotters{at.text(1, "KTLX")};
    case M::headless_lightning:
      return cmd::Lightning{at.text(1, "lightning.png")};
    case M::headless_multipane:
      return cmd::Multipane{at.plain(1, "KTLX")};
    case M::headless_placefile:
      return cmd::Placefile{at.text(1, "placefile.txt"), at.plain(2, "placefile.png")};
    case M::headless_cells:
      return cmd::Cells{at.text(1, "KTLX")};
    case M::headless_mosaic:
      return cmd::Mosaic{at.plain(1, "KTLX")};
    case M::headless_verify:
      if (!at.present(3)) return cmd::VerifyUsage{};
      return cmd::Verify{at.text(1, ""), at.text(2, ""), at.text(3, "")};
    case M::headless_obs:
      return cmd::Obs{at.plain(1, "KTLX")};
    case M::headless_vwp:
      return cmd::Vwp{at.plain(1, "KTLX")};
    case M::headless_alerts:
      return cmd::Alerts{};
    case M::headless_archwarn:
      return cmd::Archwarn{at.text(1, "2013-05-20T20:00:00Z")};
    case M::headless_live:
      return cmd::Live{at.text(1, "live.png"), at.plain(2, "KTLX"), moment_after(args)};
    case M::headless:
      return read_render(args, at);
    case M::snapshot:
      return read_snapshot(args, at);
    case M::help:
      return cmd::Help{};
    case M::window:
      break;
  }
  if (auto unknown = find_unknown_option(args)) return cmd::UnknownOption{std::string(*unknown)};
  cmd::Window w;
  if (auto link = find_deep_link(args)) w.link = std::string(*link);
  w.decorated = has_option(args, "--decorated");
  return w;
}

}  // namespace gustline
