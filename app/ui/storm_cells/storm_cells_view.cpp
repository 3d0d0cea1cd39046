/*
 * Works out what the storm cell window shows, without drawing: severities, row order, texts,
 * column widths, CSV, colours, and where the popover and the 3D crop go. storm_cells_window_view
 * starts each frame's view by rating the cells and sorting them; the drawing code then asks for
 * row texts and widths. Cells and severities run side by side by index, and a row order is a list
 * of such indices, so the cells are never moved. Nothing is kept between calls; everything comes
 * in through the arguments.
 */
#include "app/ui/storm_cells/storm_cells_view.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "app/pane/overlays/cell_symbols.hpp"
#include "app/pane/overlays/display_units.hpp"
#include "app/pane/overlays/radar_overlay_state.hpp"
#include "app/pane/time_labels.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/state/app_feeds.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/ui_state.hpp"
#include "app/ui/widgets/popover.hpp"
#include "app/pane/time_labels.hpp"
#include "app/tasks/layer_tickets.hpp"
#include "app/ui/storm_cells/storm_cards.hpp"
#include "dezova/features/radar_sites.hpp"
#include "base/number_text.hpp"
#include "base/numeric.hpp"
#include "dezova/features/radar_sites.hpp"

namespace gustline {
namespace {

// No value means there is no couplet result at all, while an empty list means a result that found
// none; the severity code receives the two apart.
std::optional<std::vector<SeverityPoint>> storm_cells_couplets(const AppMapState& app) {
  if (!app.radar_overlays || !app.radar_overlays->detections.couplets) return std::nullopt;
  std::vector<SeverityPoint> out;
  for (const auto& c : app.radar_overlays->detections.couplets->second) out.push_back({c.lon, c.lat, c.vrot});
  return out;
}

// The same split between no result and none found. Only the positions matter here, so the value of
// each point is set to 0.
std::optional<std::vector<SeverityPoint>> storm_cells_zdr(const AppMapState& app) {
  if (!app.radar_overlays || !app.radar_overlays->detections.zdr) return std::nullopt;
  std::vector<SeverityPoint> out;
  for (const auto& c : app.radar_overlays->detections.zdr->second.columns) out.push_back({c.lon, c.lat, 0});
  return out;
}

// A float key that is not a number counts as absent: "equal to everything"
// would break the sort's ordering.
std::optional<float> storm_cells_key(std::optional<float> v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

template <class T>
int storm_cells_three_way(T a, T b) {
  // Uses only "less than", so neither being less counts as equal. Floats have to pass
  // storm_cells_key first, as a NaN would look equal to every number.
  return a < b ? -1 : b < a ? 1 : 0;
}

// Present keys compared, absent last whatever the direction.
template <class T>
int storm_cells_optional(std::optional<T> a, std::optional<T> b, bool descending) {
  // Only the comparison of two present values is turned round. Descending, 55 against 48 gives 1,
  // turned to -1, so 55 comes first; a missing value stays behind both in either direction.
  if (a && b) {
    const int c = storm_cells_three_way(*a, *b);
    return descending ? -c : c;
  }
  if (a) return -1;
  if (b) return 1;
  return 0;
}

// Compares as unsigned bytes, so the order does not depend on whether the platform's char is
// signed. It is not a numeric order: "B10" comes before "B2", and "A1" before "A10" because the
// shorter one runs out first.
int storm_cells_bytes(std::string_view a, std::string_view b) {
  const auto n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return storm_cells_three_way(a.size(), b.size());
}

// For the CSV: a missing or non-finite value becomes an empty field, where the screen shows a
// dash.
std::string storm_cells_float(std::optional<float> v) {
  const auto k = storm_cells_key(v);
  return k ? base::plain_number(*k) : std::string();
}

std::string storm_cells_int(std::optional<std::int32_t> v) { return v ? fmt::format("{}", *v) : std::string(); }

// No decimals, ties to even on the stored value; "—" when absent.
std::string storm_cells_whole(std::optional<float> v) {
  const auto k = storm_cells_key(v);
  return k ? base::fixed_number(*k, 0) : std::string("—");
}

constexpr std::string_view kStormCellsZdrHover =
    "A ZDR column reaches above the freezing level here — the updraft is deep";

}  // namespace

// Gathers the inputs for the rating of the table's cells. Having no active pane counts the same as
// a live one, so the table can fill before a pane is there.
StormSeverityView storm_cells_severity_step(const AppMapState& app, const AppFeeds& feeds) {
  StormSeverityInput in;
  in.cells = feeds.feeds.cells.cells;
  const Pane* pane = storm_cells_active_pane(app);
  in.active_live_or_no_scan = !pane || storm_cells_live_on(*pane);
  in.probsevere = feeds.feeds.probsevere.current();
  in.couplets = storm_cells_couplets(app);
  in.zdr_columns = storm_cells_zdr(app);
  in.zdr_on = overlay_on(app.overlays, OverlayKind::ZdrColumns);
  return storm_severity_view(in);
}

// One severity per given cell, in the same order, so callers can index both lists alike. Unlike
// the step above it looks at neither the active pane nor the ZDR columns.
std::vector<std::uint8_t> storm_cell_severities(const AppMapState& app, const AppFeeds& feeds,
                                                std::span<const StormCell> cells) {
  const auto couplets = storm_cells_couplets(app);
  std::vector<std::uint8_t> out;
  out.reserve(cells.size());
  for (const StormCell& c : cells) out.push_back(storm_cell_severity(c, feeds.feeds.probsevere.current(), couplets));
  return out;
}

// Negative when cell a goes before cell b, with the direction already applied. Both indices must
// lie inside cells; a severity list that is too short is allowed and counts as 0.
int compare_storm_cells(std::span<const StormCell> cells, std::span<const std::uint8_t> severities,
                        StormCellSortColumn column, bool descending, std::size_t a, std::size_t b) {
  const StormCell& x = cells[a];
  const StormCell& y = cells[b];
  const auto sev = [&](std::size_t i) -> std::uint8_t { return i < severities.size() ? severities[i] : 0; };
  switch (column) {
    case StormCellSortColumn::Severity: {
      const int c = storm_cells_three_way(sev(a), sev(b));
      return descending ? -c : c;
    }
    case StormCellSortColumn::Id: {
      const int c = storm_cells_bytes(x.id, y.id);
      return descending ? -c : c;
    }
    case StormCellSortColumn::Range:
      return storm_cells_optional(storm_cells_key(x.range_nm), storm_cells_key(y.range_nm), descending);
    case StormCellSortColumn::MaxDbz:
      return storm_cells_optional(storm_cells_key(x.max_dbz), storm_cells_key(y.max_dbz), descending);
    case StormCellSortColumn::Top:
      return storm_cells_optional(storm_cells_key(x.top_kft), storm_cells_key(y.top_kft), descending);
    case StormCellSortColumn::Vil:
      return storm_cells_optional(storm_cells_key(x.vil), storm_cells_key(y.vil), descending);
    case StormCellSortColumn::Poh:
      // These percentages are whole numbers, so they need no check for NaN, unlike the float
      // columns.
      return storm_cells_optional(x.poh, y.poh, descending);
    case StormCellSortColumn::Posh:
      return storm_cells_optional(x.posh, y.posh, descending);
    case StormCellSortColumn::Hail:
      return storm_cells_optional(storm_cells_key(x.hail_in), storm_cells_key(y.hail_in), descending);
  }
  return 0;
}

std::vector<std::size_t> storm_table_row_order(std::span<const StormCell> cells,
                                               std::span<const std::uint8_t> severities,
                                               StormCellSortColumn column, bool descending) {
  std::vector<std::size_t> rows(cells.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  if (rows.size() < 2) return rows;
  // The sort is stable and equal cells compare as 0 in both directions, so ties keep the order of
  // the feed, and flipping the sort does not swap them.
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    return compare_storm_cells(cells, severities, column, descending, a, b) < 0;
  });
  return rows;
}

// Writes the figures in the units the header names, whatever the Units setting says. The arguments
// of the row format must keep the header's order of fourteen fields; a field added to one must be
// added to the other.
std::string write_storm_cells_csv(std::span<const StormCell> cells, std::span<const std::uint8_t> severities,
                                  std::span<const std::size_t> row_order) {
  constexpr std::string_view header =
      "severity,id,azimuth_deg,range_nm,movement_deg,movement_kt,max_dbz,top_kft,vil,poh,posh,hail_in,tvs,meso\n";
  std::string out;
  // A rough 64 bytes a row to save regrowing; longer rows still fit, as the string grows by
  // itself.
  out.reserve(header.size() + row_order.size() * 64);
  out += header;
  for (const std::size_t i : row_order) {
    // An index past the cells is left out rather than read out of bounds.
    if (i >= cells.size()) continue;
    const StormCell& c = cells[i];
    out += fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n", i < severities.size() ? severities[i] : 0,
                       c.id, storm_cells_float(c.azimuth_deg), storm_cells_float(c.range_nm),
                       storm_cells_float(c.movement_deg), storm_cells_float(c.movement_kt),
                       storm_cells_float(c.max_dbz), storm_cells_float(c.top_kft), storm_cells_float(c.vil),
                       storm_cells_int(c.poh), storm_cells_int(c.posh), storm_cells_float(c.hail_in),
                       c.tvs ? 1 : 0, c.meso ? 1 : 0);
  }
  return out;
}

// Runs from green through amber to red in two straight pieces that meet at 50. Severity 0 gives
// (60, 200, 60), 25 gives (157, 200, 60) with the fraction cut, 50 gives (255, 200, 60) and 100
// gives (255, 40, 40).
StormCellRgb storm_severity_colour(std::uint8_t severity) {
  const float s = static_cast<float>(severity) / 100.0f;
  float r = 0, g = 0, b = 0;
  if (s < 0.5f) {
    r = 60.0f + 390.0f * s, g = 200.0f, b = 60.0f;
  } else {
    const float t = 2.0f * (s - 0.5f);
    r = 255.0f, g = 200.0f - 160.0f * t, b = 60.0f - 20.0f * t;
  }
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
  return {byte(r), byte(g), byte(b)};
}

std::string column_sort_header_text(std::string_view label, bool sorted, bool descending) {
  std::string text(label);
  if (sorted) text += descending ? " ▼" : " ▲";
  return text;
}

// Makes the texts of one table row. The row is a place in the sorted order, not a cell index: with
// an order of {2, 0, 1}, row 0 shows cell 2. Neither the row nor the index it leads to is checked
// here, so the order must belong to these cells.
StormCellRowView storm_cell_row_view(const StormTableInput& in, std::size_t row) {
  StormCellRowView v;
  v.index = in.row_order[row];
  const StormCell& c = in.cells[v.index];
  v.key = storm_cell_key(c);
  v.severity = v.index < in.severities.size() ? in.severities[v.index] : 0;
  v.severity_colour = storm_severity_colour(v.severity);
  v.severity_text = fmt::format("{}", v.severity);
  v.id = c.id;
  const auto az = storm_cells_key(c.azimuth_deg), range = storm_cells_key(c.range_nm);
  // The cells come in nautical miles and knots; the screen speaks the Units setting.
  const ScreenUnit distance = screen_distance_unit(in.units), speed = screen_speed_unit(in.units);
  // Both parts must be present, or the whole position is a dash. The range goes from nautical
  // miles to kilometres and then to the screen's unit: 72 nm is 133 km.
  v.pos = az && range ? fmt::format("{}° {}{}", base::fixed_number(*az, 0),
                                    base::fixed_number(*range * 1.852 * distance.per_base, 0), distance.text)
                      : "—";
  const auto dir = storm_cells_key(c.movement_deg), kt = storm_cells_key(c.movement_kt);
  // Knots are brought to metres a second before the screen's unit is applied: 35 kt is about 18
  // m/s.
  v.moving = dir && kt ? fmt::format("{}° {}{}", base::fixed_number(*dir, 0),
                                     base::fixed_number(*kt / 1.943844 * speed.per_base, 0), speed.text)
                       : "—";
  v.dbz = storm_cells_whole(c.max_dbz);
  if (const auto top = storm_cells_key(c.top_kft)) {
    const ScreenUnit aloft = screen_aloft_unit(in.units);
    // Whole kft; tenths of a km, a km being three times as coarse.
    v.top = base::fixed_number(*top * aloft.per_base, aloft.per_base < 1 ? 1 : 0) + std::string(aloft.text);
  } else {
    v.top = "—";
  }
  v.vil = storm_cells_whole(c.vil);
  v.poh = c.poh ? fmt::format("{}", *c.poh) : "—";
  v.svr = c.posh ? fmt::format("{}", *c.posh) : "—";
  const auto hail = storm_cells_key(c.hail_in);
  // Inches to a tenth as the product gives them; whole millimetres in
  // metric. The unit rides with the number, as in every other column.
  if (!hail) v.hail = "—";
  else if (in.units == VelocityUnit::MetersPerSecond) v.hail = base::fixed_number(*hail * 25.4, 0) + "mm";
  else v.hail = base::fixed_number(*hail, 1) + "in";
  // Judged on the stored inches, not the shown text, so the same stone is strong in metric too;
  // 0.96 reads "1.0in" yet is not strong.
  v.hail_strong = hail && *hail >= 1.0f;
  if (in.history && !in.history->empty()) {
    if (auto it = in.history->find(v.key); it != in.history->end()) {
      v.peak_series = cell_sample_series(it->second, &CellSample::max_dbz);
      // The popup is offered only with samples to plot; an entry with an empty history gets none.
      v.trend_popup = !it->second.empty();
    }
  }
  if (c.tvs) v.flags.push_back({"TVS", {235, 70, 70}, {}});
  if (in.near_zdr && !in.near_zdr->empty() && in.near_zdr->contains(v.key))
    v.flags.push_back({"Z▲", {120, 230, 160}, kStormCellsZdrHover});
  if (c.meso) v.flags.push_back({"MESO", {235, 160, 60}, {}});
  // From a product read only in part: figures here may be missing.
  if (!c.partial.empty()) v.flags.push_back({"PARTIAL", {230, 170, 40}, c.partial});
  return v;
}

// Each column takes the widest of its header and its row texts. The text measure is passed in, so
// the sizes can be worked out without touching the drawing library here.
std::array<float, kStormTableColumns> storm_table_column_widths(std::span<const StormCellRowView> rows,
                                                                StormCellSortColumn sorted,
                                                                const StormTableMeasure& measure,
                                                                float frame_padding_x, float tag_spacing) {
  std::array<float, kStormTableColumns> w{};
  for (std::size_t c = 0; c < kStormTableColumns; ++c) {
    const StormTableColumn& col = kStormTableColumnList[c];
    // Only the sorted column's button carries the arrow: room for nine
    // arrows would not leave the twelve columns inside the drawer.
    w[c] = col.sort ? measure(column_sort_header_text(col.label, col.sort == sorted, true)) + 2 * frame_padding_x
                    : measure(col.label);
  }
  // The trend column holds a drawing instead of text, so its fixed width is the least it may have.
  w[10] = std::max(w[10], kStormTableTrendWidth);
  for (const StormCellRowView& r : rows) {
    const std::array<const std::string*, 10> texts{&r.severity_text, &r.id,  &r.pos, &r.moving, &r.dbz,
                                                   &r.top,           &r.vil, &r.poh, &r.svr,    &r.hail};
    // These ten texts must stand in the order of columns 0 to 9; columns 10 and 11, the trend and
    // the tags, are handled apart.
    for (std::size_t c = 0; c < texts.size(); ++c) w[c] = std::max(w[c], measure(*texts[c]));
    float tags = 0;
    // Tags 20, 18 and 34 wide with a spacing of 4 need 20 + 22 + 38 = 80.
    for (std::size_t t = 0; t < r.flags.size(); ++t) tags += (t ? tag_spacing : 0.0f) + measure(r.flags[t].text);
    w[11] = std::max(w[11], tags);
  }
  // Rounded up, as a width cut by a fraction could clip the last letter.
  for (float& v : w) v = std::ceil(v);
  return w;
}

std::string storm_table_summary_text(std::size_t cells) { return fmt::format("{} cells", cells); }

// Chooses where the popover opens after a table pick and which screen point the cell should fly
// to, so that table, popover and cell do not cover each other when there is room.
StormPickPlacement storm_pick_placement(const PaneRect& pane, const PaneRect& work, float table_right,
                                        float row_y) {
  constexpr float kGap = 10;
  const float w = kStormCellPopoverWidth, h = kStormCellPopoverHeight;
  StormPickPlacement out;
  out.pane = pane;
  const float free_left = std::max(table_right + kGap, work.min_x), free_right = work.max_x;
  float cell_left = free_left, cell_right = free_right;
  const PaneRect footprint = storm_cell_footprint({0, 0});
  // The footprint is 70 points wide, so the space right of the table must hold the popover plus
  // 80. Then the popover takes the right edge and the cell gets the middle of what is left between
  // the two.
  if (free_right - free_left >= w + kGap + footprint.width()) {
    out.popover = {free_right - w, work.min_y + kGap};
    cell_right = free_right - w - kGap;
  } else {
    // With too little room the popover lies over the table, its right edge on the table's and its
    // top at the clicked row. A height that is not finite uses the top of the work area, since
    // clamping does not mend a NaN.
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

PaneRect storm_cell_footprint(ScreenPoint cell) {
  // The ring (6 points) round a click up to 14 points off its centre, and
  // the identifier right of it.
  return {cell.x - 22, cell.y - 36, cell.x + 48, cell.y + 22};
}

PaneRect storm_cell_ring_box(ScreenPoint cell) {
  // Leaves out the identifier: a cell at (0, 0) gets the square from -22 to 22 both ways, while
  // the footprint reaches 48 to the right and 36 up.
  const PaneRect f = storm_cell_footprint(cell);
  return {f.min_x, cell.y - 22, cell.x + 22, f.max_y};
}

// Tries places in order of preference and loosens the rules step by step: clear of everything,
// then covering part of the identifier, then covering the boxes to keep clear. For a cell at (500,
// 400) and a 300 by 200 card in a 1000 by 800 area, the right side gives (556, 300) and is taken.
// At x = 800 it would end at 1156, so the left side, at 470, is used.
std::array<float, 2> storm_card_beside(ScreenPoint cell, const PaneRect& work, std::span<const PaneRect> keep_clear,
                                       float w, float h) {
  constexpr float kGap = 8;
  const PaneRect around = storm_cell_footprint(cell);
  const auto meets = [](const PaneRect& a, const PaneRect& b) {
    // Boxes that only touch along an edge do not count as overlapping.
    return a.min_x < b.max_x && b.min_x < a.max_x && a.min_y < b.max_y && b.min_y < a.max_y;
  };
  const auto clamp_x = [&](float x) { return std::clamp(x, work.min_x, std::max(work.min_x, work.max_x - w)); };
  const auto clamp_y = [&](float y) { return std::clamp(y, work.min_y, std::max(work.min_y, work.max_y - h)); };
  // Right, left, below, above: level with the cell, or across it; below and
  // above also pushed right of each box to keep clear, as the table leaves
  // the map on its right.
  std::vector<std::array<float, 2>> places{{around.max_x + kGap, clamp_y(cell.y - h / 2)},
                                           {around.min_x - kGap - w, clamp_y(cell.y - h / 2)}};
  for (const float y : {around.max_y + kGap, around.min_y - kGap - h}) {
    places.push_back({clamp_x(cell.x - w / 2), y});
    for (const PaneRect& k : keep_clear) places.push_back({clamp_x(std::max(cell.x - w / 2, k.max_x + kGap)), y});
  }
  const auto box_of = [&](const std::array<float, 2>& p) { return PaneRect{p[0], p[1], p[0] + w, p[1] + h}; };
  const auto inside = [&](const PaneRect& b) {
    return b.min_x >= work.min_x && b.max_x <= work.max_x && b.min_y >= work.min_y && b.max_y <= work.max_y;
  };
  const auto fits = [&](const std::array<float, 2>& p, const PaneRect& cell_box, bool keep) {
    const PaneRect b = box_of(p);
    if (!inside(b) || meets(b, cell_box)) return false;
    return !keep || std::ranges::none_of(keep_clear, [&](const PaneRect& k) { return meets(b, k); });
  };
  for (const auto& p : places)
    if (fits(p, around, true)) return p;
  // The map right of a wide table can be a little narrower than the card
  // and the whole footprint: the card then gives up the end of the
  // identifier, not the table (which the user opened to read) nor the ring.
  const PaneRect ring = storm_cell_ring_box(cell);
  // Here the sideways position is held inside too, which pushes the card towards the cell. With
  // the cell at 700, a card 320 wide and an area ending at 1050, the card moves from 756 to 730,
  // still clear of the ring's edge at 722.
  for (const float x : {clamp_x(around.max_x + kGap), clamp_x(around.min_x - kGap - w)})
    if (const std::array<float, 2> p{x, clamp_y(cell.y - h / 2)}; fits(p, ring, true)) return p;
  for (const auto& p : places)
    if (fits(p, around, false)) return p;
  // A work area too small for the card beside the cell: right of it, held inside.
  return {clamp_x(places[0][0]), places[0][1]};
}

// Maps an offset from the radar to a slice of a 300 km wide axis, as fractions from 0 to 1. The
// slice is 0.2 long, or 60 km: an offset of 30 gives {0.5, 0.7}. An offset that is not finite
// keeps the whole axis.
std::array<float, 2> scale_pm150_pair(double offset_km) {
  if (!std::isfinite(offset_km)) return {0, 1};
  const float u = std::clamp(static_cast<float>((offset_km + 150.0) / 300.0), 0.0f, 1.0f);
  // Near an end the slice slides inwards rather than shrinking, so at 140 km it is {0.8, 1}.
  if (u - 0.1f < 0) return {0, 0.2f};
  if (u + 0.1f > 1) return {0.8f, 1};
  return {u - 0.1f, u + 0.1f};
}

// Gives the crop as low and high fractions for east, north and height, in that order. Without a
// known site or a finite cell position the box stays whole; the height is never cut.
std::array<float, 6> storm_crop_box(const StormCell& cell, const std::optional<std::string>& site) {
  const dezova::RadarSite* s = site ? dezova::find_radar_site(*site) : nullptr;
  if (!s || !storm_cell_finite(cell)) return {0, 1, 0, 1, 0, 1};
  // A degree is taken as 111 km, and a degree of longitude shrinks with the cosine of the site's
  // latitude. Half a degree north is 55.5 km, which crops to about {0.585, 0.785}.
  const double east = (cell.lon - s->lon) * 111.0 * std::cos(s->lat * base::kRadPerDeg);
  const double north = (cell.lat - s->lat) * 111.0;
  const auto ew = scale_pm150_pair(east), ns = scale_pm150_pair(north);
  return {ew[0], ew[1], ns[0], ns[1], 0, 1};
}

std::vector<ShapeColour> storm_ring_colours(std::span<const StormCell> cells,
                                            std::span<const std::uint8_t> severities) {
  std::vector<ShapeColour> out;
  out.reserve(cells.size());
  // Each cell adds exactly one colour, so the result can be indexed like the cells. A category
  // other than 0 wins over the severity colour.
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

// An empty text means there is nothing to warn about: either no record for this feed or one that
// is not stale. The table takes any other text as the sign to dim its rows.
std::string storm_cells_stale_text(const AppFeeds& feeds, base::SysTime now, const date::time_zone* zone) {
  const LayerSlot slot = layer_slot_of(layer_request::StormCells{});
  const FeedFreshness* feed = feeds.freshness.find(slot);
  if (!feed) return {};
  const auto stale = feed_staleness(slot, *feed, now);
  return stale ? stale_feed_text(*stale, now, zone) : std::string();
}

// Builds the frame's view, or nothing when the table is closed and no cell is selected. The two
// parts are independent, so a card stays up after the table is closed.
std::optional<StormCellsWindowView> storm_cells_window_view(const AppUi& app, const AppMapState& map,
                                                            const AppSettings& settings, const AppFeeds& feeds,
                                                            ImU32 accent, std::optional<base::SysTime> now) {
  const StormCellWindowState& state = app.ui->storm_cells_window;
  if (!state.open && !state.card) return std::nullopt;
  StormCellsWindowView out;
  out.accent = accent;
  const VelocityUnit units = settings.settings.velocity_unit;
  const auto& history = feeds.feeds.cells.history;
  if (state.open) {
    StormCellsWindowView::Table& table = out.table.emplace();
    table.severity = storm_cells_severity_step(map, feeds);
    table.row_order = storm_table_row_order(table.severity.cells, table.severity.severities, state.sort_column,
                                            state.sort_descending);
    // Points into the feeds rather than copying, so the view must not outlive them or be kept
    // while they change.
    table.history = &history;
    table.units = units;
    table.pane_count = map.panes.size();
    table.active_pane = map.active_pane;
    // Only a Level II site's cells are fetched; another's never come.
    if (map.active_pane < map.panes.size())
      if (const Pane& pane = map.panes[map.active_pane]; pane.site && dezova::is_not_tdwr_or_dwd_site(*pane.site))
        table.feed = feed_list_note(feeds.freshness, layer_slot_of(layer_request::StormCells{}), "Storm cells",
                                    app.frame_times.wall, site_time_zone(pane.site, settings.settings.time_display));
    // Without a current time the age of the feed cannot be judged, and the table then carries no
    // stale warning.
    if (now) {
      const Pane* pane = storm_cells_active_pane(map);
      table.stale = storm_cells_stale_text(
          feeds, *now, site_time_zone(pane ? pane->site : std::nullopt, settings.settings.time_display));
    }
  }
  if (state.card) {
    StormCellsWindowView::Popover& popover = out.popover.emplace();
    popover.cell = *state.card;
    popover.placeable = storm_cell_finite(*state.card);
    const auto& tracked = feeds.feeds.cells.tracked;
    // Compared by key, since the card holds the cell as it was when picked, and the followed
    // cell's figures may have moved on since.
    popover.following = tracked && storm_cell_key(tracked->cell) == storm_cell_key(*state.card);
    if (const auto found = history.find(storm_cell_key(*state.card)); found != history.end())
      popover.history = found->second;
    popover.units = units;
  }
  return out;
}

}  // namespace gustline
