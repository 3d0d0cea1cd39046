#pragma once
// What the storm cells' table shows, worked out without a window: the cells
// of the active pane with their severities and ZDR marks, the sort, the CSV
// text, each row's texts and tags and each column's width; where a picked
// row's cell and its popover go on screen, and the 3D view's crop round a
// cell.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <imgui.h>

#include "app/alerts/cell_tracking.hpp"
#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "app/settings/enums.hpp"
#include "app/state/app_parts.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/ui/storm_cells/storm_cells_state.hpp"
#include "app/ui/storm_cells/storm_severity.hpp"
#include "app/ui/widgets/storm_cell_pick.hpp"
#include "base/clock.hpp"

namespace date {
class time_zone;
}

namespace gustline {

struct Pane;

using StormCellRgb = std::array<std::uint8_t, 3>;

inline constexpr std::string_view kStormTableTitle = "Storm attributes";


// The cells of the active pane with their severities and ZDR marks.
StormSeverityView storm_cells_severity_step(const AppMapState& map, const AppFeeds& feeds);
// The severity of each of `cells` from the record's ProbSevere objects and
// the last scan's couplets, as the table reckons it.
std::vector<std::uint8_t> storm_cell_severities(const AppMapState& map, const AppFeeds& feeds,
                                                std::span<const StormCell> cells);

// -1, 0 or 1: how cell a orders against cell b under the column and the
// direction. A cell whose key is absent (or not a number) orders after every
// cell that has one, in both directions.
int compare_storm_cells(std::span<const StormCell> cells, std::span<const std::uint8_t> severities,
                        StormCellSortColumn column, bool descending, std::size_t a, std::size_t b);
// The indices 0..n-1 stably sorted by `compare_storm_cells`.
std::vector<std::size_t> storm_table_row_order(std::span<const StormCell> cells,
                                               std::span<const std::uint8_t> severities,
                                               StormCellSortColumn column, bool descending);

// The header line and one line per row, in row order.
std::string write_storm_cells_csv(std::span<const StormCell> cells, std::span<const std::uint8_t> severities,
                                  std::span<const std::size_t> row_order);

// The severity ramp: green (60, 200, 60) at 0, amber at 50, red (255, 40, 40) at 100.
StormCellRgb storm_severity_colour(std::uint8_t severity);

// A sort header's text: the label, with " ▼" or " ▲" on the sorted column.
std::string column_sort_header_text(std::string_view label, bool sorted, bool descending);

// The table's twelve columns: each header's label, and the sort its button sets (none: a plain header).
struct StormTableColumn {
  const char* label;
  std::optional<StormCellSortColumn> sort;
};
inline constexpr std::size_t kStormTableColumns = 12;
inline constexpr std::array<StormTableColumn, kStormTableColumns> kStormTableColumnList{{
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
inline constexpr float kStormTableTrendWidth = 60, kStormTableTrendHeight = 16;

struct StormCellFlagTag {
  std::string_view text;
  StormCellRgb colour{};
  std::string_view hover;  // empty: none
};

// What one row shows.
struct StormCellRowView {
  std::size_t index = 0;  // into the cell list
  std::string key;        // the cell's `id`, the key of its history
  std::uint8_t severity = 0;
  StormCellRgb severity_colour{};
  std::string severity_text, id, pos, moving, dbz, top, vil, poh, svr, hail;
  bool hail_strong = false;
  std::vector<float> peak_series;  // the history's peak reflectivities, oldest first
  bool trend_popup = false;        // the cell has a history of at least one volume
  std::vector<StormCellFlagTag> flags;
};

// What the table is given each frame.
struct StormTableInput {
  std::span<const StormCell> cells;
  std::span<const std::uint8_t> severities;
  std::span<const std::size_t> row_order;
  const std::unordered_map<std::string, std::vector<CellSample>>* history = nullptr;
  const std::unordered_set<std::string>* near_zdr = nullptr;
  ImU32 accent = IM_COL32(90, 160, 255, 255);
  VelocityUnit units = VelocityUnit::Knots;  // the Units setting: position and motion
  // The storm-cell feed has not answered yet, or fails: said above the rows,
  // so an empty table is never read as a quiet sky.
  const FeedListNote* feed = nullptr;
  std::string_view stale;  // StormCellsWindowView::Table::stale
};

StormCellRowView storm_cell_row_view(const StormTableInput& in, std::size_t row);

// The width of each of the twelve columns' content, so none is cut: a sort
// header inside its button frame (with its arrow when `sorted` is its
// column), a plain header's text, every row's text, the trend plot, and the
// row's tags side by side `tag_spacing` apart. `measure` is a text's width in
// the table's font.
using StormTableMeasure = std::function<float(std::string_view)>;
std::array<float, kStormTableColumns> storm_table_column_widths(std::span<const StormCellRowView> rows,
                                                                StormCellSortColumn sorted,
                                                                const StormTableMeasure& measure,
                                                                float frame_padding_x, float tag_spacing);
// "3 cells" and so on (no singular form).
std::string storm_table_summary_text(std::size_t cells);

// Where a row picked in the table puts its cell and the cell's popover.
struct StormPickPlacement {
  PaneRect pane;                 // the active pane on screen
  ScreenPoint cell;              // where the cell lands
  std::array<float, 2> popover;  // the popover's top-left corner
};
// `work` is the area popovers stay in, `table_right` the table's right edge
// and `row_y` the height of the clicked row. The work area right of the
// table is the map left in view: when it holds the popover and room for the
// cell beside it, the popover stands at its right end and the cell in the
// middle of the rest; only where it cannot (a narrow window) the popover
// covers the table's right end at the row and the cell goes to the middle of
// that part. The cell stays inside the pane (its middle when the table
// covers all of it).
StormPickPlacement storm_pick_placement(const PaneRect& pane, const PaneRect& work, float table_right,
                                        float row_y);

// The top-left corner of a card of w x h points for the cell a click picked
// at `cell`: beside the cell (right of it, else left, below, above), inside
// `work` and clear of `keep_clear` (the storm table). Where no such place
// is, one that covers what is to be kept clear but not the cell; the card
// never opens over the cell while the work area has room beside it.
std::array<float, 2> storm_card_beside(ScreenPoint cell, const PaneRect& work, std::span<const PaneRect> keep_clear,
                                       float w, float h);
// The screen box a cell's ring and identifier take round the point picked.
PaneRect storm_cell_footprint(ScreenPoint cell);

// The map's ring colour of each cell: a tracked cell wears the ramp colour of
// its severity, so the strong ones stand out; a cell from a detection alone
// keeps its category colour, which tells where it came from.
std::vector<ShapeColour> storm_ring_colours(std::span<const StormCell> cells,
                                            std::span<const std::uint8_t> severities);

// What the table and the selected cell's popover show this frame. The
// table's part is worked out only while it is open; the panes' count and the
// active one tell the body which rectangle of the screen a pick lands in.
// The parts stand outside the view: clang takes a nested type with default
// member initializers for not constructible inside its enclosing class, so
// `std::optional` of it would not emplace in the fuzz build.
struct StormCellsTableView {
  StormSeverityView severity;
  std::vector<std::size_t> row_order;  // by the sort as it stands at the start of the frame
  const std::unordered_map<std::string, std::vector<CellSample>>* history = nullptr;
  VelocityUnit units = VelocityUnit::Knots;
  std::size_t pane_count = 0;
  std::size_t active_pane = 0;
  std::optional<FeedListNote> feed;  // StormTableInput::feed
  // While the storm-tracking feed is stale: "Storm cells: <why> · last good
  // … · next try …"; the rows shown are the last good ones, dimmed.
  std::string stale;
};
struct StormCellsPopoverView {
  StormCell cell;
  bool placeable = true;  // false: its position is not a number, the popover shuts
  bool following = false;
  std::span<const CellSample> history;
  VelocityUnit units = VelocityUnit::Knots;
};
struct StormCellsWindowView {
  using Table = StormCellsTableView;
  using Popover = StormCellsPopoverView;
  std::optional<Table> table;
  std::optional<Popover> popover;  // while the record holds a selected cell
  ImU32 accent = IM_COL32(90, 160, 255, 255);
};
// None while neither the table nor a popover shows.
// `now` on the record's clock tells a stale feed; none: not told.
std::optional<StormCellsWindowView> storm_cells_window_view(const AppUi& app, const AppMapState& map,
                                                            const AppSettings& settings, const AppFeeds& feeds,
                                                            ImU32 accent,
                                                            std::optional<base::SysTime> now = std::nullopt);

// The storm-tracking feed's stale line on `now` ("Storm cells: storm tracking
// (NST): … · last good 3 min ago · next try …"), empty while it is current.
std::string storm_cells_stale_text(const AppFeeds& feeds, base::SysTime now, const date::time_zone* zone);

// The crop range (low, high) of a radar box 300 km wide for an offset in km
// from the radar: 0.2 wide round the offset, held inside 0..1.
std::array<float, 2> scale_pm150_pair(double offset_km);
// The 3D view's crop (E-W, N-S, up) round `cell` for the radar `site`; the
// whole box without a known site or with a position that is not finite.
std::array<float, 6> storm_crop_box(const StormCell& cell, const std::optional<std::string>& site);

}  // namespace gustline
