#pragma once
// The time scrubber at the bottom centre of the map: the active pane's
// control row (previous, play, next, the live badge, the frame label) above a
// strip with one slot per frame, the pending slots, the live-loop band, the
// played fill, hour ticks with labels and the playhead. Its geometry is a
// plain view model; the body draws it and answers with what the user did,
// which the frame applies to the pane.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/pane/frame_on_screen.hpp"
#include "app/render/colormap.hpp"
#include "app/render/timeline.hpp"

namespace date {
class time_zone;
}

namespace gustline {

struct Pane;

// The strip's own rectangle, in screen points.
struct ScrubberRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

inline constexpr float kScrubberStripHeight = 34;
inline constexpr float kScrubberLabelGap = 96;   // least distance between two hour labels
inline constexpr float kScrubberLabelEdge = 26;  // least distance of a label from either end

// What the strip shows of a pane: n loaded frames, pending slots after them.
struct ScrubberInputs {
  std::span<const std::string> frame_keys{};
  std::size_t current = 0;
  std::uint64_t loop_frames = 0;  // the live loop's length (0 acts as 1)
  bool at_latest = false;
  std::uint8_t pending = 0;
  const date::time_zone* zone = nullptr;  // none: UTC labels
  // The interface's zoom: the strip, its hour labels and their spacing grow
  // with it, as the control row above them does.
  float zoom = 1;
};

struct ScrubberBand {
  float x0 = 0, x1 = 0;
};
struct ScrubberLabel {
  float x = 0;
  std::string text{};
};

struct ScrubberView {
  std::size_t slots = 0;  // T = n + pending
  float track_top = 0;    // M
  std::optional<ScrubberBand> pending_band{};  // from x(n)
  std::optional<ScrubberBand> loop_band{};     // x(s) .. x(n - 1)
  ScrubberBand played{};                       // x0 .. x(current)
  std::vector<float> ticks{};                  // one per frame key
  std::vector<ScrubberLabel> labels{};         // with their longer ticks
  float label_size = 11;                       // the labels' text, in points
  float playhead_x = 0;
};

// The strip's height at a zoom.
float scrubber_strip_height(float zoom);
// The slot centre x(i) of a strip of `slots` slots.
float scrubber_slot_x(const ScrubberRect& strip, std::size_t slots, std::size_t i);
// Everything the strip draws; nothing without frames.
std::optional<ScrubberView> timeline_scrubber_view(const ScrubberInputs& in, const ScrubberRect& strip);
// The slot a pointer at `x` seeks to (at most slots - 1).
std::size_t scrubber_seek_index(const ScrubberRect& strip, std::size_t slots, float x);

// --- what the frame hands the scrubber (the hand-off step) ---
// min(clamp(w - 160, 420, 900), w - 16).
float scrubber_width(float available_width);
struct ScrubberRainArrival {
  std::string place{};
  float minutes = 0;
};
// "🌧 {place} ~{minutes} min" of the soonest arrival (the first among equals).
std::optional<std::string> rain_chip_text(std::span<const ScrubberRainArrival> arrivals);

// The control row above the strip.
struct ScrubberControls {
  std::string title{};  // the site, or "no site"
  Rgb accent{};
  TimelineBadge badge{};
  TimelineFrameLabel frame_label{};
  bool playing = false;
  std::optional<std::string> age_label{};  // "· 3m ago"
  std::optional<std::string> rain_chip{};
  std::size_t cached_frames = 0;
  // While the map shows echoes moved ahead along the storm motion: how far
  // ahead ("◈ NOWCAST +30 min"), drawn last with what it rests on as its hover.
  std::optional<std::string> extrapolation_note{};
};
// The row of a pane: its badge, frame label and age read the frame on screen.
ScrubberControls scrubber_controls_view(const Pane& pane, const FrameOnScreen& frame, float room);

enum class ScrubberButton : std::uint8_t { None, Previous, Play, Next };

struct ScrubberOutcome {
  ScrubberButton button = ScrubberButton::None;
  bool go_live = false;
  bool open_settings = false;          // the badge's secondary click
  std::optional<std::size_t> seek{};     // the slot clicked or dragged to
  std::optional<ScrubberRect> strip{};   // drawn this frame
  friend bool operator==(const ScrubberOutcome&, const ScrubberOutcome&) = default;
};

// Draws the row and the strip across the current window's width.
ScrubberOutcome show_timeline_scrubber(const ScrubberControls& controls, const ScrubberInputs& strip);

// The pane's timeline as the rules of the control row see it, and back.
Timeline pane_timeline(const Pane& pane, std::uint64_t live_loop_frames);
void store_pane_timeline(Pane& pane, const Timeline& timeline);

// Applies the outcome to the pane: the buttons through the timeline's rules;
// a seek onto another slot stops playback and follows live only on the last
// loaded frame; go-live parks on the newest frame.
void apply_scrubber_outcome_to_pane(Pane& pane, const ScrubberOutcome& outcome, std::uint64_t live_loop_frames);

}  // namespace gustline
