#pragma once
// What the window's own chrome shows when it has no system title bar (a
// drag strip, the minimise / maximise / close buttons, resize borders), the
// pill at the top left (panel toggle, site, scan and time, the search hint)
// and the streamer-mode hint: places are rectangles computed from the
// viewport, texts from the record. Also the caption stamp's card.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/pane/partial_mark.hpp"
#include "app/tasks/feed_freshness.hpp"
#include "app/settings/settings.hpp"
#include "app/ui/chrome/window_requests.hpp"
#include "app/ui/widgets/tour_anchor.hpp"

namespace gustline {

struct App;
struct Pane;

struct ChromeRect {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  friend bool operator==(const ChromeRect&, const ChromeRect&) = default;
};

// x * 32 rounded, / 32.
float snap_to_32nd(float v);

struct ChromeLayout {
  ChromeRect viewport;                  // snapped
  ChromeRect drag_strip;                // 44 high, ending 60 before the right edge
  float window_buttons_right = 0;       // top-right corner of the window buttons
  float window_buttons_top = 0;
  std::array<std::pair<ResizeEdge, ChromeRect>, 8> resize_borders{};
  float pill_x = 0, pill_y = 0;         // top-left corner of the pill
  float hint_right = 0, hint_top = 0;   // top-right corner of the streamer hint
};
ChromeLayout chrome_layout(const ChromeRect& viewport);

// --- the pill -------------------------------------------------------------------
struct StaleFeedsMark {
  std::string text;   // "⚠ Warnings: 503 Service Unavailable · last good 6 min ago · next try 4:32:05 PM CDT"
  std::string hover;  // one line per stale feed
  bool operator==(const StaleFeedsMark&) const = default;
};
// The pane's radar fetch while it fails and waits its back-off, named among
// the stale feeds: its error, and its next try as the back-off set it
// (`Pane::next_try`); none while it answers, or fails with no next try.
std::optional<StaleFeed> pane_radar_staleness(const Pane& pane);
// None while every feed is current; next tries on the clock of `zone` (UTC
// without one), as the pill's times are.
std::optional<StaleFeedsMark> stale_feeds_mark(const std::vector<StaleFeed>& stale, base::SysTime now,
                                               const date::time_zone* zone);

struct PillView {
  std::string site;                        // "—" without one
  std::string summary;                     // the scan's description up to its first " ("
  std::string time;                        // the scan time, site-local unless UTC is chosen
  std::optional<PartialScanMark> partial;  // after the time, for a scan shown incomplete
  // A row of its own while any feed on screen is stale: the first one with
  // its failure, age and next try, "+N more" and every one in the hover.
  std::optional<StaleFeedsMark> stale;
  bool panel_open = false;
  // A drawer page's header card stands where the pill's site and time row would.
  bool drawer_page = false;
  Rgb accent{};
};
PillView pill_view(const App& app, const Rgb& accent);

// --- the streamer hint --------------------------------------------------------------
// The hint's fixed text: the keys are named as F8 and F9 whatever is bound.
std::string_view streamer_hint_text(bool tour);

// --- the caption countdown ----------------------------------------------------------
// One frame of the wait before a captioned capture: counts down, never past
// 0; true when the capture is due (the count is 0 after the step).
bool caption_countdown_step(std::uint8_t& countdown);

// The caption card of a captioned capture: the active pane's site ("no
// site" without one), its product's title and the scan time as the pill
// gives it.
struct CaptionCardView {
  std::string title;
  std::string site;
  ImU32 accent = IM_COL32(77, 163, 255, 255);
  std::string time;
  std::optional<ImTextureID> logo;
};
CaptionCardView caption_card_view(const App& app, std::uint32_t accent);
// The card while a captioned capture waits for its frames (also in
// streamer mode); none otherwise.
std::optional<CaptionCardView> caption_stamp_view(const App& app, std::uint32_t accent);

// --- the whole chrome ---------------------------------------------------------------
struct ChromeView {
  ChromeLayout layout;
  bool decorated = false;  // the system draws the title bar
  bool streamer = false;   // streamer mode: no chrome, no pill; the hint
  bool tour = false;
  bool maximised = false;
  PillView pill;
};
ChromeView chrome_view(const App& app, const ChromeRect& viewport, bool decorated, bool maximised,
                       const Rgb& accent);

}  // namespace gustline
