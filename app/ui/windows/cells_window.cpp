/*
 * Lays out the table of tracked storm cells and provides the sorting, CSV text and severity
 * colours that go with it. The caller passes the cells, their severities and a row order of
 * indices into the cells; each index becomes a row view of ready text, the column widths are
 * measured over all views, and only the rows in sight are submitted. A header click changes the
 * window state, while a row click or an export comes back in the outcome. Severities run parallel
 * to the cells, and one that is absent counts as 0.
 */
#include "app/ui/windows/cells_window.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>
#include <imgui_internal.h>

#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"
#include "app/ui/windows/storm_cards.hpp"
#include "app/ui/windows/value_widgets.hpp"
#include "base/number_text.hpp"

namespace gustline {
namespace {

// A float key that is not a number counts as absent: "equal to everything"
// would break the sort's ordering.
std::optional<float> cells_window_key(std::optional<float> v) {
  // Infinities are dropped along with NaN, so such a value sorts last, shows as a dash in the
  // table and leaves its CSV field empty.
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

// Built on `<` alone, so a NaN would compare equal to everything; float keys go through
// `cells_window_key` first.
template <class T>
int cells_window_three_way(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

// Present keys compared, absent last whatever the direction.
template <class T>
int cells_window_optional(std::optional<T> a, std::optional<T> b, bool descending) {
  // Only the comparison of two present values is reversed. The keys 50, absent, 60 come out as 60,
  // 50, absent when descending and as 50, 60, absent when ascending.
  if (a && b) {
    const int c = cells_window_three_way(*a, *b);
    return descending ? -c : c;
  }
  if (a) return -1;
  if (b) return 1;
  return 0;
}

// Bytes are compared as unsigned, so the order does not depend on whether plain `char` is signed.
// When one id is a prefix of the other the shorter comes first: "A1", "A10", "A2".
int cells_window_bytes(std::string_view a, std::string_view b) {
  const auto n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return cells_window_three_way(a.size(), b.size());
}

std::string cells_window_float(std::optional<float> v) {
  const auto k = cells_window_key(v);
  return k ? base::plain_number(*k) : std::string();
}

// An absent value leaves the field empty, which keeps it apart from a real 0.
std::string cells_window_int(std::optional<std::int32_t> v) { return v ? fmt::format("{}", *v) : std::string(); }

// No decimals, ties to even on the stored value; "—" when absent.
std::string cells_window_whole(std::optional<float> v) {
  const auto k = cells_window_key(v);
  return k ? base::fixed_number(*k, 0) : std::string("—");
}

ImVec4 cells_window_colour(const StormCellRgb& c) {
  return ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
}

// Takes the text by its two ends, so the view need not be null-terminated, and a percent sign is
// printed as it stands.
void cells_window_text(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

void cells_window_coloured(std::string_view text, const StormCellRgb& c) {
  ImGui::PushStyleColor(ImGuiCol_Text, cells_window_colour(c));
  cells_window_text(text);
  ImGui::PopStyleColor();
}

constexpr StormCellRgb kCellsWindowAmber{240, 170, 60};
constexpr std::string_view kCellsWindowSevHover =
    "Severity 0–100: ProbSevere, rotation (Vrot) and hail size blended, nudged by the radar's TVS/MESO flags";
constexpr std::string_view kCellsWindowTrendHover =
    "Peak reflectivity over the volumes this cell has been tracked for — whether it is strengthening or falling "
    "apart";
constexpr std::string_view kCellsWindowZdrHover =
    "A ZDR column reaches above the freezing level here — the updraft is deep";

// `sort` is empty for a column whose header is plain text; the others get a sort button.
struct CellsWindowColumn {
  const char* label;
  std::optional<StormCellSortColumn> sort;
};
// The position here is the table's column index, and other code relies on it by number:
// `cells_window_row` fills columns 0 to 11 and `storm_table_column_widths` treats 10 and 11 apart.
// Moving an entry means changing both.
constexpr std::array<CellsWindowColumn, kStormTableColumns> kCellsWindowColumns{{
    {"Sev", StormCellSortColumn::Severity},
    {"ID", StormCellSortColumn::Id},
    {"Pos", StormCellSortColumn::Range},
    {"Moving", std::nullopt},
    {"dBZ", StormCellSortColumn::MaxDbz},
    {"Top", StormCellSortColumn::Top},
    {"VIL", StormCellSortColumn::Vil},
    {"POH", StormCellSortColumn::Poh},
    {"SVR", StormCellSortColumn::Posh},
    {"Hail", StormCellSortColumn::Hail},
    {"Trend", std::nullopt},
    {"Flags", std::nullopt},
}};
// The width is both the sparkline's box and the least width of its column; the height has to stay
// within the 20 point row.
constexpr float kCellsWindowTrendWidth = 60, kCellsWindowTrendHeight = 16;
constexpr float kCellsWindowTagSpacing = 4;

void cells_window_trend_popup(const StormCellRowView& row, const std::vector<CellSample>& history) {
  ImGui::BeginTooltip();
  cells_window_text(fmt::format("{} over {} volumes", row.id, history.size()));
  const std::array<CellHistoryPlot, 3> plots{{{"Peak dBZ", &CellSample::max_dbz, IM_COL32(240, 170, 60, 255)},
                                              {"VIL", &CellSample::vil, IM_COL32(120, 200, 240, 255)},
                                              {"Top (kft)", &CellSample::top_kft, IM_COL32(150, 230, 170, 255)}}};
  draw_cell_history_plots(history, plots, 160, 26);
  ImGui::EndTooltip();
}

void cells_window_row(const StormTableInput& in, const StormCellRowView& row, std::size_t r,
                      StormTableOutcome& out) {
  ImGui::TableNextRow(0, 20);
  ImGui::TableSetColumnIndex(0);
  // Every row uses the label "##row", so the row number is what keeps their ids apart.
  ImGui::PushID(static_cast<int>(r));
  // One selectable over the whole row senses the click; it is never drawn as selected.
  const bool clicked = ImGui::Selectable("##row", false,
                                         ImGuiSelectableFlags_SpanAllColumns | ImGuiSelectableFlags_AllowItemOverlap,
                                         ImVec2(0, 20));
  note_last_item("row " + row.key);
  // Goes back onto the selectable's line, so the severity text is drawn over it rather than below.
  ImGui::SameLine(0, 0);
  cells_window_coloured(row.severity_text, row.severity_colour);
  note_last_item("sev " + row.key);
  hover_text(kCellsWindowSevHover);
  const std::array<const std::string*, 8> plain{&row.id,  &row.pos, &row.moving, &row.dbz,
                                                &row.top, &row.vil, &row.poh,    &row.svr};
  // These eight texts fill columns 1 to 8 in order; the severity before them and the hail after
  // them are drawn apart because they can be coloured.
  for (std::size_t c = 0; c < plain.size(); ++c) {
    ImGui::TableSetColumnIndex(static_cast<int>(c + 1));
    cells_window_text(*plain[c]);
  }
  ImGui::TableSetColumnIndex(9);
  if (row.hail_strong)
    cells_window_coloured(row.hail, kCellsWindowAmber);
  else
    cells_window_text(row.hail);
  ImGui::TableSetColumnIndex(10);
  const bool hovered = draw_sparkline(row.peak_series, IM_COL32(240, 170, 60, 255), kCellsWindowTrendWidth,
                                      kCellsWindowTrendHeight);
  // The view carries just the peak series, so the full samples are looked up again for the popup,
  // and only for the row under the pointer.
  if (hovered && row.trend_popup && in.history) {
    if (auto it = in.history->find(row.key); it != in.history->end()) cells_window_trend_popup(row, it->second);
  }
  ImGui::TableSetColumnIndex(11);
  // SameLine is skipped before the first tag, which has to start at the cell's own cursor.
  bool first = true;
  for (const StormCellFlagTag& tag : row.flags) {
    if (!first) ImGui::SameLine(0, kCellsWindowTagSpacing);
    first = false;
    cells_window_coloured(tag.text, tag.colour);
    note_last_item(fmt::format("tag {} {}", row.key, tag.text));
    hover_text(tag.hover);
  }
  // What of the tags cell shows: the column's clip within the table's.
  const ImRect shown = ImGui::GetCurrentWindow()->ClipRect;
  note_text_at("flags cell " + row.key, shown.Min, shown.Max);
  ImGui::PopID();
  // The cell's key is handed back rather than its row number, so the pick still names the same
  // cell after a new sort.
  if (clicked) out.picked_key = row.key;
}

void cells_window_sort_button(const CellsWindowColumn& col, StormCellWindowState& state) {
  // The header works on a plain byte, so the column is copied out and written back only on a
  // click, while the direction is changed in place. `col.sort` must be set here.
  auto sorted = static_cast<std::uint8_t>(state.sort_column);
  if (column_sort_header(col.label, static_cast<std::uint8_t>(*col.sort), sorted, state.sort_descending))
    state.sort_column = static_cast<StormCellSortColumn>(sorted);
}

}  // namespace

// Negative means that `a` stands before `b` in the chosen direction, 0 that the key does not
// separate them. Both indices must lie within `cells`.
int compare_storm_cells(std::span<const StormCell> cells, std::span<const std::uint8_t> severities,
                        StormCellSortColumn column, bool descending, std::size_t a, std::size_t b) {
  const StormCell& x = cells[a];
  const StormCell& y = cells[b];
  const auto sev = [&](std::size_t i) -> std::uint8_t { return i < severities.size() ? severities[i] : 0; };
  switch (column) {
    case StormCellSortColumn::Severity: {
      const int c = cells_window_three_way(sev(a), sev(b));
      return descending ? -c : c;
    }
    case StormCellSortColumn::Id: {
      const int c = cells_window_bytes(x.id, y.id);
      return descending ? -c : c;
    }
    case StormCellSortColumn::Range:
      return cells_window_optional(cells_window_key(x.range_nm), cells_window_key(y.range_nm), descending);
    case StormCellSortColumn::MaxDbz:
      return cells_window_optional(cells_window_key(x.max_dbz), cells_window_key(y.max_dbz), descending);
    case StormCellSortColumn::Top:
      return cells_window_optional(cells_window_key(x.top_kft), cells_window_key(y.top_kft), descending);
    case StormCellSortColumn::Vil:
      return cells_window_optional(cells_window_key(x.vil), cells_window_key(y.vil), descending);
    case StormCellSortColumn::Poh:
      // Whole numbers need no finite check, so both chances are compared as stored.
      return cells_window_optional(x.poh, y.poh, descending);
    case StormCellSortColumn::Posh:
      return cells_window_optional(x.posh, y.posh, descending);
    case StormCellSortColumn::Hail:
      return cells_window_optional(cells_window_key(x.hail_in), cells_window_key(y.hail_in), descending);
  }
  return 0;
}

// Returns indices and leaves the cells where they are. The stable sort keeps equal cells in their
// input order in both directions: severities 40, 70, 40 give 1, 0, 2 descending and 0, 2, 1
// ascending.
std::vector<std::size_t> storm_table_row_order(std::span<const StormCell> cells,
                                               std::span<const std::uint8_t> severities,
                                               StormCellSortColumn column, bool descending) {
  std::vector<std::size_t> rows(cells.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  if (rows.size() < 2) return rows;
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    return compare_storm_cells(cells, severities, column, descending, a, b) < 0;
  });
  return rows;
}

// Rows follow `row_order`, so the text has the order the table shows. The fourteen header names
// and the fourteen values of the format call must stay in step.
std::string write_storm_cells_csv(std::span<const StormCell> cells, std::span<const std::uint8_t> severities,
                                  std::span<const std::size_t> row_order) {
  constexpr std::string_view header =
      "severity,id,azimuth_deg,range_nm,movement_deg,movement_kt,max_dbz,top_kft,vil,poh,posh,hail_in,tvs,meso\n";
  std::string out;
  out.reserve(header.size() + row_order.size() * 64);
  out += header;
  for (const std::size_t i : row_order) {
    // An index past the cells is passed over here, while `storm_cell_row_view` expects valid ones.
    if (i >= cells.size()) continue;
    const StormCell& c = cells[i];
    out += fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n", i < severities.size() ? severities[i] : 0,
                       c.id, cells_window_float(c.azimuth_deg), cells_window_float(c.range_nm),
                       cells_window_float(c.movement_deg), cells_window_float(c.movement_kt),
                       cells_window_float(c.max_dbz), cells_window_float(c.top_kft), cells_window_float(c.vil),
                       cells_window_int(c.poh), cells_window_int(c.posh), cells_window_float(c.hail_in),
                       c.tvs ? 1 : 0, c.meso ? 1 : 0);
  }
  return out;
}

// Two linear ramps that meet at 50: 0 gives (60, 200, 60), 50 gives (255, 200, 60), 75 gives (255,
// 120, 50) and 100 gives (255, 40, 40).
StormCellRgb storm_severity_colour(std::uint8_t severity) {
  const float s = static_cast<float>(severity) / 100.0f;
  float r = 0, g = 0, b = 0;
  if (s < 0.5f) {
    r = 60.0f + 390.0f * s, g = 200.0f, b = 60.0f;
  } else {
    const float t = 2.0f * (s - 0.5f);
    r = 255.0f, g = 200.0f - 160.0f * t, b = 60.0f - 20.0f * t;
  }
  // A severity above 100 drives green and blue below zero, and converting a negative float to an
  // unsigned byte is undefined, so the clamp comes first. Fractions are cut off: 25 gives a red of
  // 157.5, stored as 157.
  const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
  return {byte(r), byte(g), byte(b)};
}

std::string column_sort_header_text(std::string_view label, bool sorted, bool descending) {
  std::string text(label);
  if (sorted) text += descending ? " ▼" : " ▲";
  return text;
}

namespace {
bool cells_window_header(const char* label, std::uint8_t column, std::uint8_t& sorted, bool& descending,
                         bool new_descending) {
  // Read before the click is handled, so the arrow drawn in this call still shows the old state.
  const bool is_sorted = sorted == column;
  // The label stays the button's identity while its arrow changes.
  const std::string text = column_sort_header_text(label, is_sorted, descending) + "###sort_" + label;
  const bool clicked = ImGui::Button(text.c_str());
  note_last_item(label);
  if (!clicked) return false;
  // A second click on the sorted column flips its direction; a click on another column selects it
  // and starts from `new_descending`, whatever the previous direction was.
  if (is_sorted) {
    descending = !descending;
  } else {
    sorted = column;
    descending = new_descending;
  }
  return true;
}
}  // namespace

// A newly chosen column starts descending, with the largest values on top.
bool column_sort_header(const char* label, std::uint8_t column, std::uint8_t& sorted, bool& descending) {
  return cells_window_header(label, column, sorted, descending, true);
}

// The same button for columns that read best from the smallest value up. Its arguments stand in a
// different order from `column_sort_header`.
bool column_sort_header_ascending(std::uint8_t& sorted, bool& descending, const char* label, std::uint8_t column) {
  return cells_window_header(label, column, sorted, descending, false);
}

// `row` is a place in `row_order`, and the index found there must lie within the cells, as neither
// is checked.
StormCellRowView storm_cell_row_view(const StormTableInput& in, std::size_t row) {
  StormCellRowView v;
  v.index = in.row_order[row];
  const StormCell& c = in.cells[v.index];
  v.key = storm_cell_key(c);
  v.severity = v.index < in.severities.size() ? in.severities[v.index] : 0;
  v.severity_colour = storm_severity_colour(v.severity);
  v.severity_text = fmt::format("{}", v.severity);
  v.id = c.id;
  const auto az = cells_window_key(c.azimuth_deg), range = cells_window_key(c.range_nm);
  // Half a position says little, so a missing bearing or range turns the whole text into a dash;
  // the movement below follows the same rule.
  v.pos = az && range ? fmt::format("{}° {}nm", base::fixed_number(*az, 0), base::fixed_number(*range, 0)) : "—";
  const auto dir = cells_window_key(c.movement_deg), kt = cells_window_key(c.movement_kt);
  v.moving = dir && kt ? fmt::format("{}° {}kt", base::fixed_number(*dir, 0), base::fixed_number(*kt, 0)) : "—";
  v.dbz = cells_window_whole(c.max_dbz);
  v.top = cells_window_whole(c.top_kft);
  v.vil = cells_window_whole(c.vil);
  v.poh = c.poh ? fmt::format("{}", *c.poh) : "—";
  v.svr = c.posh ? fmt::format("{}", *c.posh) : "—";
  const auto hail = cells_window_key(c.hail_in);
  v.hail = hail ? base::fixed_number(*hail, 1) : "—";
  // Tested on the stored value rather than on the rounded text.
  v.hail_strong = hail && *hail >= 1.0f;
  if (in.history && !in.history->empty()) {
    // Without a history entry the series stays empty, so the sparkline shows "no data" and no
    // popup opens.
    if (auto it = in.history->find(v.key); it != in.history->end()) {
      v.peak_series = cell_sample_series(it->second, &CellSample::max_dbz);
      v.trend_popup = !it->second.empty();
    }
  }
  // The order of these pushes is the order in which the tags are drawn and measured.
  if (c.tvs) v.flags.push_back({"TVS", {235, 70, 70}, {}});
  if (in.near_zdr && !in.near_zdr->empty() && in.near_zdr->contains(v.key))
    v.flags.push_back({"Z▲", {120, 230, 160}, kCellsWindowZdrHover});
  if (c.meso) v.flags.push_back({"MESO", {235, 160, 60}, {}});
  return v;
}

// Takes the text measurement as a function, so the widths can be worked out without an ImGui
// context. Each column ends up at least as wide as its header and its widest cell.
std::array<float, kStormTableColumns> storm_table_column_widths(std::span<const StormCellRowView> rows,
                                                                StormCellSortColumn sorted,
                                                                const StormTableMeasure& measure,
                                                                float frame_padding_x, float tag_spacing) {
  std::array<float, kStormTableColumns> w{};
  for (std::size_t c = 0; c < kStormTableColumns; ++c) {
    const CellsWindowColumn& col = kCellsWindowColumns[c];
    // Only the sorted column's button carries the arrow: room for nine
    // arrows would not leave the twelve columns inside the drawer.
    w[c] = col.sort ? measure(column_sort_header_text(col.label, col.sort == sorted, true)) + 2 * frame_padding_x
                    : measure(col.label);
  }
  w[10] = std::max(w[10], kCellsWindowTrendWidth);
  for (const StormCellRowView& r : rows) {
    // The position in this list is the column index, so it must follow the first ten entries of
    // `kCellsWindowColumns`.
    const std::array<const std::string*, 10> texts{&r.severity_text, &r.id,  &r.pos, &r.moving, &r.dbz,
                                                   &r.top,           &r.vil, &r.poh, &r.svr,    &r.hail};
    for (std::size_t c = 0; c < texts.size(); ++c) w[c] = std::max(w[c], measure(*texts[c]));
    float tags = 0;
    // Spacing counts only between tags: widths of 20, 14 and 30 with a spacing of 4 need 72.
    for (std::size_t t = 0; t < r.flags.size(); ++t) tags += (t ? tag_spacing : 0.0f) + measure(r.flags[t].text);
    w[11] = std::max(w[11], tags);
  }
  // Rounded up, since a fixed column a fraction too narrow would clip its text.
  for (float& v : w) v = std::ceil(v);
  return w;
}

std::string storm_table_summary_text(std::size_t cells) { return fmt::format("{} cells", cells); }

StormTableOutcome storm_table_body(const StormTableInput& in, StormCellWindowState& state) {
  StormTableOutcome out;
  if (in.cells.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    cells_window_text("No tracked storm cells for this site right now.");
    ImGui::PopStyleColor();
    cells_window_text("Cells come from the radar's own storm-tracking product (SCIT).");
    return out;
  }
  // The summary line: the count in the accent, the hint, the export pair at the right.
  ImGui::PushStyleColor(ImGuiCol_Text, in.accent);
  cells_window_text(storm_table_summary_text(in.cells.size()));
  ImGui::PopStyleColor();
  note_last_item("summary");
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  cells_window_text("· click a row to fly there");
  ImGui::PopStyleColor();
  ImGui::SameLine();
  const float right = ImGui::GetContentRegionAvail().x;
  // Two labels, the left and right frame padding of two buttons and one gap between them. When the
  // rest of the line is narrower than this the cursor stays put, and the buttons follow the hint
  // directly.
  const float buttons = ImGui::CalcTextSize("Copy CSVSave CSV…").x + ImGui::GetStyle().FramePadding.x * 4 +
                        ImGui::GetStyle().ItemSpacing.x;
  if (right > buttons) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + right - buttons);
  out.csv = show_csv_export_buttons(
      kStormCellsCsv, [&] { return write_storm_cells_csv(in.cells, in.severities, in.row_order); });

  // Views are made for all rows, even those out of sight, because the widths are measured over
  // them; measuring just the visible ones would make columns jump while scrolling.
  std::vector<StormCellRowView> rows;
  rows.reserve(in.row_order.size());
  for (std::size_t r = 0; r < in.row_order.size(); ++r) rows.push_back(storm_cell_row_view(in, r));
  const ImGuiStyle& style = ImGui::GetStyle();
  const auto widths = storm_table_column_widths(
      rows, state.sort_column, [](std::string_view t) { return ImGui::CalcTextSize(t.data(), t.data() + t.size()).x; },
      style.FramePadding.x, kCellsWindowTagSpacing);
  // Every column is as wide as its content over all rows, with a narrow cell
  // padding, so the twelve fit the drawer's 720 points and the tags show
  // whole. Only a table wider than its window scrolls sideways, rather than
  // cutting its last column at the window's edge.
  const ImVec2 kCellPadding(1, 2);
  float total = 0;
  for (const float v : widths) total += v + 2 * kCellPadding.x;
  ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_NoPadOuterX;
  // The vertical scroll bar's width is set aside first. Widths adding up to 680 make a total of
  // 704 with padding, which fits 720 points less a 14 point bar, so no sideways scrolling is
  // turned on.
  if (total > ImGui::GetContentRegionAvail().x - style.ScrollbarSize) flags |= ImGuiTableFlags_ScrollX;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, kCellPadding);
  const bool table = ImGui::BeginTable("storm_cells", static_cast<int>(kCellsWindowColumns.size()), flags);
  // Popped before the early return, so the style stack stays balanced whether or not the table
  // opens; EndTable is due only when it did.
  ImGui::PopStyleVar();
  if (!table) return out;
  // The frozen header row and the columns must be declared before the first row is submitted.
  ImGui::TableSetupScrollFreeze(0, 1);
  for (std::size_t c = 0; c < kCellsWindowColumns.size(); ++c)
    ImGui::TableSetupColumn(kCellsWindowColumns[c].label,
                            ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize, widths[c]);
  ImGui::TableNextRow(ImGuiTableRowFlags_Headers, 22);
  for (std::size_t c = 0; c < kCellsWindowColumns.size(); ++c) {
    ImGui::TableSetColumnIndex(static_cast<int>(c));
    const CellsWindowColumn& col = kCellsWindowColumns[c];
    if (col.sort) {
      // A click changes `state` alone. The rows below were already built from `in.row_order`, so
      // the new order shows once the caller passes one sorted by the new state.
      cells_window_sort_button(col, state);
    } else {
      cells_window_text(col.label);
      if (c == 10) hover_text(kCellsWindowTrendHover);
    }
  }
  ImGuiListClipper clipper;
  // The clipper works out which rows are in sight from this height, so it has to change together
  // with the 20 in `cells_window_row`.
  clipper.Begin(static_cast<int>(in.row_order.size()), 20 + ImGui::GetStyle().ItemSpacing.y);
  while (clipper.Step())
    for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r)
      cells_window_row(in, rows[static_cast<std::size_t>(r)], static_cast<std::size_t>(r), out);
  ImGui::EndTable();
  return out;
}

}  // namespace gustline
