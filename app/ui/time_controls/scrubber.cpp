/*
 * Turns a pane's frames into the time scrubber and the user's input back into pane state. The
 * geometry functions work on plain numbers: one places slots along the strip, another maps a
 * pointer back to a slot, and timeline_scrubber_view builds all that is drawn from them.
 * show_timeline_scrubber draws the control row and the strip and only reports what was pressed.
 * apply_scrubber_outcome_to_pane then changes the pane, sending the buttons through a Timeline
 * copied out of the pane and stored back.
 */
#include "app/ui/time_controls/scrubber.hpp"
#include "app/ui/ui_glyphs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <date/date.h>
#include <date/tz.h>
#include <fmt/core.h>
#include <imgui.h>

#include "app/pane/pane.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/ui_text.hpp"

namespace gustline {
namespace {

ImU32 scrubber_rgb(int r, int g, int b, int a = 255) {
  return IM_COL32(r, g, b, a);
}

// The accent at a fraction of full cover. The toolkit blends straight
// (not premultiplied) colours, so the fraction goes into the alpha alone:
// over the window this is the premultiplied accent times f.
ImU32 scrubber_accent_at(const Rgb& accent, float f) {
  // Adding 0.5 rounds to the nearest step: 0.35 gives 89.75, cut to 89. The clamp keeps a fraction
  // outside 0..1 from spilling over the alpha byte.
  const int alpha = static_cast<int>(std::clamp(255.0f * f + 0.5f, 0.0f, 255.0f));
  return IM_COL32(accent[0], accent[1], accent[2], alpha);
}

// The hour label of a key, or none; the day of year and hour it falls on.
struct ScrubberKeyHour {
  int day_of_year = 0;
  int hour = 0;
  std::chrono::sys_seconds at;
};

// Gives none for a key that holds no readable time; such a frame gets a tick but no label.
std::optional<ScrubberKeyHour> scrubber_key_hour(std::string_view key, const date::time_zone* zone) {
  const auto at = frame_key_time(key);
  if (!at) return std::nullopt;
  using namespace std::chrono;
  // Splits a moment into its day and the time since midnight. Without a zone the UTC day is
  // wrapped as a local day, so both branches share one type and the code below need not know which
  // ran.
  const auto local_of = [&](sys_seconds t) -> std::pair<local_days, seconds> {
    if (!zone) return {local_days{floor<days>(t).time_since_epoch()}, t - floor<days>(t)};
    const auto lt = zone->to_local(t);
    const auto d = floor<days>(lt);
    return {local_days{d.time_since_epoch()}, duration_cast<seconds>(lt - d)};
  };
  const auto [day, tod] = local_of(*at);
  const year_month_day ymd{sys_days{day.time_since_epoch()}};
  const auto jan1 = sys_days{ymd.year() / January / 1};
  // Counted from 1: 1 March 2024 is 60 days after 1 January, so it is day 61. Together with the
  // hour it tells 07 today from 07 yesterday.
  const int yday = static_cast<int>((sys_days{day.time_since_epoch()} - jan1).count()) + 1;
  return ScrubberKeyHour{yday, static_cast<int>(duration_cast<hours>(tod).count()), *at};
}

std::string scrubber_hour_text(const ScrubberKeyHour& h, const date::time_zone* zone) {
  if (!zone) return fmt::format("{:02}Z", h.hour);
  // Hours 0 and 12 both read 12, so 0 is "12 AM", 12 is "12 PM" and 13 is "1 PM".
  const int twelve = h.hour % 12 == 0 ? 12 : h.hour % 12;
  return fmt::format("{} {}", twelve, h.hour < 12 ? "AM" : "PM");
}

}  // namespace

float scrubber_strip_height(float zoom) {
  // A zoom that is zero, negative or not finite counts as 1, so the height stays above zero.
  return kScrubberStripHeight * (std::isfinite(zoom) && zoom > 0 ? zoom : 1.0f);
}

float scrubber_slot_x(const ScrubberRect& strip, std::size_t slots, std::size_t i) {
  const float w = strip.x1 - strip.x0;
  // Half a slot in from the slot's left edge: four slots on a strip from 0 to 400 have their
  // centres at 50, 150, 250 and 350. No slots count as one, to avoid dividing by zero.
  return strip.x0 + w * (static_cast<float>(i) + 0.5f) / static_cast<float>(std::max<std::size_t>(slots, 1));
}

std::optional<ScrubberView> timeline_scrubber_view(const ScrubberInputs& in, const ScrubberRect& strip) {
  const std::size_t n = in.frame_keys.size();
  if (n == 0) return std::nullopt;
  ScrubberView v;
  // Divided back out of the height rather than read from the input, so a bad zoom has already
  // become 1 here.
  const float zoom = scrubber_strip_height(in.zoom) / kScrubberStripHeight;
  v.slots = n + in.pending;
  v.track_top = strip.y1 - 12 * zoom;
  v.label_size = 11 * zoom;
  const auto x = [&](std::size_t i) { return scrubber_slot_x(strip, v.slots, i); };
  // Frame indices end at n - 1, so x(n) is the centre of the first pending slot. The band runs
  // from there to the strip's end, not to the last centre.
  if (in.pending > 0) v.pending_band = ScrubberBand{x(n), strip.x1};
  if (in.at_latest) {
    const std::uint64_t loop = std::max<std::uint64_t>(in.loop_frames, 1);
    // The first frame of the newest `loop` ones: 20 frames and a loop of 6 give 14, so the band
    // covers 14 to 19. A loop longer than the list starts at 0, as the subtraction would wrap.
    const std::size_t s = loop > n ? 0 : n - static_cast<std::size_t>(loop);
    v.loop_band = ScrubberBand{x(s), x(n - 1)};
  }
  v.played = ScrubberBand{strip.x0, x(in.current)};
  v.playhead_x = x(in.current);
  std::optional<std::pair<int, int>> last_hour;
  // Minus infinity lets the first label pass the gap test.
  float last_label = -std::numeric_limits<float>::infinity();
  v.ticks.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float xi = x(i);
    v.ticks.push_back(xi);
    const auto h = scrubber_key_hour(in.frame_keys[i], in.zone);
    if (!h) continue;
    if (last_hour && last_hour->first == h->day_of_year && last_hour->second == h->hour) continue;
    // Remembered before the room test below. An hour whose first frame has no room for a label
    // therefore stays without one, instead of being labelled at a later frame that is not its
    // start.
    last_hour = std::pair{h->day_of_year, h->hour};
    // At zoom 1 on a strip from 0 to 900, a label must stand between 26 and 874 and at least 96
    // after the last one drawn.
    if (xi + kScrubberLabelEdge * zoom <= strip.x1 && xi - last_label >= kScrubberLabelGap * zoom &&
        xi - kScrubberLabelEdge * zoom >= strip.x0) {
      v.labels.push_back({xi, scrubber_hour_text(*h, in.zone)});
      last_label = xi;
    }
  }
  return v;
}

std::size_t scrubber_seek_index(const ScrubberRect& strip, std::size_t slots, float x) {
  if (slots == 0) return 0;
  const float w = strip.x1 - strip.x0;
  float f = w > 0 ? (x - strip.x0) / w : 0.0f;
  if (!std::isfinite(f)) f = 0;
  f = std::clamp(f, 0.0f, 1.0f);
  const double k = static_cast<double>(slots) * static_cast<double>(f);
  // Converting a double beyond the integer's range is undefined, so the limit is tested before the
  // cast.
  const auto idx = k >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())
                       ? std::numeric_limits<std::uint64_t>::max()
                       : static_cast<std::uint64_t>(k);
  return static_cast<std::size_t>(std::min<std::uint64_t>(idx, slots - 1));
}

float scrubber_width(float w) {
  // A window 1200 wide gives 900, 800 gives 640 and 500 gives 420. At 300 the outer min wins with
  // 284, so the bar never outgrows the window.
  return std::min(std::clamp(w - 160.0f, 420.0f, 900.0f), w - 16.0f);
}

std::optional<std::string> rain_chip_text(std::span<const ScrubberRainArrival> arrivals) {
  if (arrivals.empty()) return std::nullopt;
  const ScrubberRainArrival* best = &arrivals.front();
  for (const auto& a : arrivals)
    if (a.minutes < best->minutes) best = &a;
  return fmt::format("🌧 {} ~{:.0f} min", best->place, best->minutes);
}

Timeline pane_timeline(const Pane& pane, std::uint64_t live_loop_frames) {
  Timeline t;
  t.frames = pane.frame_keys;
  t.station = pane.site;
  t.current = pane.frame_cursor;
  t.live_window = static_cast<std::size_t>(live_loop_window(live_loop_frames));
  t.archive_day = pane.selected_day;
  t.live = pane.live;
  t.playing = pane.playing;
  t.listing = pane.frame_list_loading;
  t.future_frames = pane.pending_frames;
  // A range that is empty or reversed is left out, so the timeline sees no range at all.
  if (pane.loop_range_on && pane.loop_start < pane.loop_end) t.loop_range = std::pair{pane.loop_start, pane.loop_end};
  return t;
}

// Writes back only the cursor, the live and playing flags and the loop range; changes to other
// fields of the timeline are dropped. Without a range the flag goes off and the old ends stay in
// the pane.
void store_pane_timeline(Pane& pane, const Timeline& t) {
  pane.frame_cursor = t.current;
  pane.live = t.live;
  pane.playing = t.playing;
  pane.loop_range_on = t.loop_range.has_value();
  if (t.loop_range) {
    pane.loop_start = t.loop_range->first;
    pane.loop_end = t.loop_range->second;
  }
}

ScrubberControls scrubber_controls_view(const Pane& pane, const FrameOnScreen& frame, float room) {
  ScrubberControls c;
  c.title = pane.site.value_or("no site");
  c.playing = pane.playing;
  c.badge = frame_status_badge(frame);
  c.age_label = frame_badge_detail_text(frame, c.badge);
  const std::size_t n = pane.frame_keys.size();
  // The cursor may stand past the loaded frames, on a pending slot; there is then no frame on
  // screen to read a time from.
  if (n == 0 || pane.frame_cursor >= n) {
    // The notes of an empty listing and the extrapolated slots after it; the
    // timeline reads at most the newest key for them, so no list is copied.
    Timeline t;
    t.listing = pane.frame_list_loading;
    if (n > 0) {
      t.frames = {pane.frame_keys.back()};
      // Moves the cursor to the same distance past a one-key list: with 20 frames, cursor 21
      // becomes 2, still the second slot after the newest.
      t.current = pane.frame_cursor - (n - 1);
    }
    c.frame_label = timeline_frame_label(t, frame.zone, room);
  } else {
    c.frame_label = {frame_badge_time_text(frame, c.badge, room), false};
  }
  return c;
}

ScrubberOutcome show_timeline_scrubber(const ScrubberControls& c, const ScrubberInputs& in) {
  ScrubberOutcome out;
  // The control row.
  ImGui::TextUnformatted(c.title.c_str());
  const auto icon_button = [&](const char* glyph, const char* id, bool active, const char* hover) {
    if (active) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(c.accent[0], c.accent[1], c.accent[2], 255));
    ImGui::SameLine();
    const std::string label = std::string(glyph) + "##" + id;
    const bool clicked = ui_button(label.c_str());
    note_last_item(hover);
    // Popped before the tooltip, which would otherwise be drawn in the accent too.
    if (active) ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", hover);
    return clicked;
  };
  if (icon_button("\xEE\x96\xA4", "prev", false, "Previous frame")) out.button = ScrubberButton::Previous;
  if (icon_button(c.playing ? "\xEE\x8E\x9E" : "\xEE\x8F\x90", "play", c.playing, c.playing ? "Pause" : "Play"))
    out.button = ScrubberButton::Play;
  if (icon_button("\xEE\x96\xA6", "next", false, "Next frame")) out.button = ScrubberButton::Next;
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(c.badge.color[0], c.badge.color[1], c.badge.color[2], 255));
  ImGui::TextUnformatted(c.badge.text.c_str());
  ImGui::PopStyleColor();
  note_last_item(c.badge.text);
  if (ImGui::IsItemHovered()) {
    ImGui::BeginTooltip();
    // Passing the end pointer means the text need not be null-terminated.
    ImGui::TextUnformatted(c.badge.hover.data(), c.badge.hover.data() + c.badge.hover.size());
    ImGui::EndTooltip();
    // The badge is plain text with no click of its own, so the mouse is tested by hand while it is
    // hovered.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) out.go_live = true;
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) out.open_settings = true;
  }
  ImGui::SameLine();
  ImGui::PushStyleColor(ImGuiCol_Text, c.frame_label.note ? IM_COL32(150, 150, 150, 255) : IM_COL32(215, 215, 215, 255));
  ImGui::TextUnformatted(c.frame_label.text.c_str());
  ImGui::PopStyleColor();
  note_last_item("frame label");
  for (const auto* extra : {&c.age_label, &c.rain_chip}) {
    if (!*extra) continue;
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(150, 150, 150, 255));
    ImGui::TextUnformatted(drawable_text(**extra).c_str());
    ImGui::PopStyleColor();
    note_last_item(**extra);
  }
  if (c.cached_frames > 1) {
    ImGui::SameLine();
    const std::string buffered = fmt::format("⟲ {}", c.cached_frames);
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(150, 150, 150, 255));
    ImGui::TextUnformatted(buffered.c_str());
    ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Frames buffered in memory for instant replay (R)");
  }
  if (c.extrapolation_note) {
    // Last in the row, or under it whole when the row has no room left.
    const std::string note = drawable_text(*c.extrapolation_note);
    // The space from the end of the last item to the content edge, less one gap: an edge at 900,
    // an item ending at 700 and a spacing of 8 leave 192.
    const float room = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x - ImGui::GetItemRectMax().x -
                       ImGui::GetStyle().ItemSpacing.x;
    if (ImGui::CalcTextSize(note.c_str()).x <= room) ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(110, 180, 240, 255));
    ImGui::TextUnformatted(note.c_str());
    ImGui::PopStyleColor();
    note_last_item(*c.extrapolation_note);
    hover_text("Estimated from storm motion — rough for backbuilding storms");
  }

  // An empty listing keeps its control row but gets no strip. The view below is read without a
  // check because it exists whenever there are keys.
  if (in.frame_keys.empty()) return out;
  // The strip.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // An invisible button must not have a zero size, hence the floor of 1.
  const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const float strip_height = scrubber_strip_height(in.zoom), zoom = strip_height / kScrubberStripHeight;
  ImGui::InvisibleButton("timeline strip", {w, strip_height});
  note_last_item("timeline strip");
  // What a screen reader would announce for the strip.
  note_last_item(fmt::format("Timeline, frame {} of {}", in.current + 1, in.frame_keys.size() + in.pending));
  const ScrubberRect strip{at.x, at.y, at.x + w, at.y + strip_height};
  const auto view = timeline_scrubber_view(in, strip);
  ImDrawList* list = ImGui::GetWindowDrawList();
  // At zoom 1 the track takes the band from 12 to 6 points above the strip's bottom. Later shapes
  // cover earlier ones: track, pending, loop, played fill, then the playhead.
  const float m = view->track_top, bottom = strip.y1 - 6 * zoom;
  list->AddRectFilled({strip.x0, m}, {strip.x1, bottom}, scrubber_rgb(60, 60, 60), 3);
  if (view->pending_band) {
    list->AddRectFilled({view->pending_band->x0, m}, {view->pending_band->x1, bottom},
                        scrubber_rgb(120, 170, 240, 90), 3);
    list->AddLine({view->pending_band->x0, strip.y0 + 6 * zoom}, {view->pending_band->x0, bottom},
                  scrubber_rgb(120, 170, 240));
  }
  if (view->loop_band)
    list->AddRectFilled({view->loop_band->x0, m}, {view->loop_band->x1, bottom}, scrubber_accent_at(c.accent, 0.35f), 3);
  list->AddRectFilled({view->played.x0, m}, {view->played.x1, bottom}, scrubber_accent_at(c.accent, 0.8f), 3);
  for (float x : view->ticks) list->AddLine({x, m - 3 * zoom}, {x, m - 1}, scrubber_rgb(120, 120, 120));
  ImFont* font = ImGui::GetFont();
  for (const auto& label : view->labels) {
    const ImVec2 size = font->CalcTextSizeA(view->label_size, FLT_MAX, 0, label.text.c_str());
    const ImVec2 text_at{label.x - size.x / 2, strip.y0 + zoom};
    list->AddText(font, view->label_size, text_at, scrubber_rgb(170, 170, 170), label.text.c_str());
    note_text_at(label.text, text_at, {text_at.x + size.x, text_at.y + size.y});
    list->AddLine({label.x, m - 6 * zoom}, {label.x, m - 1}, scrubber_rgb(150, 150, 150));
  }
  const ImVec2 head{view->playhead_x, (m + bottom) / 2};
  list->AddCircleFilled(head, 7 * zoom, IM_COL32(c.accent[0], c.accent[1], c.accent[2], 255));
  list->AddCircle(head, 7 * zoom, IM_COL32(0, 0, 0, 255), 0, 1);

  // Still asks about the invisible button, as the drawing above goes to the draw list and adds no
  // item. A widget placed in between would take over these tests.
  const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
  // The button stays active while held, so a drag goes on after the pointer leaves the strip. The
  // threshold of 0 makes it count without a least distance.
  const bool dragged = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0);
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  if ((clicked || dragged) && ImGui::IsMousePosValid(&mouse)) {
    const std::size_t k = scrubber_seek_index(strip, view->slots, mouse.x);
    // Reported only when the slot differs, so holding the pointer still does not seek again.
    if (k != in.current) out.seek = k;
  }
  out.strip = strip;
  return out;
}

// The parts run in order, button, seek, go-live, and a later one overrides an earlier one.
void apply_scrubber_outcome_to_pane(Pane& pane, const ScrubberOutcome& o, std::uint64_t live_loop_frames) {
  if (o.button != ScrubberButton::None) {
    Timeline t = pane_timeline(pane, live_loop_frames);
    if (o.button == ScrubberButton::Previous) timeline_step_previous(t);
    if (o.button == ScrubberButton::Next) timeline_step_next(t);
    // Must be read before store_pane_timeline moves the cursor. Written with + 1 so that an empty
    // list, which counts as at the newest, does not wrap below zero.
    const bool at_newest = pane.frame_cursor + 1 >= pane.frame_keys.size();
    if (o.button == ScrubberButton::Play) timeline_toggle_play(t);
    store_pane_timeline(pane, t);
    // Play from the newest frame means the loop: it starts over at the end
    // (as instant replay does) instead of stopping where it began.
    if (o.button == ScrubberButton::Play && pane.playing && at_newest) pane.looping = true;
  }
  if (o.seek && *o.seek != pane.frame_cursor) {
    pane.frame_cursor = *o.seek;
    pane.playing = false;
    // With 20 frames only slot 19 follows live; slot 20, the first pending one, does not.
    pane.live = *o.seek + 1 == pane.frame_keys.size();
  }
  if (o.go_live) {
    pane.playing = false;
    pane.live = true;
    // The empty case is split off because size() - 1 would wrap to a huge index.
    pane.frame_cursor = pane.frame_keys.empty() ? 0 : pane.frame_keys.size() - 1;
    pane.loop_range_on = false;
    pane.anim_clock.reset();
  }
}

}  // namespace gustline
