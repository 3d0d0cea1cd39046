#pragma once
// The plain enumerations of the settings, each with its variant names in
// declaration order: the stored form, and the variant number readers use.
// Keep the enumerators and their names in step: the index is the variant number.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include "app/settings/grid_overlay_kind.hpp"
#include "dezova/feeds/models/contour_fields.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {

template <class E>
struct EnumNames;

// The stored name of a variant.
template <class E>
constexpr std::string_view variant_name(E e) {
  return EnumNames<E>::names[static_cast<std::size_t>(e)];
}

// All names in declaration order.
template <class E>
constexpr std::span<const std::string_view> variant_names() {
  return EnumNames<E>::names;
}

// The variant of an exact (case-sensitive) name.
template <class E>
constexpr std::optional<E> variant_from_name(std::string_view name) {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < std::size(names); ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

// The seven radar moments are dezova::Moment, stored by their variant names.
template <>
struct EnumNames<dezova::Moment> {
  static constexpr const auto& names = dezova::kMomentNames;
};

// The gridded overlay fields; the variant name keys `field_opacity`, the field key
// (`grid_overlay_field_key`) names the field in a pane's `fields_on`.
// (GridOverlayKind itself is in app/settings/grid_overlay_kind.hpp.)
template <>
struct EnumNames<GridOverlayKind> {
  static constexpr std::array<std::string_view, 37> names = {
      "Mrms",         "Hrrr",          "Rotation",       "Mesh",         "AzShear",     "Lightning",
      "PrecipRate",   "Qpe1h",         "Qpe24h",         "Cape",         "Srh",         "PrecipType",
      "FlashFlood",   "Vil",           "EchoTops",       "HailSwath",    "Hca",         "UpdraftHelicity",
      "Smoke",        "Mosaic",        "CompositeLocal", "VilLocal",     "VilDensity",  "EtopLocal",
      "HailMehs",     "HailPosh",      "Snowfall",       "SnowAnalysis", "GlobalMslp",  "GlobalHeight500",
      "GlobalTemp2m", "GlobalWind10m", "GlobalPrecip",   "SnowBands",    "ThunderProb", "GlmFed",
      "ModelDiff",
  };
};

// The map overlays.
enum class OverlayKind : std::uint8_t {
  AlertPanel,
  StormReports,
  Spotters,
  RadarSites,
  Metar,
  Webcams,
  Fires,
  Aqi,
  Stations,
  Dat,
  Gauges,
  Tropical,
  ProbSevere,
  Aviation,
  Tfr,
  RangeRings,
  Sensors,
  Hodo,
  Cells,
  Tracks,
  ArrivalCones,
  Nowcast,
  Tds,
  Couplets,
  Tbss,
  ZdrColumns,
  Alerts,
  Mds,
  Mping,
  Pireps,
  Recon,
  Fronts,
  GlmLightning,
  Wind,
  LinkCameras,
  MiniLoop,
  Blockage,
};
template <>
struct EnumNames<OverlayKind> {
  static constexpr std::array<std::string_view, 37> names = {
      "AlertPanel", "StormReports", "Spotters", "RadarSites", "Metar",        "Webcams",    "Fires",
      "Aqi",        "Stations",     "Dat",      "Gauges",     "Tropical",     "ProbSevere", "Aviation",
      "Tfr",        "RangeRings",   "Sensors",  "Hodo",       "Cells",        "Tracks",     "ArrivalCones",
      "Nowcast",    "Tds",          "Couplets", "Tbss",       "ZdrColumns",   "Alerts",     "Mds",
      "Mping",      "Pireps",       "Recon",    "Fronts",     "GlmLightning", "Wind",       "LinkCameras",
      "MiniLoop",   "Blockage",
  };
};

// Model contour choices: the model feeds' own kinds, written by variant name.
using ContourField = dezova::ContourKind;
template <>
struct EnumNames<ContourField> {
  static constexpr std::array<std::string_view, 14> names = {
      "Off", "Mslp", "T2m",         "Td2m",        "Cape",     "Srh",    "Stp",
      "Scp", "Ehi",  "Lapse700500", "Lapse850500", "EffShear", "EffSrh", "StpEff",
  };
};

// Map tools.
enum class MapTool : std::uint8_t {
  Interrogate,
  Measure,
  Marker,
  CrossSection,
  Sounding,
  Chase,
  Forecast,
  Climatology,
  Draw,
  AlertZone,
};
template <>
struct EnumNames<MapTool> {
  static constexpr std::array<std::string_view, 10> names = {
      "Interrogate", "Measure",  "Marker",      "CrossSection", "Sounding",
      "Chase",       "Forecast", "Climatology", "Draw",         "AlertZone",
  };
};

// Windows a palette command can open. "Glossary" and "Wizard" are older names
// of Help and Setup that readers accept; they are never written.
enum class WindowKind : std::uint8_t {
  Site,
  Settings,
  Markers,
  Placefiles,
  Palettes,
  Events,
  ChaseReplay,
  Digest,
  Afd,
  Cappi,
  Volume3d,
  StormTable,
  Help,
  AlertRules,
  Verify,
  Climatology,
  LayerManager,
  Setup,
  Tour,
  About,
};
template <>
struct EnumNames<WindowKind> {
  static constexpr std::array<std::string_view, 20> names = {
      "Site",   "Settings",    "Markers",      "Placefiles", "Palettes",   "Events", "ChaseReplay",
      "Digest", "Afd",         "Cappi",        "Volume3d",   "StormTable", "Help",   "AlertRules",
      "Verify", "Climatology", "LayerManager", "Setup",      "Tour",       "About",
  };
};

// Logical keys of the UI toolkit, by their stored names.
enum class LogicalKey : std::uint8_t {
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  Escape,
  Tab,
  Backspace,
  Enter,
  Space,
  Insert,
  Delete,
  Home,
  End,
  PageUp,
  PageDown,
  Copy,
  Cut,
  Paste,
  Colon,
  Comma,
  Backslash,
  Slash,
  Pipe,
  Questionmark,
  Exclamationmark,
  OpenBracket,
  CloseBracket,
  OpenCurlyBracket,
  CloseCurlyBracket,
  Backtick,
  Minus,
  Period,
  Plus,
  Equals,
  Semicolon,
  Quote,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  F13,
  F14,
  F15,
  F16,
  F17,
  F18,
  F19,
  F20,
  F21,
  F22,
  F23,
  F24,
  F25,
  F26,
  F27,
  F28,
  F29,
  F30,
  F31,
  F32,
  F33,
  F34,
  F35,
  BrowserBack,
  ShiftLeft,
  ShiftRight,
  ControlLeft,
  ControlRight,
  AltLeft,
  AltRight,
  SuperLeft,
  SuperRight,
  IntlBackslash,
};
template <>
struct EnumNames<LogicalKey> {
  static constexpr std::array<std::string_view, 117> names = {
      "ArrowDown",
      "ArrowLeft",
      "ArrowRight",
      "ArrowUp",
      "Escape",
      "Tab",
      "Backspace",
      "Enter",
      "Space",
      "Insert",
      "Delete",
      "Home",
      "End",
      "PageUp",
      "PageDown",
      "Copy",
      "Cut",
      "Paste",
      "Colon",
      "Comma",
      "Backslash",
      "Slash",
      "Pipe",
      "Questionmark",
      "Exclamationmark",
      "OpenBracket",
      "CloseBracket",
      "OpenCurlyBracket",
      "CloseCurlyBracket",
      "Backtick",
      "Minus",
      "Period",
      "Plus",
      "Equals",
      "Semicolon",
      "Quote",
      "Num0",
      "Num1",
      "Num2",
      "Num3",
      "Num4",
      "Num5",
      "Num6",
      "Num7",
      "Num8",
      "Num9",
      "A",
      "B",
      "C",
      "D",
      "E",
      "F",
      "G",
      "H",
      "I",
      "J",
      "K",
      "L",
      "M",
      "N",
      "O",
      "P",
      "Q",
      "R",
      "S",
      "T",
      "U",
      "V",
      "W",
      "X",
      "Y",
      "Z",
      "F1",
      "F2",
      "F3",
      "F4",
      "F5",
      "F6",
      "F7",
      "F8",
      "F9",
      "F10",
      "F11",
      "F12",
      "F13",
      "F14",
      "F15",
      "F16",
      "F17",
      "F18",
      "F19",
      "F20",
      "F21",
      "F22",
      "F23",
      "F24",
      "F25",
      "F26",
      "F27",
      "F28",
      "F29",
      "F30",
      "F31",
      "F32",
      "F33",
      "F34",
      "F35",
      "BrowserBack",
      "ShiftLeft",
      "ShiftRight",
      "ControlLeft",
      "ControlRight",
      "AltLeft",
      "AltRight",
      "SuperLeft",
      "SuperRight",
      "IntlBackslash",
  };
};

// Colour themes of the interface.
enum class UiTheme : std::uint8_t {
  Dark,
  Light,
  System,
  Synthwave,
  Aurora,
  HighContrast,
  Oled,
};
template <>
struct EnumNames<UiTheme> {
  static constexpr std::array<std::string_view, 7> names = {
      "Dark", "Light", "System", "Synthwave", "Aurora", "HighContrast", "Oled",
  };
};

// Spacing of the interface.
enum class Density : std::uint8_t {
  Comfortable,
  Compact,
};
template <>
struct EnumNames<Density> {
  static constexpr std::array<std::string_view, 2> names = {
      "Comfortable",
      "Compact",
  };
};

// Unit of wind and velocity.
enum class VelocityUnit : std::uint8_t {
  Knots,
  MetersPerSecond,
  Mph,
};
template <>
struct EnumNames<VelocityUnit> {
  static constexpr std::array<std::string_view, 3> names = {
      "Knots",
      "MetersPerSecond",
      "Mph",
  };
};

// Unit of temperatures.
enum class TempUnit : std::uint8_t {
  Fahrenheit,
  Celsius,
};
template <>
struct EnumNames<TempUnit> {
  static constexpr std::array<std::string_view, 2> names = {
      "Fahrenheit",
      "Celsius",
  };
};

// Clock shown: the radar site's local time or UTC.
enum class TimeDisplay : std::uint8_t {
  SiteLocal,
  Utc,
};
template <>
struct EnumNames<TimeDisplay> {
  static constexpr std::array<std::string_view, 2> names = {
      "SiteLocal",
      "Utc",
  };
};

// How the conditions of an alert rule combine.
enum class RuleCombine : std::uint8_t {
  And,
  Or,
};
template <>
struct EnumNames<RuleCombine> {
  static constexpr std::array<std::string_view, 2> names = {
      "And",
      "Or",
  };
};

// The field key of a gridded overlay field ("mrms", "composite-local").
std::string_view grid_overlay_field_key(GridOverlayKind k);
std::optional<GridOverlayKind> grid_overlay_from_field_key(std::string_view key);

}  // namespace gustline
