/*
 * Draws the storm cell table, the selected cell's popover, the follow readout and the storm digest
 * page. User actions come back as outcomes for the caller to apply. The table and the popover
 * share `storm_cells_window`, which holds the open flag, the sort, the selected card and the
 * popover's place, and both look up cell history by the cell's key. The table is drawn first, and
 * either one can show without the other.
 */
#include "app/frame/storm_windows.hpp"

#include <span>

#include <imgui.h>

#include "app/pane/overlays/cell_symbols.hpp"
#include "app/pane/pane_layout.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/drawer/drawer.hpp"
#include "app/ui/drawer/drawer_page.hpp"
#include "app/ui/drawer/popover.hpp"
#include "app/ui/drawer/tool_window.hpp"
#include "app/ui/storm_cells/storm_cards.hpp"
#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_state.hpp"

namespace gustline {
namespace {

// The table in the side drawer while open: what its body handed back, with
// where a picked row's cell and popover go (the screen is known only here).
void draw_storm_table(AppUi& app, AppMapState& map, AppSettings& settings, AppFeeds& feeds, ImU32 accent,
                      StormCellsOutcome& out) {
  // A reference, so that the drawer can clear the flag itself.
  bool& open = app.ui->storm_cells_window.open;
  const StormSeverityView view = storm_cells_severity_step(map, feeds);
  // The sort as it stands at the start of the frame; a header click shows next frame.
  const StormCellWindowState sort = app.ui->storm_cells_window;
  // The rows are ordered from the copied sort, while the body below gets the live window state to
  // change.
  const auto rows = storm_table_row_order(view.cells, view.severities, sort.sort_column, sort.sort_descending);
  const std::string title(kStormTableTitle);
  StormTableOutcome table;
  if (auto window = show_side_drawer(app.ui->drawer, title, open, 0, 720, new_tool_window(title))) {
    if (begin_tool_window(*window)) {
      note_window(title);
      StormTableInput in{view.cells,
                         view.severities,
                         rows,
                         &feeds.feeds.cells.history,
                         &view.near_zdr,
                         accent,
                         settings.settings.velocity_unit};
      table = storm_table_body(in, app.ui->storm_cells_window);
    }
    // ImGui wants an End for each Begin whatever Begin returned, so this stands outside the test:
    // a collapsed window skips the body but is still ended.
    ImGui::End();
  }
  out.csv = std::move(table.csv);
  if (!table.picked_key) return;
  // The key is handed on before the pane check, so a pick still counts when no placement can be
  // worked out.
  out.picked_key = std::move(table.picked_key);
  const ImGuiIO& io = ImGui::GetIO();
  const auto panes = pane_rectangles(PaneRect{0, 0, io.DisplaySize.x, io.DisplaySize.y}, map.panes.size());
  if (map.active_pane >= panes.size()) return;
  const UiRect content = ui_content_rect();
  const UiRect work = popover_work_area(content);
  // This width must equal the one given to `show_side_drawer` above: g.x + g.width is taken as the
  // drawer's right edge when the popover is placed.
  const DrawerGeometry g = drawer_geometry(content, 720);
  out.placement = storm_pick_placement(
      panes[map.active_pane], {work.min_x, work.min_y, work.max_x, work.max_y}, g.x + g.width, io.MousePos.y);
}

// The selected cell's popover, at the place a pick asked for when it did.
std::optional<StormCellPopoverOutcome> draw_storm_cell_popover(AppUi& app, AppSettings& settings,
                                                               AppFeeds& feeds) {
  if (!app.ui->storm_cells_window.card) return std::nullopt;
  // A card that fails the finite check is not drawn and is reported as closed, which differs from
  // the empty result for no card at all.
  if (!storm_cell_finite(*app.ui->storm_cells_window.card)) return StormCellPopoverOutcome{.open = false};
  const StormCell& cell = *app.ui->storm_cells_window.card;
  const auto& tracked = feeds.feeds.cells.tracked;
  const bool following = tracked && storm_cell_key(tracked->cell) == storm_cell_key(cell);
  const auto& history = feeds.feeds.cells.history;
  const auto found = history.find(storm_cell_key(cell));
  // A view into the stored history, not a copy, so the history must not change until the popover
  // is drawn. A cell without history gets an empty span.
  const std::span<const CellSample> samples =
      found == history.end() ? std::span<const CellSample>{} : std::span<const CellSample>(found->second);
  std::optional<ImVec2> open_at;
  // Left empty when no pick asked for a place, and the popover is then given no position.
  if (const auto& at = app.ui->storm_cells_window.popover_at) open_at = ImVec2((*at)[0], (*at)[1]);
  const auto result = show_storm_cell_popover(
      cell.id,
      [&](bool follows, bool& follow_clicked, bool& volume_clicked) {
        const auto asked = storm_attributes_body(follows, cell, samples, settings.settings.velocity_unit);
        follow_clicked = asked.follow_toggle_requested;
        volume_clicked = asked.storm_3d_requested;
      },
      following, app.ui->popovers, open_at);
  return StormCellPopoverOutcome{result.open, result.follow_clicked, result.volume_clicked};
}

}  // namespace

// Gives one colour per cell at the same index, so callers can pair the two lists. A nonzero
// category wins over the severity.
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
    // A severity list shorter than the cells is allowed: with three cells and two severities, the
    // third cell is coloured as severity 0 unless it has a category.
    const StormCellRgb rgb = storm_severity_colour(i < severities.size() ? severities[i] : 0);
    out.push_back({rgb[0], rgb[1], rgb[2], 255});
  }
  return out;
}

std::optional<StormCellsOutcome> draw_storm_cells_window(AppUi& app, AppMapState& map, AppSettings& settings,
                                                         AppFeeds& feeds, ImU32 accent) {
  // Read before drawing, so the frame in which the table is closed still returns its outcome.
  const bool table = app.ui->storm_cells_window.open;
  if (!table && !app.ui->storm_cells_window.card) return std::nullopt;
  StormCellsOutcome out;
  if (table) draw_storm_table(app, map, settings, feeds, accent, out);
  out.popover = draw_storm_cell_popover(app, settings, feeds);
  return out;
}

StormFollowOutcome draw_storm_follow(const AppUi& app, const AppMapState& map, const AppSettings& settings,
                                     const AppFeeds& feeds, Instant now, ImU32 accent) {
  return storm_follow_body(storm_follow_view(app, map, settings, feeds, now, accent));
}

std::optional<StormDigestOutcome> draw_storm_digest_window(AppUi& app) {
  bool& open = app.ui->digest.open;
  // Empty means the page was not open at all; once it is drawn, an outcome comes back even if
  // nothing was clicked.
  if (!open) return std::nullopt;
  return show_drawer_page(app.ui->drawer, kStormDigestTitle, open, 0, kStormDigestWidth,
                          [&] { return storm_digest_body(app.ui->digest); });
}

}  // namespace gustline
