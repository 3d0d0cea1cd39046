#include "app/frame/storm_windows.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>
#include <imgui_internal.h>

#include "app/actions/palette_actions.hpp"
#include "app/alerts/home_status.hpp"
#include "app/frame/menu_rows.hpp"
#include "app/frame/palette_run.hpp"
#include "app/pane/camera.hpp"
#include "app/pane/overlays/cell_symbols.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/ui/drawer/drawer.hpp"
#include "app/ui/drawer/popover.hpp"
#include "app/ui/drawer/tool_window.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/windows/cells_window.hpp"
#include "app/ui/drawer/drawer_page.hpp"
#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "base/numeric.hpp"
#include "dezova/features/earth_distance.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

constexpr double kStormMilesPerKm = 0.621371;

bool storm_windows_live(const Pane& pane) { return pane.live || !pane.scan; }

bool storm_windows_finite(const StormCell& c) { return std::isfinite(c.lon) && std::isfinite(c.lat); }

const Pane* storm_windows_active(const App& app) {
  return app.active_pane < app.panes.size() ? &app.panes[app.active_pane] : nullptr;
}

std::optional<std::vector<SeverityPoint>> storm_windows_couplets(const App& app) {
  if (!app.radar_overlays || !app.radar_overlays->detections.couplets) return std::nullopt;
  std::vector<SeverityPoint> out;
  for (const auto& c : app.radar_overlays->detections.couplets->second) out.push_back({c.lon, c.lat, c.vrot});
  return out;
}

std::optional<std::vector<SeverityPoint>> storm_windows_zdr(const App& app) {
  if (!app.radar_overlays || !app.radar_overlays->detections.zdr) return std::nullopt;
  std::vector<SeverityPoint> out;
  for (const auto& c : app.radar_overlays->detections.zdr->second.columns) out.push_back({c.lon, c.lat, 0});
  return out;
}

double storm_windows_mod360(double v) {
  double r = std::fmod(std::fmod(v, 360.0) + 360.0, 360.0);
  return r;
}

}  // namespace

StormSeverityView storm_cells_severity_step(const App& app) {
  StormSeverityInput in;
  in.cells = app.feeds.cells.cells;
  const Pane* pane = storm_windows_active(app);
  in.active_live_or_no_scan = !pane || storm_windows_live(*pane);
  in.probsevere = app.feeds.probsevere;
  in.couplets = storm_windows_couplets(app);
  in.zdr_columns = storm_windows_zdr(app);
  in.zdr_on = overlay_on(app.overlays, OverlayKind::ZdrColumns);
  return storm_severity_view(in);
}

std::vector<std::uint8_t> storm_cell_severities(const App& app, std::span<const StormCell> cells) {
  const auto couplets = storm_windows_couplets(app);
  std::vector<std::uint8_t> out;
  out.reserve(cells.size());
  for (const StormCell& c : cells) out.push_back(storm_cell_severity(c, app.feeds.probsevere, couplets));
  return out;
}

std::vector<ShapeColour> storm_ring_colours(std::span<const StormCell> cells,
                                            std::span<const std::uint8_t> severities) {
  std::vector<ShapeColour> out;
  out.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::uint8_t category = cell_category(cells[i]);
    if (category != 0) {
      out.push_back(cell_category_colour(category));
      continue;
    }
    const StormCellRgb rgb = storm_severity_colour(i < severities.size() ? severities[i] : 0);
    out.push_back({rgb[0], rgb[1], rgb[2], 255});
  }
  return out;
}

void storm_table_phase(App& app, ImU32 accent, const StormSeverityView& view) {
  bool& open = app.ui->storm_cells_window.open;
  if (!open) return;
  // The sort as it stands at the start of the frame; a header click shows next frame.
  const StormCellWindowState sort = app.ui->storm_cells_window;
  const auto rows = storm_table_row_order(view.cells, view.severities, sort.sort_column, sort.sort_descending);
  const std::string title(kStormTableTitle);
  StormTableOutcome outcome;
  if (auto window = show_side_drawer(app.ui->drawer, title, open, 0, 720, new_tool_window(title))) {
    if (begin_tool_window(*window)) {
      note_window(title);
      StormTableInput in{view.cells, view.severities, rows, &app.feeds.cells.history, &view.near_zdr, accent};
      outcome = storm_table_body(in, app.ui->storm_cells_window);
    }
    ImGui::End();
  }
  if (outcome.picked_key) {
    const ImGuiIO& io = ImGui::GetIO();
    const auto panes = pane_rectangles(PaneRect{0, 0, io.DisplaySize.x, io.DisplaySize.y}, app.panes.size());
    std::optional<StormPickPlacement> placement;
    if (app.active_pane < panes.size()) {
      const UiRect content = ui_content_rect();
      const UiRect work = popover_work_area(content);
      const DrawerGeometry g = drawer_geometry(content, 720);
      placement =
          storm_pick_placement(panes[app.active_pane], {work.min_x, work.min_y, work.max_x, work.max_y},
                               g.x + g.width, io.MousePos.y);
    }
    apply_storm_table_pick(app, *outcome.picked_key, placement);
  }
  if (outcome.csv) apply_csv_export(app, *outcome.csv);
}

StormPickPlacement storm_pick_placement(const PaneRect& pane, const PaneRect& work, float table_right,
                                        float row_y) {
  constexpr float kGap = 10, kCellRoom = 300;
  const float w = kStormCellPopoverWidth, h = kStormCellPopoverHeight;
  StormPickPlacement out;
  out.pane = pane;
  const float free_left = std::max(table_right + kGap, work.min_x), free_right = work.max_x;
  float cell_left = free_left, cell_right = free_right;
  if (free_right - free_left >= w + kCellRoom) {
    out.popover = {free_right - w, work.min_y + kGap};
    cell_right = free_right - w - kGap;
  } else {
    const float y = std::isfinite(row_y) ? row_y : work.min_y;
    out.popover = {std::max(work.min_x, table_right - w),
                   std::clamp(y, work.min_y, std::max(work.min_y, work.max_y - h))};
  }
  // The map the pane shows clear of the table and the popover; the pane's
  // middle when none of it is.
  const float left = std::max(cell_left, pane.min_x), right = std::min(cell_right, pane.max_x);
  const float top = std::max(work.min_y, pane.min_y), bottom = std::min(work.max_y, pane.max_y);
  const bool seen = left < right && top < bottom;
  out.cell.x = seen ? (left + right) / 2 : (pane.min_x + pane.max_x) / 2;
  out.cell.y = seen ? (top + bottom) / 2 : (pane.min_y + pane.max_y) / 2;
  return out;
}

void apply_storm_table_pick(App& app, std::string_view key,
                            const std::optional<StormPickPlacement>& placement) {
  if (app.active_pane >= app.panes.size()) return;
  Pane& pane = app.panes[app.active_pane];
  if (!storm_windows_live(pane)) return;
  const auto& cells = app.feeds.cells.cells;
  const auto it =
      std::find_if(cells.begin(), cells.end(), [&](const StormCell& c) { return storm_cell_key(c) == key; });
  // A position that is not a number would take the camera nowhere.
  if (it == cells.end() || !storm_windows_finite(*it)) return;
  app.storm_cell_card = *it;
  const auto at = mercator_fraction(it->lon, it->lat);
  if (pane.zoom <= 8) pane.zoom = 8;
  pane.center_x = at[0];
  pane.center_y = at[1];
  app.storm_popover_at.reset();
  if (placement) {
    // The cell goes where the table and its popover leave it in view.
    const double s = world_points(pane.zoom);
    const PaneRect& r = placement->pane;
    pane.center_x -= (double{placement->cell.x} - (double{r.min_x} + double{r.width()} / 2)) / s;
    pane.center_y -= (double{placement->cell.y} - (double{r.min_y} + double{r.height()} / 2)) / s;
    app.storm_popover_at = placement->popover;
  }
  keep_camera_in_range(pane);
  // A popover already open for another cell opens again at the new place.
  std::erase_if(app.ui->popovers.entries, [](const PopoverEntry& e) { return e.key == "cell"; });
}

std::array<float, 2> scale_pm150_pair(double offset_km) {
  if (!std::isfinite(offset_km)) return {0, 1};
  const float u = std::clamp(static_cast<float>((offset_km + 150.0) / 300.0), 0.0f, 1.0f);
  if (u - 0.1f < 0) return {0, 0.2f};
  if (u + 0.1f > 1) return {0.8f, 1};
  return {u - 0.1f, u + 0.1f};
}

std::array<float, 6> storm_crop_box(const StormCell& cell, const std::optional<std::string>& site) {
  const dezova::RadarSite* s = site ? dezova::find_radar_site(*site) : nullptr;
  if (!s || !storm_windows_finite(cell)) return {0, 1, 0, 1, 0, 1};
  const double east = (cell.lon - s->lon) * 111.0 * std::cos(s->lat * base::kRadPerDeg);
  const double north = (cell.lat - s->lat) * 111.0;
  const auto ew = scale_pm150_pair(east), ns = scale_pm150_pair(north);
  return {ew[0], ew[1], ns[0], ns[1], 0, 1};
}

void apply_storm_cell_popover(App& app, bool open, bool follow_clicked, bool volume_clicked, Instant now,
                              ActionHost& host) {
  if (!app.storm_cell_card) return;
  const StormCell cell = *app.storm_cell_card;
  std::optional<std::array<float, 6>> box;
  if (volume_clicked) {
    const Pane* pane = storm_windows_active(app);
    box = storm_crop_box(cell, pane ? pane->site : std::nullopt);
  }
  auto& tracked = app.feeds.cells.tracked;
  if (follow_clicked) {
    if (tracked && storm_cell_key(tracked->cell) == storm_cell_key(cell)) {
      tracked.reset();
    } else if (app.feeds.cells.cells_site) {
      tracked = TrackedCell{*app.feeds.cells.cells_site, cell, now};
      app.ui->transient_hint.reset();
    }
  }
  if (!open) app.storm_cell_card.reset();
  if (box) {
    app.volume3d_camera.crop = *box;
    start_volume3d_build(app, host);
  }
}

void storm_cell_popover_phase(App& app, Instant now, ActionHost& host) {
  if (!app.storm_cell_card) return;
  if (!storm_windows_finite(*app.storm_cell_card)) {
    app.storm_cell_card.reset();
    return;
  }
  const StormCell& cell = *app.storm_cell_card;
  const auto& tracked = app.feeds.cells.tracked;
  const bool following = tracked && storm_cell_key(tracked->cell) == storm_cell_key(cell);
  const auto& history = app.feeds.cells.history;
  const auto found = history.find(storm_cell_key(cell));
  const std::span<const CellSample> samples =
      found == history.end() ? std::span<const CellSample>{} : std::span<const CellSample>(found->second);
  std::optional<ImVec2> open_at;
  if (const auto at = std::exchange(app.storm_popover_at, std::nullopt)) open_at = ImVec2((*at)[0], (*at)[1]);
  const auto result = show_storm_cell_popover(
      cell.id,
      [&](bool follows, bool& follow_clicked, bool& volume_clicked) {
        const auto asked = storm_attributes_body(follows, cell, samples);
        follow_clicked = asked.follow_toggle_requested;
        volume_clicked = asked.storm_3d_requested;
      },
      following, app.ui->popovers, open_at);
  apply_storm_cell_popover(app, result.open, result.follow_clicked, result.volume_clicked, now, host);
}

double bearing_to_deg(double from_lon, double from_lat, double to_lon, double to_lat) {
  const double p1 = from_lat * base::kRadPerDeg, p2 = to_lat * base::kRadPerDeg;
  const double dl = (to_lon - from_lon) * base::kRadPerDeg;
  const double y = std::cos(p2) * std::sin(dl);
  const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
  return storm_windows_mod360(std::atan2(y, x) / base::kRadPerDeg + 360.0);
}

double escape_heading_deg(double bearing_cell_to_user, double motion_deg) {
  double diff = std::fmod(bearing_cell_to_user - motion_deg, 360.0);
  if (diff <= -180.0) diff += 360.0;
  if (diff > 180.0) diff -= 360.0;
  return storm_windows_mod360((diff >= 0 ? motion_deg + 90.0 : motion_deg - 90.0) + 360.0);
}

std::string format_chase_position_sentence(std::string_view name, float bearing_deg, double distance_km,
                                           bool motion_present, float motion_deg) {
  const auto miles = base::sat_cast<std::int32_t>(std::round(distance_km * kStormMilesPerKm));
  std::string out = fmt::format("{} is {} miles to your {}", name, miles, compass_point_words(bearing_deg));
  if (motion_present) out += fmt::format(", moving {}", compass_point_words(motion_deg));
  out += ".";
  return out;
}

ChaseHudStep chase_hud_step(App& app, Instant now, ImU32 accent) {
  ChaseHudStep step;
  if (!app.chase_mode || !app.gps_fix) return step;
  const double ulon = app.gps_fix->longitude, ulat = app.gps_fix->latitude;
  std::optional<StormCell> target;
  if (app.feeds.cells.tracked) {
    target = app.feeds.cells.tracked->cell;
  } else {
    const Pane* pane = storm_windows_active(app);
    if (!pane || storm_windows_live(*pane))
      if (const StormCell* c = find_cell_within_km(app.feeds.cells.cells, ulon, ulat, 300.0)) target = *c;
  }
  if (!target || !storm_windows_finite(*target)) return step;
  const StormCell& cell = *target;
  ChaseHudInput hud;
  hud.cell_id = cell.id;
  hud.normal_colour = accent;
  hud.lon = ulon;
  hud.lat = ulat;
  hud.distance_km = dezova::great_circle_km(ulon, ulat, cell.lon, cell.lat);
  hud.bearing_deg = bearing_to_deg(ulon, ulat, cell.lon, cell.lat);
  const bool motion = cell.movement_deg && cell.movement_kt;
  hud.motion_deg = cell.movement_deg && std::isfinite(*cell.movement_deg) ? *cell.movement_deg : 0.0;
  hud.speed_kt = cell.movement_kt && std::isfinite(*cell.movement_kt) ? *cell.movement_kt : 0.0;
  const ClosestPass pass = closest_pass(cell.lat, cell.lon, hud.motion_deg, hud.speed_kt, ulat, ulon);
  hud.closest_km = pass.km;
  hud.closest_minutes = pass.minute;
  hud.escape_deg = escape_heading_deg(bearing_to_deg(cell.lon, cell.lat, ulon, ulat), hud.motion_deg);
  hud.danger = pass.km * kStormMilesPerKm < 5.0 && pass.minute < 20;
  if (app.settings.speak_position && !app.settings.mute_alerts) {
    const auto miles = base::sat_cast<std::int32_t>(std::round(hud.distance_km * kStormMilesPerKm));
    const auto& spoken = app.ui->chase_spoken_at;
    if (!spoken || (miles != spoken->second && now - spoken->first >= std::chrono::seconds(60))) {
      app.ui->chase_spoken_at = std::pair{now, miles};
      const std::string name = cell.id.empty() ? cell.storm_id : "Cell " + cell.id;
      step.sentence = format_chase_position_sentence(name, static_cast<float>(hud.bearing_deg), hud.distance_km,
                                                     motion, static_cast<float>(hud.motion_deg));
    }
  }
  step.hud = std::move(hud);
  return step;
}

void follow_badge_phase(App& app, Instant now) {
  if (app.ui->transient_hint && now - app.ui->transient_hint->second >= std::chrono::seconds(5)) app.ui->transient_hint.reset();
  const auto& tracked = app.feeds.cells.tracked;
  if (!tracked && !app.ui->transient_hint) return;
  const bool following = tracked.has_value();
  const std::string text = following ? follow_badge_text(tracked->cell.id) : app.ui->transient_hint->first;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x - 14, vp->WorkPos.y + 352), ImGuiCond_Always,
                          ImVec2(1, 0));
  ImGui::SetNextWindowBgAlpha(1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, following ? IM_COL32(40, 90, 150, 220) : IM_COL32(0, 0, 0, 160));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 4));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 4);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                     ImGuiWindowFlags_NoNav;
  bool stop = false;
  if (ImGui::Begin("follow_badge", nullptr, flags)) {
    note_window("follow_badge");
    stop = follow_badge(following, text);
  }
  ImGui::End();
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor();
  if (stop) app.feeds.cells.tracked.reset();
  if (app.ui->transient_hint) request_ui_frame_within(0.5);
}

void chase_hud_phase(App& app, Instant now, ImU32 accent) {
  if (app.ui->streamer_mode) return;
  ChaseHudStep step = chase_hud_step(app, now, accent);
  if (step.sentence && app.feeds.outputs.speak) app.feeds.outputs.speak(app.settings, *step.sentence);
  if (!step.hud) return;
  const ChaseHudInput& hud = *step.hud;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + 14, vp->WorkPos.y + vp->WorkSize.y - 92), ImGuiCond_Always,
                          ImVec2(0, 1));
  ImVec4 fill = ImGui::GetStyleColorVec4(ImGuiCol_WindowBg);
  fill.w = 244.0f / 255.0f;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill);
  ImGui::PushStyleColor(ImGuiCol_Border, hud.danger ? IM_COL32(230, 70, 70, 255) : IM_COL32(255, 255, 255, 22));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, hud.danger ? 2.0f : 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 8);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                     ImGuiWindowFlags_NoNav;
  if (ImGui::Begin("chase_hud", nullptr, flags)) {
    // Over the windows a click raised: the card is what a chaser watches.
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    note_window("chase_hud");
    chase_hud_card(hud);
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
  if (hud.danger) request_ui_frame_within(0.5);
}

void storm_cells_phase(App& app, ImU32 accent, Instant now, ActionHost& host) {
  const StormSeverityView view = storm_cells_severity_step(app);
  storm_table_phase(app, accent, view);
  storm_cell_popover_phase(app, now, host);
}

void storm_follow_phase(App& app, Instant now, ImU32 accent) {
  follow_badge_phase(app, now);
  chase_hud_phase(app, now, accent);
}

std::optional<StormDigestOutcome> draw_storm_digest_window(App& app) {
  bool& open = app.ui->digest.open;
  if (!open) return std::nullopt;
  return show_drawer_page(app.ui->drawer, kStormDigestTitle, open, 0, kStormDigestWidth,
                          [&] { return storm_digest_body(app.ui->digest); });
}

}  // namespace gustline
