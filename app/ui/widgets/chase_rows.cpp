/*
 * Draws the chase, GPS, weather-radio and position-sharing rows of the menu. Builder functions
 * turn application state into plain views, and the draw functions read a view and return what was
 * clicked or typed during the frame. Nothing here changes settings, starts a reader or plays a
 * stream, so the caller has to apply each result before a later view can show it.
 */
#include "app/ui/widgets/chase_rows.hpp"
#include "app/ui/ui_glyphs.hpp"

#include <imgui.h>

#include <memory>

#include <fmt/format.h>

#include "app/share/peer.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

// Refers to the item submitted last, so the call has to follow its widget directly.
void chase_rows_tooltip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// One labelled text field of the sharing rows; the new text when edited.
std::optional<std::string> chase_rows_share_field(const char* label, const char* id, const char* hint,
                                                  float width, const std::string& value,
                                                  const char* tooltip) {
  ImGui::TextUnformatted(label);
  ImGui::SameLine();
  ImGui::SetNextItemWidth(width);
  // Editing works on a copy; the view keeps its text, and the caller must store the returned one
  // for it to last.
  std::string text = value;
  const bool edited = ui_input_text_with_hint(id, hint, &text);
  if (tooltip) chase_rows_tooltip(tooltip);
  if (!edited) return std::nullopt;
  return text;
}

}  // namespace

ChaseTrackRowView chase_track_row_view(bool chase_log, const ChaseTrack& track) {
  return {chase_log && !track.points.empty()};
}

ChaseTrackAction draw_chase_track_actions(const ChaseTrackRowView& view) {
  if (!view.shown) return ChaseTrackAction::None;
  ChaseTrackAction action = ChaseTrackAction::None;
  if (ui_button("\xF0\x9F\x93\x8D Mark")) action = ChaseTrackAction::Mark;
  chase_rows_tooltip("Name this spot in the track (saved into the GPX)");
  ImGui::SameLine();
  if (ui_button("Save GPX\xE2\x80\xA6")) action = ChaseTrackAction::SaveGpx;
  ImGui::SameLine();
  if (ui_button("Clear")) action = ChaseTrackAction::Clear;
  chase_rows_tooltip("Forget the track so far");
  return action;
}

GpsRowView gps_row_view(bool reader_running, bool has_fix, GpsLink link, bool stale) {
  GpsRowView v;
  v.connected = reader_running;
  if (!reader_running) return v;
  // The order of the cases matters: a lost gpsd link outranks the state of the fix, and a missing
  // fix outranks staleness. With has_fix false and stale true the row therefore says it is waiting
  // and is not coloured as a warning.
  if (link == GpsLink::Reconnecting) {
    v.status = "\xF0\x9F\x93\xA1 gpsd lost \xE2\x80\x94 reconnecting\xE2\x80\xA6";
    v.stale = true;
  } else if (!has_fix) {
    v.status = "\xF0\x9F\x93\xA1 waiting for GPS fix\xE2\x80\xA6";
  } else if (stale || link == GpsLink::NoFix) {
    v.status = "\xF0\x9F\x93\xA1 GPS fix lost \xE2\x80\x94 position stale";
    v.stale = true;
  } else {
    v.status = "\xF0\x9F\x93\xA1 GPS connected";
  }
  return v;
}

GpsRowAction draw_gps_row(const GpsRowView& view) {
  if (!view.connected) {
    // The click is held in a variable because the tooltip must be attached before the function
    // returns.
    const bool clicked = ui_button("Connect GPS (gpsd)");
    chase_rows_tooltip("Stream your live position from a local gpsd on :2947");
    return clicked ? GpsRowAction::Connect : GpsRowAction::None;
  }
  // Push and pop hang on the same flag; a colour left on the stack would tint the widgets that
  // follow.
  if (view.stale) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(235, 170, 60, 255));
  ImGui::TextUnformatted(drawable_text(view.status).c_str());
  if (view.stale) ImGui::PopStyleColor();
  return ui_button("Disconnect GPS") ? GpsRowAction::Disconnect : GpsRowAction::None;
}

RadioRowView radio_row_view(const std::vector<NwrStream>& streams, std::string_view pick, bool playing) {
  RadioRowView v;
  v.preview = pick.empty() ? "Pick a relay" : std::string(pick);
  v.playing = playing;
  for (std::size_t i = 0; i < streams.size(); ++i) {
    v.names.push_back(streams[i].name);
    v.selected.push_back(streams[i].name == pick);
    // Relays may share a name. With A, B, A and the pick A, the first and third are marked
    // selected and play_index stays 0. It stays empty when no relay has the picked name, which
    // disables Play.
    if (!v.play_index && streams[i].name == pick) v.play_index = i;
  }
  return v;
}

RadioRowOutcome draw_weather_radio_row(const RadioRowView& view) {
  RadioRowOutcome out;
  const std::vector<std::string_view> names(view.names.begin(), view.names.end());
  // std::vector<bool> packs its bits and cannot be viewed as a span of bool, so the flags are
  // copied to a plain array that starts zeroed. The copy relies on the view holding one flag per
  // name, as radio_row_view builds it.
  std::unique_ptr<bool[]> selected(new bool[names.size() + 1]());
  for (std::size_t i = 0; i < view.selected.size(); ++i) selected[i] = view.selected[i];
  ImGui::SetNextItemWidth(180);
  const auto clicked = ui_combo_list("##nwr_relay", view.preview.c_str(), names,
                                     std::span<const bool>(selected.get(), names.size()));
  // Choosing an entry that is already selected reports nothing, so the caller sees a pick only
  // when the name changes.
  if (clicked && !view.selected[*clicked]) out.pick = view.names[*clicked];
  ImGui::SameLine();
  if (view.playing) {
    out.stop = ui_button("\xE2\x8F\xB9 Stop");
  } else {
    ImGui::BeginDisabled(!view.play_index);
    // Play needs a relay to start, so the click counts only with an index present.
    out.play = ui_button("\xE2\x96\xB6 Play") && view.play_index;
    ImGui::EndDisabled();
  }
  return out;
}

std::string cap_utf8_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // Steps back over continuation bytes (10xxxxxx) until the cut falls on the start of a character.
  // For "aé", the bytes 61 C3 A9, and a limit of 2, text[2] is A9, so the end moves to 1 and "a"
  // remains. Reading text[end] is within bounds because the text is longer than the limit here.
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

ShareFieldsEdit draw_share_fields(const ShareFieldsView& view) {
  ShareFieldsEdit edit;
  edit.name = chase_rows_share_field("Name", "##share_name", "me", 120, view.name, nullptr);
  // Capped after each edit, so an over-long name is cut before the caller gets it; the relay and
  // stream texts have no cap here.
  if (edit.name) edit.name = cap_utf8_bytes(*edit.name, kMaxPeerNameBytes);
  edit.relay =
      chase_rows_share_field("Relay", "##share_relay", "https://\xE2\x80\xA6 (optional)", 180, view.relay,
                             "HTTP endpoint you host: POST a position, GET the list. Leave empty for "
                             "same-network sharing only. The endpoint "
                             "sees your live position.");
  edit.video_url = chase_rows_share_field("Stream", "##share_video", "https://\xE2\x80\xA6 (optional)", 180,
                                          view.video_url,
                                          "A live-video URL published with your dot, so partners can click "
                                          "it and watch. Direct HLS/MJPEG plays in-app; "
                                          "YouTube and Twitch open a browser.");
  return edit;
}

ShareSectionView share_section_view(const Settings& settings, std::size_t peer_count) {
  ShareSectionView v;
  v.on = settings.share_position;
  v.fields = {settings.share_name, settings.share_relay, settings.share_video_url};
  v.peers_line = peer_count == 0 ? std::string("no one else sharing yet")
                                 : fmt::format("\xF0\x9F\x91\xA5 {} sharing", peer_count);
  return v;
}

ShareSectionOutcome draw_share_section(const ShareSectionView& view) {
  ShareSectionOutcome out;
  bool on = view.on;
  if (ui_checkbox("Share my position", &on)) out.share_position = on;
  chase_rows_tooltip("Broadcast your GPS fix to other Gustline instances, and show theirs");
  // Tests the view and not the local switch: on the frame of the click the fields still follow the
  // old state, and they appear or go once the caller has applied the change.
  if (!view.on) return out;
  out.fields = draw_share_fields(view.fields);
  ImGui::TextUnformatted(drawable_text(view.peers_line).c_str());
  return out;
}

}  // namespace gustline
