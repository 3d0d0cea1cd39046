/*
 * Builds and draws the main side panel in two steps. `main_panel_view` reads the app into a plain
 * view: alerts, product, tilts, threshold range, map pack estimate and layer options.
 * `draw_main_panel` then draws from that view alone and returns an outcome that holds what the
 * user did this frame, so nothing here writes to the app while drawing. Only the search text and
 * the focus request pass in and out by reference. Thresholds and velocities stay in their stored
 * unit throughout and are converted only at the slider.
 */
#include "app/ui/panel/main_panel.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/pane_scan.hpp"
#include "app/state/app.hpp"
#include "app/ui/catalogue/catalogue_list.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/ui_record.hpp"
#include "app/state/view_bounds.hpp"

namespace gustline {
namespace {

// One row per moment. Where `velocity` is set, `unit` stays empty and `moment_threshold_range`
// fills in unit and factor from the user's setting; min and max are then in m/s.
struct PanelMomentRow {
  float min, max;
  std::string_view unit;
  bool velocity;
};
// Indexed by moment number, in the same order as `kPanelProductTitles`; a new moment needs a row
// in both tables.
constexpr std::array<PanelMomentRow, 7> kPanelMomentRows = {{
    {-32, 95, "dBZ", false},
    {-127, 127, "", true},
    {0, 63, "", true},
    {-7.9f, 7.9f, "dB", false},
    {0, 360, "deg", false},
    {-2, 8, "deg/km", false},
    {0, 1.05f, "", false},
}};

constexpr std::array<std::string_view, 7> kPanelProductTitles = {
    "Rain intensity (reflectivity)", "Wind toward/away (velocity)", "Turbulence (spectrum width)",
    "Drop shape (ZDR)",              "Phase shift (PhiDP)",         "Rain rate in cores (KDP)",
    "Debris and mixtures (CC)"};

// The result is a view into `s`, so it lives only as long as the caller's text and must be copied
// to be kept. Text of blanks alone gives an empty view.
std::string_view panel_trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return s.substr(first, last - first + 1);
}

// The header row: title, the two tabs and the close button.
void draw_panel_header(const MainPanelView& v, MainPanelOutcome& out) {
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(v.accent[0], v.accent[1], v.accent[2], 255));
  ImGui::TextUnformatted("Gustline");
  ImGui::PopStyleColor();
  ImGui::SameLine(0, 4);
  // A click on the tab already open reports nothing, so `alerts_tab` is set only for a real
  // switch. `selected` guards both the push and the pop of the colour and so keeps the style stack
  // balanced.
  const auto tab = [&](const char* label, const std::string& text, bool selected, bool value) {
    if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
    const std::string id = text + "##" + label;
    if (ImGui::Button(id.c_str()) && !selected) out.alerts_tab = value;
    note_last_item(text);
    if (selected) ImGui::PopStyleColor();
  };
  tab("data tab", "Data", !v.alerts_tab, false);
  ImGui::SameLine();
  tab("alerts tab", v.alerts.empty() ? std::string("Alerts") : fmt::format("Alerts ({})", v.alerts.size()),
      v.alerts_tab, true);
  ImGui::SameLine();
  const std::string close = glyph_text(0xE4F6) + "##close panel";
  // Moves the button to the right edge by its own width; the max keeps it from sliding back over
  // the tabs when these are wide.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x -
                                                            ImGui::CalcTextSize(close.c_str(), nullptr, true).x -
                                                            ImGui::GetStyle().FramePadding.x * 2));
  if (ImGui::Button(close.c_str())) out.close = true;
  note_last_item("Close this panel");
  hover_text("Close this panel");
}

// The checkbox works on a local copy, so ticking it shows the slider in the same frame, before the
// change has been written back.
void draw_threshold_row(const ProductOptionsView& v, ProductOptionsEdit& e) {
  bool on = v.threshold_on;
  if (ui_checkbox("Threshold", &on)) e.threshold_on = on;
  hover_text("Hide everything below a value — cuts light rain out of the picture");
  if (!on) return;
  // Without a stored threshold the slider starts mid-range, for reflectivity (-32 + 95) / 2 = 31.5
  // dBZ. That start value is reported at once, so the threshold exists even if the slider is never
  // moved.
  float value = v.threshold.value_or((v.range.min + v.range.max) / 2);
  if (!v.threshold) e.threshold = value;
  // Only the slider sees the display unit: a stored 10 m/s with the knots factor shows as 19 kt,
  // and the ends of -127 and 127 become about -247 and 247.
  float shown = value * v.range.factor;
  const float lo = v.range.min * v.range.factor, hi = v.range.max * v.range.factor;
  // The unit goes into a printf format, so a unit with a percent sign would have to be escaped
  // here.
  const std::string format = v.range.unit.empty() ? std::string("%.0f") : fmt::format("%.0f {}", v.range.unit);
  if (ui_slider_float("##threshold", &shown, lo, hi, format.c_str())) {
    // A typed value can be anything: held to the range, never NaN.
    const float stored = clamp_finite(shown / v.range.factor, v.range.min, v.range.max, value);
    e.threshold = stored;
  }
}

}  // namespace

// A moment past the table takes the last row instead of reading out of bounds. Rows that are not
// velocities keep factor 1 whatever `unit` says.
MomentRange moment_threshold_range(std::uint8_t moment, VelocityUnit unit) {
  const auto& row = kPanelMomentRows[std::min<std::size_t>(moment, kPanelMomentRows.size() - 1)];
  MomentRange r{row.min, row.max, row.unit, 1};
  if (row.velocity) {
    switch (unit) {
      case VelocityUnit::Knots:
        r.unit = "kt", r.factor = 1.943844f;
        break;
      case VelocityUnit::MetersPerSecond:
        r.unit = "m/s", r.factor = 1;
        break;
      case VelocityUnit::Mph:
        r.unit = "mph", r.factor = 2.236936f;
        break;
    }
  }
  return r;
}

// The finite test must come first, because `std::clamp` hands a NaN straight back. An infinity
// also takes the fallback, not the nearer end, and the fallback is clamped too. Needs lo <= hi.
float clamp_finite(float v, float lo, float hi, float fallback) {
  if (!std::isfinite(v)) v = std::isfinite(fallback) ? fallback : lo;
  return std::clamp(v, lo, hi);
}

std::optional<PanelCellMotion> mean_cell_motion(std::span<const dezova::StormCell> cells) {
  double sx = 0, sy = 0;
  std::size_t n = 0;
  for (const auto& c : cells) {
    // A cell lacking direction or speed is left out of `n` as well, so it does not pull the mean
    // towards zero.
    if (!c.movement_deg || !c.movement_kt) continue;
    const double d = *c.movement_deg, s = *c.movement_kt;
    if (!std::isfinite(d) || !std::isfinite(s)) continue;
    const double t = d * std::numbers::pi / 180.0;
    sx += s * std::cos(t);
    sy += s * std::sin(t);
    ++n;
  }
  if (n == 0) return std::nullopt;
  const double mx = sx / static_cast<double>(n), my = sy / static_cast<double>(n);
  // `atan2(my, mx)` undoes the cos-for-x, sin-for-y split above, so the angle keeps the sense it
  // came in with; change both or neither.
  double dir = std::fmod(std::atan2(my, mx) * 180.0 / std::numbers::pi, 360.0);
  if (dir < 0) dir += 360.0;
  // Adding 360 to a tiny negative angle such as -1e-15 rounds to exactly 360, which is turned back
  // to 0 here.
  if (dir >= 360.0) dir = 0;
  return PanelCellMotion{static_cast<float>(dir), static_cast<float>(std::hypot(mx, my))};
}

// Leaves 142 px of the window free, but never goes below 160: a window of 900 gives 758, one of
// 200 gives 160.
float main_panel_height(float window_height) {
  return std::max(window_height - 142.0f, 160.0f);
}

// The result is an index into this very `catalogue`, so it must be used with the same span. An
// empty query picks nothing, so Enter in an empty box runs no command.
std::optional<std::size_t> best_catalogue_match(std::span<const CommandEntry> catalogue, std::string_view query) {
  if (query.empty()) return std::nullopt;
  const auto matches = catalogue_matches(catalogue, query);
  if (matches.empty()) return std::nullopt;
  return matches.front();
}

MainPanelView main_panel_view(App& app, const Rgb& accent, float window_height, base::UtcTime now,
                              const BasemapThumbnailLookup& thumbnails) {
  MainPanelView v;
  v.accent = accent;
  v.alerts_tab = overlay_on(app.overlays, OverlayKind::AlertPanel);
  const ViewBounds b = active_pane_view_bounds(app);
  v.alerts = alert_cards_view(alerts_in_view(app.alert_features, b), now);
  v.mute = app.settings.mute_alerts;
  // `at` throws when the active pane index is out of range, so the index must be valid before the
  // panel is built.
  const Pane& pane = app.panes.at(app.active_pane);
  v.site = pane.site && !pane.site->empty() ? *pane.site : "Pick a site";
  v.product = pane.product == 1 && pane.srv ? std::string("Storm rotation (SRV)")
                                             : std::string(kPanelProductTitles[std::min<std::size_t>(pane.product, 6)]);
  if (pane.scan) v.tilts = pane.scan->tilt_angles;
  v.tilt = pane.tilt;
  ProductOptionsView& o = v.options;
  o.moment = pane.product;
  o.precip_tint = app.settings.precip_tint;
  o.dealias = app.settings.dealias_velocity;
  o.srv = pane.srv;
  // Stored motion may be non-finite or out of range; it is cleaned here because the drag boxes
  // later use these values as their own fallback.
  o.motion_dir = clamp_finite(pane.storm_motion_dir_deg, 0, 359, 0);
  o.motion_kt = clamp_finite(pane.storm_motion_kt, 0, 150, 0);
  const std::size_t m = std::min<std::size_t>(pane.product, kPaneProducts - 1);
  o.threshold_on = pane.threshold_on[m];
  o.threshold = pane.thresholds[m];
  o.range = moment_threshold_range(pane.product, app.settings.velocity_unit);
  v.catalogue = build_command_registry(app);
  v.layer_order = app.settings.layer_order;
  v.height = main_panel_height(window_height);
  PackInputs pack;
  pack.kind = pane.basemap;
  pack.bounds = b;
  pack.zooms = active_pane_tile_zoom_range(app);
  pack.hires_dem = app.settings.pack_hires_dem;
  pack.include_vector = app.settings.pack_include_vector;
  pack.include_satellite = app.settings.pack_include_satellite;
  // Without a tile store the keys and the custom template keep their defaults in the estimate.
  if (app.tile_store) {
    pack.mapbox_token = app.tile_store->mapbox_key;
    pack.maptiler_key = app.tile_store->maptiler_key;
    pack.custom_template = app.tile_store->custom_template;
    pack.custom_max_zoom = app.tile_store->custom_max_zoom;
  }
  pack.vector_source_known = app.vector_tiles.has_value();
  v.map = map_section_view(pane.basemap, app.settings, offline_pack_estimate(pack), thumbnails);
  // The startup fields must be set after the assignment above, which replaces the whole of
  // `v.map`.
  v.map.startup.pane_site = pane.site;
  v.map.startup.running = app.tile_pack.job.has_value();
  v.map.startup.total = app.tile_pack.total;
  v.map.startup.received = app.tile_pack.received;
  v.map.startup.failed = app.tile_pack.failed;
  v.layer_options = layer_options_view(app);
  v.menu = app_menu_view(app);
  return v;
}

// Fields of the edit are set only when their control changed, apart from the threshold's start
// value. Moments other than 0 and 1 get the threshold row alone.
ProductOptionsEdit draw_product_options(const ProductOptionsView& v) {
  ProductOptionsEdit e;
  if (v.moment == 1) {
    bool dealias = v.dealias;
    if (ui_checkbox("Dealias", &dealias)) e.dealias = dealias;
    hover_text("Unfold aliased velocity (region-based dealiasing)");
    bool srv = v.srv;
    if (ui_checkbox("Storm-relative", &srv)) e.srv = srv;
    if (srv) {
      float dir = v.motion_dir, kt = v.motion_kt;
      ImGui::TextUnformatted("Motion:");
      ImGui::SameLine();
      ImGui::SetNextItemWidth(90);
      // The drag has no limits of its own, so the result is clamped afterwards. The direction
      // stops at the ends and does not wrap: 370 becomes 359, not 10.
      if (ui_drag_scalar("##motion dir", ImGuiDataType_Float, &dir, 1.0f, nullptr, nullptr, "%.0f°"))
        e.motion_dir = clamp_finite(dir, 0, 359, v.motion_dir);
      ImGui::SameLine();
      ImGui::SetNextItemWidth(90);
      if (ui_drag_scalar("##motion kt", ImGuiDataType_Float, &kt, 1.0f, nullptr, nullptr, "%.0f kt"))
        e.motion_kt = clamp_finite(kt, 0, 150, v.motion_kt);
      if (ui_button("From storm cells")) e.from_cells = true;
      hover_text("Set motion to the SCIT storm-cell mean (needs L3 storm cells)");
    }
  } else if (v.moment == 0) {
    bool tint = v.precip_tint;
    if (ui_checkbox("Tint by precipitation type", &tint)) e.precip_tint = tint;
    hover_text(
        "Colour the echo blue where it is falling as snow and pink where it is freezing rain or sleet, from the "
        "MRMS surface type. Reflectivity alone cannot tell them apart.");
  }
  draw_threshold_row(v, e);
  return e;
}

MainPanelOutcome draw_main_panel(const MainPanelView& v, std::string& query, bool& focus_search) {
  MainPanelOutcome out;
  ImGui::SetNextWindowPos({10, 58});
  // Equal least and greatest widths pin the panel at 300, so auto-resize changes only its height,
  // up to a limit rounded to 1/32 px.
  ImGui::SetNextWindowSizeConstraints({300, 0}, {300, std::round(v.height * 32) / 32});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 18.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {12, 9});
  constexpr ImGuiWindowFlags kPanelFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings |
                                           ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                           ImGuiWindowFlags_NoFocusOnAppearing;
  if (ImGui::Begin("panel", nullptr, kPanelFlags)) {
    note_window("panel");
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    out.tour_panel = TourAnchor{at.x, at.y, at.x + size.x, at.y + size.y};
    draw_panel_header(v, out);
    ImGui::Separator();
    if (v.alerts_tab) {
      bool mute = v.mute;
      out.alert = draw_alerts_view(v.alerts, mute);
      if (mute != v.mute) out.mute = mute;
    } else {
      // Site and product, then the tilts: one group, the tour's products stop.
      ImGui::BeginGroup();
      std::string site = glyph_text(0xE0F2) + "  " + v.site;
      // ImGui hides a label's text from "##" on, so pairs inside the site name are broken up
      // before the real ID suffix is added. One "#" goes per pass: "A##B" becomes "A#B".
      for (std::size_t at = site.find("##"); at != std::string::npos; at = site.find("##")) site.erase(at, 1);
      site += "##panel site";
      if (ImGui::Button(site.c_str())) out.open_site_dialog = true;
      note_last_item("Choose the radar site");
      hover_text("Choose the radar site");
      ImGui::SameLine();
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(v.product.c_str());
      ImGui::PopTextWrapPos();
      note_last_item(v.product);
      // The tilt strip.
      ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(150, 150, 150, 255));
      ImGui::TextUnformatted("Tilt");
      ImGui::PopStyleColor();
      hover_text("How high above the ground the beam is looking");
      ImGui::SameLine();
      if (v.tilts.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted("\u2014");
        ImGui::PopStyleColor();
      } else {
        // A volume has a dozen and more tilts: they wrap under the first one
        // at the panel's edge instead of running on past it.
        ImGui::BeginGroup();
        const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        for (std::size_t i = 0; i < v.tilts.size(); ++i) {
          // The index in the ID keeps tilts apart that print alike, such as 0.48 and 0.52, both
          // "0.5°".
          const std::string label = fmt::format("{:.1f}\u00b0##tilt{}", v.tilts[i], i);
          const float width = ImGui::CalcTextSize(label.c_str(), nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
          // `GetItemRectMax` refers to the previous tilt button, so no other item may be drawn
          // between two of them. The 2 is the gap that `SameLine` then leaves.
          if (i > 0 && ImGui::GetItemRectMax().x + 2 + width <= right) ImGui::SameLine(0, 2);
          const bool selected = i == v.tilt;
          if (selected) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
          if (ImGui::Button(label.c_str())) out.tilt = i;
          note_last_item(fmt::format("{:.1f}\u00b0", v.tilts[i]));
          if (selected) ImGui::PopStyleColor();
        }
        ImGui::EndGroup();
      }
      ImGui::EndGroup();
      // `EndGroup` turns the whole group into one item, so these corners span site, product and
      // tilts; read them before drawing anything else.
      const ImVec2 rows_min = ImGui::GetItemRectMin(), rows_max = ImGui::GetItemRectMax();
      out.tour_rows = TourAnchor{rows_min.x, rows_min.y, rows_max.x, rows_max.y};
      if (ImGui::CollapsingHeader("Product options", ImGuiTreeNodeFlags_DefaultOpen))
        out.options = draw_product_options(v.options);
      ImGui::Separator();
      // The catalogue search.
      // The focus waits for the panel's second frame: on its first the
      // panel has no size yet, and the focus would scroll the header away.
      if (focus_search && !ImGui::IsWindowAppearing()) {
        focus_search = false;
        ImGui::SetKeyboardFocusHere();
      }
      ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 4, 40.0f));
      const bool enter = ui_input_text_with_hint("##panel search", "Search layers, tools, places…", &query,
                                                 ImGuiInputTextFlags_EnterReturnsTrue);
      ImGui::Dummy({0, 4});
      const std::span<const CommandEntry> catalogue =
          v.catalogue ? std::span<const CommandEntry>(*v.catalogue) : std::span<const CommandEntry>();
      const auto best = enter ? best_catalogue_match(catalogue, query) : std::nullopt;
      // Enter with nothing of the catalogue matching is "Fly to" the text.
      if (enter && !best && !panel_trim(query).empty()) out.place_request = std::string(panel_trim(query));
      // When Enter finds a match, the list is not drawn for that frame, so no layer order or layer
      // option change is reported with the command.
      if (best) {
        out.command = catalogue[*best].action;
      } else {
        // The panel grows with its content: the list takes what the rows above
        // leave, and no more than leaves the Map and App sections in reach.
        const float height = std::clamp(v.height - 330.0f, 120.0f, 280.0f);
        ImGui::BeginChild("catalogue results", {0, height}, false);
        auto list = draw_layer_catalogue_list(catalogue, query, v.layer_order, v.accent,
                                              [&] { out.layer_options = draw_layer_options(v.layer_options); });
        ImGui::EndChild();
        if (list.action) out.command = std::move(list.action);
        out.layer_order = std::move(list.layer_order);
      }
      const std::string_view trimmed = panel_trim(query);
      if (!trimmed.empty()) {
        ImGui::Dummy({0, 4});
        // With "###" the ID comes from the suffix alone, so the button stays the same item while
        // its text changes with the query.
        const std::string text = fmt::format("{}  Fly to \u201c{}\u201d###fly to", glyph_text(0xE3B6), trimmed);
        if (ImGui::Button(text.c_str(), {ImGui::GetContentRegionAvail().x, 34})) out.place_request = std::string(trimmed);
        note_last_item("Fly to");
        hover_text("Search the place name and move the map there");
      }
      ImGui::Dummy({0, 4});
      if (ImGui::CollapsingHeader("Map", ImGuiTreeNodeFlags_DefaultOpen)) out.map = draw_map_section(v.map);
      if (ImGui::CollapsingHeader("App", ImGuiTreeNodeFlags_DefaultOpen)) out.menu = draw_app_menu(v.menu);
    }
  }
  // `End` is needed even when `Begin` returned false, and the two style variables pushed before
  // `Begin` are popped on that path too.
  ImGui::End();
  ImGui::PopStyleVar(2);
  return out;
}

}  // namespace gustline
