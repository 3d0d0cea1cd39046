#pragma once
// The storm cells in the frame: their severities and the "Storm attributes"
// table (a row flies there and opens the cell's popover, whose Follow and
// "See in 3D" the frame carries out), the follow badge and the chase HUD, and
// the Storm Digest window. The chase numbers and the spoken sentence are
// plain functions.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/actions/action_host.hpp"
#include "app/pane/camera.hpp"
#include "app/pane/shape_list.hpp"
#include "app/state/app.hpp"
#include "app/ui/storm_digest/storm_digest_body.hpp"
#include "app/ui/windows/storm_cards.hpp"
#include "app/ui/windows/storm_severity.hpp"

namespace gustline {

// The cells of the active pane with their severities and ZDR marks.
StormSeverityView storm_cells_severity_step(const App& app);
// The severity of each of `cells` from the record's ProbSevere objects and
// the last scan's couplets, as the table reckons it.
std::vector<std::uint8_t> storm_cell_severities(const App& app, std::span<const StormCell> cells);
// The map's ring colour of each cell: a tracked cell wears the ramp colour of
// its severity, so the strong ones stand out; a cell from a detection alone
// keeps its category colour, which tells where it came from.
std::vector<ShapeColour> storm_ring_colours(std::span<const StormCell> cells,
                                            std::span<const std::uint8_t> severities);

// The table in the side drawer while open, and what its body handed back.
void storm_table_phase(App& app, ImU32 accent, const StormSeverityView& view);
// Where a row picked in the table puts its cell and the cell's popover.
struct StormPickPlacement {
  PaneRect pane;                 // the active pane on screen
  ScreenPoint cell;              // where the cell lands
  std::array<float, 2> popover;  // the popover's top-left corner
};
// `work` is the area popovers stay in, `table_right` the table's right edge
// and `row_y` the height of the clicked row. The work area right of the
// table is the map left in view: when it holds the popover and 300 points
// more, the popover stands at its right end and the cell in the middle of
// the rest; else the popover covers the table's right end at the row and the
// cell goes to the middle of that part. The cell stays inside the pane (its
// middle when the table covers all of it).
StormPickPlacement storm_pick_placement(const PaneRect& pane, const PaneRect& work, float table_right,
                                        float row_y);
// A picked row: the first cell of that id with a finite position becomes the
// selected cell and the active pane flies to it (zoom at least 8): to the
// placement's point with one, else to the pane's middle. Nothing while the
// active pane shows an archived scan.
void apply_storm_table_pick(App& app, std::string_view key,
                            const std::optional<StormPickPlacement>& placement = std::nullopt);

// The crop range (low, high) of a radar box 300 km wide for an offset in km
// from the radar: 0.2 wide round the offset, held inside 0..1.
std::array<float, 2> scale_pm150_pair(double offset_km);
// The 3D view's crop (E-W, N-S, up) round `cell` for the radar `site`; the
// whole box without a known site or with a position that is not finite.
std::array<float, 6> storm_crop_box(const StormCell& cell, const std::optional<std::string>& site);

// What the cell popover answered, carried out: Follow toggled, closed, "See in 3D".
void apply_storm_cell_popover(App& app, bool open, bool follow_clicked, bool volume_clicked, Instant now,
                              ActionHost& host);
// The selected cell's popover.
void storm_cell_popover_phase(App& app, Instant now, ActionHost& host);

// Chase numbers.
double bearing_to_deg(double from_lon, double from_lat, double to_lon, double to_lat);
double escape_heading_deg(double bearing_cell_to_user, double motion_deg);
// "Cell K3 is 12 miles to your northeast, moving east northeast."
std::string format_chase_position_sentence(std::string_view name, float bearing_deg, double distance_km,
                                           bool motion_present, float motion_deg);

struct ChaseHudStep {
  std::optional<ChaseHudInput> hud;      // none: no card
  std::optional<std::string> sentence;   // to speak now
};
// The target cell (the followed one, else the nearest within 300 km of the
// fix), its numbers and the sentence due; updates `chase_spoken_at`.
ChaseHudStep chase_hud_step(App& app, Instant now, ImU32 accent);

// The hint's expiry and the follow badge at the top right.
void follow_badge_phase(App& app, Instant now);
// The chase card at the bottom left in chase mode with a GPS fix (not in OBS mode).
void chase_hud_phase(App& app, Instant now, ImU32 accent);

// The frame's two storm steps: severities, table and popover; badge and HUD.
void storm_cells_phase(App& app, ImU32 accent, Instant now, ActionHost& host);
void storm_follow_phase(App& app, Instant now, ImU32 accent);

// The Storm Digest window in the drawer while open; what the user did waits
// for `apply_storm_digest_outcome`.
std::optional<StormDigestOutcome> draw_storm_digest_window(App& app);

}  // namespace gustline
