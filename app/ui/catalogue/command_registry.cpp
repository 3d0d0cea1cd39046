/*
 * Joins fixed tables of titles, descriptions and categories with the live state of the active
 * pane, the map and the settings into one flat vector of entries. build_command_registry is the
 * way in: it reuses its cached list within a frame, and otherwise has build_registry_entries
 * collect the key labels first and then pass each row through RegistryBuilder::push. Overlays
 * carry two orders at once, their index in the vector and a separate panel place that
 * overlay_panel_rows works out. Tables are tied together by exact title text, category text and
 * enum value, so an edit to one of these in a single table can break a link without a compile
 * error.
 */
#include "app/ui/catalogue/command_registry.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "app/actions/key_actions.hpp"
#include "app/pane/overlays/pane_layer_switches.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/widgets/panel_front.hpp"
#include "app/ui/ui_state.hpp"
#include "dezova/feeds/models/contour_fields.hpp"

namespace gustline {
namespace {

namespace pa = palette_action;

// Category names are compared as text with kCatalogueCategories when the panel is laid out. An
// overlay row whose category is not in that list still compiles and still appears, but in the
// group after all the known categories.
constexpr std::string_view kRadar = "Radar", kNational = "National", kSevere = "Severe", kObs = "Obs",
                           kModels = "Models", kReference = "Reference", kTools = "Tools";

// One gridded field. The enum value serves twice: it becomes the ToggleField action and the test
// for whether the pane has the field on, and it is the key by which catalogue_field_title finds
// the title.
struct RegistryFieldRow {
  std::string_view title, description, category;
  GridOverlayKind field;
  bool featured;
};
using GK = GridOverlayKind;
// The row count is part of the type, so adding a row means raising it. One row too many fails to
// compile, but a count larger than the rows given fills the end with blank rows, which would reach
// the catalogue as entries without a title. The same holds for the other arrays here.
constexpr std::array<RegistryFieldRow, 37> kRegistryFields = {{
    {"National mosaic (MRMS)", "Every radar in the country stitched into one picture", kNational, GK::Mrms, true},
    {"Seamless mosaic (single-radar)", "Every nearby radar's own base reflectivity, stitched seamlessly", kNational,
     GK::Mosaic, true},
    {"Rotation tracks", "Where rotation has passed over the last hour — the tornado-track map", kNational,
     GK::Rotation, true},
    {"Hail size (MESH)", "Estimated largest hail size each storm is producing", kNational, GK::Mesh, true},
    {"Lightning density (CG)",
     "Ground strikes only: NLDN cloud-to-ground density, averaged over a window you pick. Pair it with satellite "
     "lightning (GLM) to see total vs cloud-to-ground.",
     kNational, GK::Lightning, true},
    {"Rotation strength (AzShear, 0–2 km)", "Low-level rotation strength, right now", kNational, GK::AzShear, false},
    {"Rain rate", "How hard it is coming down right now, rather than how much has fallen", kNational,
     GK::PrecipRate, false},
    {"Rain so far, 1 hour (QPE)", "How much rain has fallen in the last hour", kNational, GK::Qpe1h, false},
    {"Rain so far, 24 hours (QPE)", "How much rain has fallen in the last day", kNational, GK::Qpe24h, false},
    {"Rain or snow (precip type)", "Rain, snow, sleet or freezing rain at the surface", kNational, GK::PrecipType,
     false},
    {"Flash-flood rarity (FLASH ARI)", "How rare this much rain is here — flash-flood risk", kNational,
     GK::FlashFlood, false},
    {"Hail swaths", "Where hail has fallen — over the past day, or a window you pick", kNational, GK::HailSwath,
     false},
    {"Chance of thunder (NBM)",
     "The National Blend's calibrated probability of a thunderstorm in the hour you have scrubbed to — a "
     "forecast, not a detection",
     kModels, GK::ThunderProb, false},
    {"Snow bands",
     "Snow organised into a line — the squall that whites out a road in two minutes, cut out of the national "
     "mosaic",
     kNational, GK::SnowBands, false},
    {"Water aloft (VIL, L3)", "How much water the storm is holding aloft", kNational, GK::Vil, false},
    {"Storm-top height (echo tops, L3)", "How tall the storm is", kNational, GK::EchoTops, false},
    {"What the radar is seeing (hydrometeor class, L3)", "What the radar thinks it's seeing: rain, hail, debris",
     kNational, GK::Hca, false},
    {"Lightning flashes (GLM)",
     "Where the satellite flashes are densest — the total-lightning field                  behind the individual "
     "dots, and where a lightning jump shows up first.",
     kNational, GK::GlmFed, false},
    {"Composite reflectivity", "The strongest echo anywhere above each point, not just what this tilt cuts through",
     kRadar, GK::CompositeLocal, false},
    {"Water aloft (VIL, derived)", "Water held aloft, computed from this volume — works in archive replay", kRadar,
     GK::VilLocal, false},
    {"Hail signal (VIL density, derived)", "Water aloft per unit storm depth — high values mean large hail", kRadar,
     GK::VilDensity, false},
    {"Storm-top height (echo tops, derived)", "Storm-top height at a threshold you pick, from this volume", kRadar,
     GK::EtopLocal, false},
    {"Max hail size (MEHS, derived)", "Largest hail this storm can be making, from the volume aloft (live only)",
     kRadar, GK::HailMehs, false},
    {"Severe-hail chance (POSH, derived)", "Odds this storm is producing hail an inch or larger (live only)", kRadar,
     GK::HailPosh, false},
    {"Surface pressure (MSLP)", "Surface pressure worldwide — GFS or ECMWF, your pick in Layer options", kModels,
     GK::GlobalMslp, false},
    {"Upper-level pattern (500 hPa height)", "The steering flow: where the troughs and ridges are, worldwide",
     kModels, GK::GlobalHeight500, false},
    {"Surface temperature (2 m)", "Surface temperature worldwide", kModels, GK::GlobalTemp2m, false},
    {"Surface wind (10 m)", "Surface wind worldwide", kModels, GK::GlobalWind10m, false},
    {"Moisture in the air column", "Precipitable water (GFS) or total precipitation (ECMWF)", kModels,
     GK::GlobalPrecip, false},
    {"Model difference", "Where two models disagree — pick the field in layer options", kModels, GK::ModelDiff,
     false},
    {"HRRR future radar", "Forecast radar picture for the next 18 hours (not observed)", kModels, GK::Hrrr, true},
    {"Future rotation tracks", "Where storms are forecast to rotate — scrub the timeline to extend the swath",
     kModels, GK::UpdraftHelicity, true},
    {"Snowfall analysis", "How much snow actually fell — pick the window in layer options", kNational,
     GK::SnowAnalysis, false},
    {"Forecast snowfall", "How much snow is forecast to pile up — scrub the timeline to add hours", kModels,
     GK::Snowfall, false},
    {"Wildfire smoke", "Forecast smoke near the ground, from active fires", kModels, GK::Smoke, false},
    {"Storm fuel (CAPE)", "How much fuel the atmosphere has for storms", kModels, GK::Cape, false},
    {"Storm spin (SRH)", "How much spin the wind profile can feed a storm", kModels, GK::Srh, false},
}};

using O = OverlayKind;
// The table's order is the catalogue's (the search's ties, the palette); the
// panel's rows follow the layer list, but for those pinned by a place.
constexpr std::array<OverlayRowDescription, 37> kRegistryOverlays = {{
    {"Storm cells", "Mark each storm the radar is tracking", kSevere, O::Cells, true, 0},
    {"NWS alerts", "Official warning and watch polygons", kSevere, O::Alerts, true, 1},
    {"Rotation couplets", "Flag tight rotation that could produce a tornado", kSevere, O::Couplets, true},
    {"Hail spikes (TBSS)",
     "Flag three-body scatter spikes — near-proof of large hail in the core they point away from", kSevere, O::Tbss,
     false},
    {"ZDR columns",
     "Flag rain carried above the freezing level — an updraft proxy that deepens before a storm intensifies",
     kSevere, O::ZdrColumns, false},
    {"Debris detection (TDS)", "Flag lofted debris — a tornado is likely on the ground", kSevere, O::Tds, true},
    {"Storm reports (LSR)", "What people on the ground actually reported today", kSevere, O::StormReports, true},
    {"Active alerts list", "Every alert in view, worst first (the sidebar's Alerts tab)", kSevere, O::AlertPanel,
     true, 7},
    {"Projected storm tracks (SCIT)", "Where each tracked storm is projected to go", kSevere, O::Tracks, false, 8},
    {"Arrival-time cones", "When a storm is expected to reach points downstream", kSevere, O::ArrivalCones, false, 9},
    {"Nowcast (echo extrapolation)", "Short-range radar forecast by sliding echoes forward", kSevere, O::Nowcast,
     false, 10},
    {"Mesoscale discussions", "SPC's notes on where watches may be issued next", kSevere, O::Mds, false, 11},
    {"Severe probability (ProbSevere)", "Per-storm probability of severe weather, from NOAA/CIMSS", kSevere,
     O::ProbSevere, false},
    {"Surface obs (METAR)", "Temperature, dewpoint and wind at airports", kObs, O::Metar, true, 0},
    {"Webcams (FAA + Windy)",
     "Look at the sky through a real camera — FAA airports, plus the Windy network worldwide with a key in "
     "Settings",
     kObs, O::Webcams, false},
    {"Wildfires (WFIGS)", "Active fire perimeters and incident points from the interagency fire feed", kSevere,
     O::Fires, false, 13},
    {"Air quality (AirNow)", "EPA AQI at every monitor in view — needs a free AirNow key in Settings", kObs, O::Aqi,
     false},
    {"Live station cards", "Cameras and live telemetry from surface stations, one floating card each", kObs,
     O::Stations, false},
    {"Damage surveys (NWS DAT)", "What the survey crews found on the ground, rated point by point", kObs, O::Dat,
     false},
    {"Spotter Network", "Live positions of storm spotters near the radar", kObs, O::Spotters, true},
    {"River gauges (NWPS)", "River levels and flood stage", kObs, O::Gauges, false},
    {"Sensor dashboard", "Current conditions and 24-hour trends at the nearest station", kObs, O::Sensors, false},
    {"Wind with height (VAD hodograph)", "How the wind turns with height above the radar", kObs, O::Hodo, false},
    {"Tropical (NHC)", "Hurricane tracks and forecast cones", kObs, O::Tropical, false, 9},
    {"Crowd reports (mPING)", "What people outside say is falling: rain, snow, sleet, freezing rain", kObs, O::Mping,
     false, 10},
    {"Pilot reports (PIREPs)", "What pilots actually flew through: turbulence, icing, cloud tops", kObs, O::Pireps,
     false, 11},
    {"Recon flight track", "Hurricane-hunter observations: flight-level and surface wind, measured", kObs, O::Recon,
     false, 12},
    {"Aviation (SIGMET/AIRMET)", "Hazard areas for pilots: turbulence, icing, low ceilings", kObs, O::Aviation,
     false, 13},
    {"Flight restrictions (TFR)", "Airspace you may not fly through: fires, stadiums, VIP movements, launches",
     kReference, O::Tfr, false},
    {"Beam blockage (terrain)", "Shade where terrain cuts into this tilt's beam — the radar's blind spots",
     kReference, O::Blockage, false},
    {"Radar sites", "Show every NEXRAD site; click one to switch radars", kReference, O::RadarSites, true},
    {"Wind (animated)", "HRRR 10 m wind as drifting particles — forecast output, CONUS only", kModels, O::Wind,
     true},
    {"Satellite lightning (GLM)",
     "Total lightning (optical) — every flash the GOES mapper sees, in-cloud included, fading as it ages. The CG "
     "density layer is the ground-strike half.",
     kSevere, O::GlmLightning, true, 14},
    {"Surface fronts (H/L)", "The cold, warm and stationary fronts from the national weather map", kReference,
     O::Fronts, true, 3},
    {"Range rings", "Distance rings around the radar, every 50 km", kReference, O::RangeRings, true},
    {"Link pane cameras", "Pan and zoom every pane together", kReference, O::LinkCameras, false},
    {"Mini loop window", "A small always-on-top window showing the active pane", kReference, O::MiniLoop, false},
}};

// A map tool carries no category of its own, because build_registry_entries files each of these
// rows under kTools. The tool value is both the action's payload and what is compared with
// map.tool to show which tool is in hand.
struct RegistryToolRow {
  std::string_view title, description;
  MapTool tool;
  bool featured;
};
// The "Tool: " prefix is part of the title and so of the key for kRegistryKeywords: "Tool: Point
// forecast" finds its extra search words only while both spellings agree.
constexpr std::array<RegistryToolRow, 10> kRegistryTools = {{
    {"Tool: Interrogate", "Click anywhere to read the exact radar value", MapTool::Interrogate, true},
    {"Tool: Measure", "Click two points to measure distance and bearing", MapTool::Measure, true},
    {"Tool: Drop marker", "Save a place — home, work, where you're headed", MapTool::Marker, true},
    {"Tool: Point forecast", "Tap anywhere for that spot's 7-day and hourly forecast", MapTool::Forecast, true},
    {"Tool: Sounding", "Click a point for the model profile plus the nearest balloon sounding", MapTool::Sounding,
     false},
    {"Tool: Cross-section", "Click two points to slice the storm vertically", MapTool::CrossSection, false},
    {"Tool: Set chase location", "Tell the app where you are, for the chase readout", MapTool::Chase, false},
    {"Tool: Tornado climatology", "How often tornadoes have hit this spot historically", MapTool::Climatology,
     false},
    {"Tool: Watch zone", "Draw an area that alerts when a warning polygon touches it", MapTool::AlertZone, false},
    {"Tool: Draw", "Scribble on the map — circle the storm you're talking about", MapTool::Draw, false},
}};

// A window row has no on or off state: it is pushed without a toggle and its action only asks for
// the window to open. The category is again kTools for the whole table.
struct RegistryWindowRow {
  std::string_view title, description;
  WindowKind window;
  bool featured;
};
using W = WindowKind;
constexpr std::array<RegistryWindowRow, 19> kRegistryWindows = {{
    {"Radar site…", "Pick which radar you're watching", W::Site, true},
    {"Settings…", "Theme, units, time display, alert sounds", W::Settings, true},
    {"Location markers…", "Manage your saved places and their alerts", W::Markers, false},
    {"Event library…", "Jump to a famous storm and watch it replay", W::Events, false},
    {"Chase replay…", "Drive a recorded chase again, with the radar as it was", W::ChaseReplay, false},
    {"Storm digest…", "A plain-language summary of what's happening now", W::Digest, false},
    {"Forecast discussion (AFD)…", "What the local forecast office is writing", W::Afd, false},
    {"Placefile manager…", "Add GRLevelX placefile overlays", W::Placefiles, false},
    {"Layer manager…", "Reorder and set opacity for every layer", W::LayerManager, false},
    {"Color-table editor…", "Change the colors a product is drawn with", W::Palettes, false},
    {"Storm attributes…", "Every tracked storm in one sortable table — hail size, tops, rotation", W::StormTable,
     true},
    {"Alert rules…", "Tell the app what is worth interrupting you for", W::AlertRules, false},
    {"Help — shortcuts, glossary, tour…",
     "What a TDS, a hail spike or a ZDR column actually is, and every keyboard shortcut", W::Help, false},
    {"Warning verification…", "Score an office's warnings against what actually happened", W::Verify, false},
    {"Constant-height slice (CAPPI)…", "See the storm at one constant altitude", W::Cappi, false},
    {"3D volume…", "Rotate the storm in three dimensions", W::Volume3d, false},
    {"Tornado climatology…", "Historical tornado tracks for this area", W::Climatology, false},
    {"Set up again…", "Pick your home radar again", W::Setup, false},
    {"Take the tour…", "A 60-second walk through the app's controls", W::Tour, false},
}};

// Words people search an entry by that its title does not hold, as
// comma-separated phrases: a search that is one phrase whole ranks the entry
// just after an exact title.
constexpr std::pair<std::string_view, std::string_view> kRegistryKeywords[] = {
    {"Wind with height (VAD hodograph)", "wind profile, VWP, winds aloft"},
    {"Rain intensity (reflectivity)", "dBZ, base reflectivity"},
    {"Wind toward/away (velocity)", "doppler, base velocity"},
    {"Storm rotation (SRV)", "storm-relative velocity"},
    {"Storm attributes\u2026", "storm, storms, storm table, storm cells table, SCIT, hail, tops"},
    {"Forecast discussion (AFD)\u2026", "area forecast discussion, office"},
    {"Tool: Point forecast", "forecast, point forecast, 7-day forecast, hourly forecast"},
    {"Radar site\u2026", "select radar site, choose radar site, change radar, switch radar, pick radar"},
    {"Tool: Set chase location", "my location, where am I, position"},
    {"Connect GPS (gpsd)", "gps, gpsd, location"},
    {"Export settings\u2026", "backup settings, save settings, settings file"},
    {"Import settings\u2026", "restore settings, load settings, settings file"},
    {"Debris detection (TDS)", "TDS, tornado debris, debris signature"},
    {"Tropical (NHC)", "hurricane, cone"},
    {"1 pane", "one pane, single map"},
    {"2 panes", "two panes, split screen, side by side, compare"},
    {"4 panes", "four panes, quad, split screen, grid, compare"},
};

// Finds the extra search words by comparing the whole title, case and punctuation included.
// Renaming an entry without renaming its key in kRegistryKeywords raises no error; the entry just
// loses its words. The returned view points at a string literal, so it stays valid for the life of
// the program.
std::string_view registry_keywords(std::string_view title) {
  for (const auto& [t, words] : kRegistryKeywords)
    if (t == title) return words;
  // Most titles have no extra words, so an empty view is an ordinary result.
  return {};
}

using ShortcutPairs = std::vector<std::pair<PaletteAction, std::string>>;

// Appends entries to a list owned by the caller. Both members are references, so the builder must
// not outlive the two vectors, and the key labels have to be collected before the first push or
// entries would go out without their shortcuts.
struct RegistryBuilder {
  const ShortcutPairs& pairs;
  std::vector<CommandEntry>& out;

  // A toggle of nullopt marks a command that has no state to show, while false marks a switch that
  // is off now. Leave panel_place out unless the entry's place in the panel differs from its
  // position in the list.
  void push(std::string title, std::string_view category, std::string_view description, bool featured,
            PaletteAction action, std::optional<bool> toggle, std::optional<std::size_t> panel_place = {}) {
    std::optional<std::string> shortcut;
    // The first binding with an equal action gives the label, so when several keys run one action
    // the order of active_key_bindings decides which is shown. An action without a key leaves the
    // shortcut empty.
    for (const auto& [bound, label] : pairs)
      if (bound == action) {
        shortcut = label;
        break;
      }
    // The keywords must be looked up here, before the title is moved into the entry below;
    // afterwards there would be no dependable text left to compare.
    const std::string_view keywords = registry_keywords(title);
    // The size is read before the push, so it equals the index the new entry is about to get: the
    // first entry has place 0.
    const std::size_t place = panel_place.value_or(out.size());
    out.push_back(CommandEntry{std::move(title), std::move(shortcut), std::move(action), category,
                               description, featured, toggle, keywords, place});
  }
};

// The order of the pushes below is the order of the catalogue, and default panel places are taken
// from it too. Moving a block therefore shifts the places of the entries around it as well as the
// listing.
std::vector<CommandEntry> build_registry_entries(const AppUi& ui, const AppMapState& map, const Settings& settings) {
  std::vector<CommandEntry> out;
  // Workspaces are the part that grows with the user's settings, so they are counted on top of a
  // fixed allowance. Going past the reserve only costs a reallocation: the builder refers to the
  // vector itself and never to an element in it.
  out.reserve(140 + settings.workspaces.size());
  ShortcutPairs pairs;
  const std::vector<Binding> bindings = active_key_bindings(settings);
  // Only bindings that carry a palette action can label an entry; keys bound to other kinds of
  // action are passed over. Binding order is kept, which push relies on when it takes the first
  // match.
  for (const Binding& b : bindings)
    if (const auto* p = std::get_if<binding_action::Palette>(&b.action))
      pairs.emplace_back(p->action, shortcut_label(b.shortcut));
  RegistryBuilder add{pairs, out};

  // The call to at() throws when active_pane is out of range, so a bad index stops the build
  // instead of reading past the panes.
  const Pane& pane = map.panes.at(map.active_pane);
  // This is a copy, so the fill below changes what is listed and leaves the pane's own flags
  // alone.
  auto present = pane.available_moments;
  bool any = false;
  for (bool b : present) any = any || b;
  // A pane that reports no moment at all gets every one listed; without this the catalogue would
  // have no moment to choose. As soon as one flag is set, only the flagged moments appear.
  if (!any) present.fill(true);
  for (const auto& m : dezova::kMoments) {
    if (!present[dezova::moment_index(m.moment)]) continue;
    // Plain velocity and storm-relative velocity share one moment and differ in pane.srv. Without
    // the extra test both entries would show as on together: with srv set, this one is off and the
    // SRV entry below is on.
    const bool on = pane.product == m.moment && (m.moment != dezova::Moment::Velocity || !pane.srv);
    add.push(std::string(m.title), kRadar, m.description, true, pa::SetMoment{m.moment, false}, on);
  }
  // The storm-relative entry is made from the velocity moment, so it is listed exactly when
  // velocity is. It comes after the loop because kMoments gives one entry per moment and this is a
  // second view of one of them.
  if (present[dezova::moment_index(dezova::Moment::Velocity)]) {
    const bool on = pane.product == dezova::Moment::Velocity && pane.srv;
    add.push("Storm rotation (SRV)", kRadar, "Velocity with the storm's own motion subtracted out", true,
             pa::SetMoment{dezova::Moment::Velocity, true}, on);
  }
  for (const auto& f : kRegistryFields)
    add.push(std::string(f.title), f.category, f.description, f.featured, pa::ToggleField{f.field},
             pane.fields_on.contains(f.field));
  // The loop index is cast straight to the enum, which needs the names array to follow the
  // enumerators' values from 0 without gaps. At most one contour entry is on, as the map holds a
  // single contour_field.
  for (std::size_t i = 0; i < EnumNames<ContourField>::names.size(); ++i) {
    const auto field = static_cast<ContourField>(i);
    add.push(fmt::format("Contours: {}", dezova::contour_kind_label(field)), kModels,
             "Draw this forecast field as labeled contour lines", false, pa::SetContours{field},
             map.contour_field == field);
  }
  // The overlays stand in the catalogue in the table's order; in the panel
  // their block of places is laid out by the layer list.
  const std::size_t block = out.size();
  std::array<std::size_t, kRegistryOverlays.size()> place{};
  // Overlays that the layer list does not name keep this value, one past the last possible row,
  // and so come after every row that was laid out.
  place.fill(kRegistryOverlays.size());
  const std::vector<std::size_t> rows = overlay_panel_rows(pane_row_switches(), kRegistryOverlays);
  // Turns the list round: rows tells which overlay stands at row r, place tells at which row
  // overlay i stands. If rows begins 2, 0 and the block starts at 60, overlay 2 gets panel place
  // 60 and overlay 0 gets 61, though in the catalogue overlay 0 still comes first.
  for (std::size_t r = 0; r < rows.size(); ++r) place[rows[r]] = r;
  for (std::size_t i = 0; i < kRegistryOverlays.size(); ++i) {
    const OverlayRowDescription& o = kRegistryOverlays[i];
    add.push(std::string(o.title), o.category, o.description, o.featured, pa::ToggleOverlay{o.overlay},
             overlay_on(map.overlays, o.overlay), block + place[i]);
  }
  // From here on the entries are written out singly. Those passing nullopt are one-shot commands,
  // shown with no on or off mark.
  add.push("Cycle basemap", kReference, "Switch the map underneath the radar", true, pa::CycleBasemap{},
           std::nullopt);
  add.push("Open this view in Windy", kReference, "Open the Windy website in your browser at this same place",
           true, pa::OpenInWindy{}, std::nullopt);
  add.push("Copy link to this view", kReference,
           "A link to this site, place, zoom, time and product — opens Gustline here", true, pa::CopyViewLink{},
           std::nullopt);
  add.push("Save workspace", kReference,
           "Remember this pane layout — sites, products, tilts, overlays — to restore later", true,
           pa::SaveWorkspace{}, std::nullopt);
  // The action holds the workspace's index, not its name, so it fits only the order the settings
  // had when this list was built. Two workspaces with the same name still give two entries that
  // restore different layouts.
  for (std::size_t i = 0; i < settings.workspaces.size(); ++i)
    add.push("Workspace: " + settings.workspaces[i].name, kReference, "Restore this saved pane layout", true,
             pa::ApplyWorkspace{i}, std::nullopt);
  add.push("Mute audio alerts", kTools, "Silence every chime and spoken warning without changing your sound choices",
           true, pa::ToggleMute{}, settings.mute_alerts);
  // Shown as on only when the panel is in front by the user's choice; a panel brought up just for
  // a search counts as off.
  add.push("Layers panel", kReference, "The floating panel — close it and nothing covers the map", false,
           pa::TogglePanel{}, panel_in_front(*ui.ui) && !panel_opened_for_search(*ui.ui));
  add.push("About Gustline", kReference, "Version, links, and whether a newer release is out", false,
           pa::OpenWindow{WindowKind::About}, std::nullopt);
  // The menu's own commands, found by the search as well.
  add.push("Connect GPS (gpsd)", kTools, "Follow this machine's position from the local GPS daemon", false,
           pa::ConnectGps{}, std::nullopt);
  add.push("Export settings\u2026", kReference, "Save every setting and your colour tables to one file", false,
           pa::ExportSettings{}, std::nullopt);
  add.push("Import settings\u2026", kReference, "Load settings saved with Export settings on another machine", false,
           pa::ImportSettings{}, std::nullopt);
  // The comparison with map.tool marks the tool in use, so at most one of these entries is on.
  for (const auto& t : kRegistryTools)
    add.push(std::string(t.title), kTools, t.description, t.featured, pa::Tool{t.tool}, map.tool == t.tool);
  for (const auto& w : kRegistryWindows)
    add.push(std::string(w.title), kTools, w.description, w.featured, pa::OpenWindow{w.window}, std::nullopt);
  add.push("Compare 4 tilts", kTools, "Four panes of this product at four heights, cameras linked", true,
           pa::AllTilts{}, std::nullopt);
  // The plural is dropped for 1, giving "1 pane", "2 panes" and "4 panes", the exact titles that
  // kRegistryKeywords uses as keys. A layout with any other number of panes, such as 3, leaves all
  // three entries off.
  for (std::uint64_t n : {1, 2, 4})
    add.push(fmt::format("{} pane{}", n, n == 1 ? "" : "s"), kTools,
             "Split the window to watch several radars or products at once", false, pa::SetPanes{n},
             map.panes.size() == n);
  add.push("Reload", kTools, "Fetch the latest data again", true, pa::Reload{}, std::nullopt);
  add.push("Jump to live", kTools, "Snap back to the newest scan", true, pa::GoLive{}, std::nullopt);
  add.push("Instant replay (DVR)", kTools, "Replay the scans already in memory", false, pa::InstantReplay{},
           std::nullopt);
  return out;
}

}  // namespace

// The span looks into a constant table that lives as long as the program, so callers may keep it.
// Positions returned by overlay_panel_rows for this span are indexes into it.
std::span<const OverlayRowDescription> overlay_row_descriptions() {
  return kRegistryOverlays;
}

// Works in two steps: first it reduces the walk to positions in described, then it lays those out
// one category at a time. Rows the walk does not name are left out, so the result can be shorter
// than described; an empty walk gives an empty result.
std::vector<std::size_t> overlay_panel_rows(std::span<const OverlayKind> walk,
                                            std::span<const OverlayRowDescription> described) {
  std::vector<std::size_t> walked;  // positions in `described`, in walk order, each once
  for (const OverlayKind k : walk)
    for (std::size_t i = 0; i < described.size(); ++i)
      if (described[i].overlay == k && std::find(walked.begin(), walked.end(), i) == walked.end()) {
        walked.push_back(i);
        break;
      }
  const auto known = [](std::string_view c) {
    return std::find(kCatalogueCategories.begin(), kCatalogueCategories.end(), c) != kCatalogueCategories.end();
  };
  std::vector<std::size_t> out;
  // Lays out one group of rows and appends it to out, so the order of the calls is the order of
  // the groups. A category with no walked rows has no slots and adds nothing.
  const auto lay_out = [&](const auto& in_category) {
    std::vector<std::size_t> rows;
    for (const std::size_t i : walked)
      if (in_category(described[i].category)) rows.push_back(i);
    // There are exactly as many slots as rows in this group, and a pin counts only inside that
    // range. The pin at 14 among the Severe overlays thus holds while all fifteen of them are
    // walked; with fourteen, the row is treated as unpinned.
    std::vector<std::optional<std::size_t>> slots(rows.size());
    std::vector<std::size_t> loose;
    for (const std::size_t i : rows) {
      const std::optional<std::uint8_t> at = described[i].place;
      // Take four rows in walk order: A pinned at 1, B unpinned, C pinned at 1, D pinned at 9. A
      // takes slot 1; B has no pin, C finds its slot taken and D is out of range, so all three
      // become loose. Slots 0, 2 and 3 are then filled in order, giving B, A, C, D.
      if (at && *at < slots.size() && !slots[*at])
        slots[*at] = i;
      else
        loose.push_back(i);
    }
    auto next = loose.begin();
    for (std::optional<std::size_t>& slot : slots) {
      // Each row went either into a slot or into loose, so the empty slots are exactly as many as
      // the loose rows and next cannot run past the end. Changing one side of that split without
      // the other would break this.
      if (!slot) slot = *next++;
      out.push_back(*slot);
    }
  };
  for (const std::string_view category : kCatalogueCategories)
    lay_out([&](std::string_view c) { return c == category; });
  // All unknown categories are laid out together as one group, so their pins count within that
  // joint group and not per category. Running it last keeps these rows behind the known
  // categories.
  lay_out([&](std::string_view c) { return !known(c); });
  return out;
}

// Arrow keys and punctuation are spelled out here, and the other keys fall through to their
// enumerator's name. The views returned refer to literals or to the name table, not to anything
// built in the call.
std::string_view logical_key_display_name(LogicalKey key) {
  switch (key) {
    case LogicalKey::ArrowDown:
      return "Down";
    case LogicalKey::ArrowLeft:
      return "Left";
    case LogicalKey::ArrowRight:
      return "Right";
    case LogicalKey::ArrowUp:
      return "Up";
    // Punctuation reads as the mark printed on the key, not its stored name.
    case LogicalKey::Colon:
      return ":";
    case LogicalKey::Comma:
      return ",";
    case LogicalKey::Backslash:
      return "\\";
    case LogicalKey::Slash:
      return "/";
    case LogicalKey::Pipe:
      return "|";
    case LogicalKey::Questionmark:
      return "?";
    case LogicalKey::Exclamationmark:
      return "!";
    case LogicalKey::OpenBracket:
      return "[";
    case LogicalKey::CloseBracket:
      return "]";
    case LogicalKey::OpenCurlyBracket:
      return "{";
    case LogicalKey::CloseCurlyBracket:
      return "}";
    case LogicalKey::Backtick:
      return "`";
    case LogicalKey::Minus:
      return "-";
    case LogicalKey::Period:
      return ".";
    case LogicalKey::Plus:
      return "+";
    case LogicalKey::Equals:
      return "=";
    case LogicalKey::Semicolon:
      return ";";
    case LogicalKey::Quote:
      return "'";
    default:
      break;
  }
  // Indexing by the enum's value needs the name table to have an entry for each key in value
  // order.
  const std::string_view name = EnumNames<LogicalKey>::names[static_cast<std::size_t>(key)];
  // Digit keys are stored as "Num" and one character, so "Num1" is cut to "1". The length test
  // keeps longer names with the same beginning whole.
  if (name.size() == 4 && name.starts_with("Num")) return name.substr(3);
  return name;
}

// The modifiers come in a fixed order, whatever order they were pressed in: ctrl, shift and Num1
// give "Ctrl+Shift+1". The plus key is written as its own mark, so with ctrl it reads "Ctrl++".
std::string shortcut_label(const KeyboardShortcut& shortcut) {
  std::string out;
  const Modifiers& m = shortcut.modifiers;
  // Either flag writes the prefix, and both together still write it once.
  if (m.ctrl || m.command) out += "Ctrl+";
  if (m.alt) out += "Alt+";
  if (m.shift) out += "Shift+";
  out += logical_key_display_name(shortcut.logical_key);
  return out;
}

// State changed later in a frame shows in the catalogue only from the next frame count on, because
// a list already built for this one is returned as it is.
CommandCatalogue build_command_registry(AppUi& ui, const AppMapState& map, const AppSettings& settings) {
  auto& cache = ui.command_catalogue;
  // The test for a list comes first because a cache that has never been filled may hold a frame
  // number equal to the current one.
  if (cache.list && cache.built_at_frame == ui.frame_count) return cache.list;
  // A new vector is built each time instead of changing the old one in place. The frame number is
  // stored only after the build, so if the build throws, the cache keeps its earlier list and
  // number together.
  cache.list = std::make_shared<const std::vector<CommandEntry>>(build_registry_entries(ui, map, settings.settings));
  cache.built_at_frame = ui.frame_count;
  return cache.list;
}

// Uses the same table as the catalogue, so a renamed field changes everywhere at once. The view
// points at a literal and may be kept.
std::string_view catalogue_field_title(GridOverlayKind kind) {
  for (const auto& row : kRegistryFields)
    if (row.field == kind) return row.title;
  return {};
}

}  // namespace gustline
