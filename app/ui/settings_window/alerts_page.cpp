/*
 * Draws the settings page for alerts with ImGui and edits the live Settings through references as
 * the widgets report changes. show_alerts_page runs from top to bottom each frame and calls the
 * row functions in display order; these lean on the small helpers at the top for captions, hints,
 * tooltips, checkboxes and bounded numbers. Work that can't happen inside a row, such as playing a
 * preview, opening a file dialog or starting a voice download, is written into AlertsPageOutcome
 * for the caller. Nothing is kept here between frames, so a control that depends on another one is
 * drawn after it and reads the fresh setting.
 */
#include "app/ui/settings_window/alerts_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>
#include <vector>

#include "app/alerts/sounds.hpp"
#include "app/notify/delivery.hpp"
#include "app/tasks/radar_messages.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/widgets/value_widgets.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

void alerts_space(float points) {
  ImGui::Dummy(ImVec2(0, points));
}

// The alignment call has to come before the text: it lowers the baseline to that of a framed
// widget, so the caption lines up with a field put beside it by SameLine.
void alerts_label(const char* text) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  note_last_item(text);
}

// Weak text that wraps; outside texts (the status line) go through it too.
void alerts_hint(std::string_view text) {
  faint_wrapped_text(text);
}

// A heading stands on its own line, so it does without the frame alignment of alerts_label.
void alerts_heading(const std::string& text) {
  ImGui::TextUnformatted(text.c_str());
  note_last_item(text);
}

// Space 8, then the separator every block starts with.
void alerts_separator() {
  alerts_space(8);
  ImGui::Separator();
}

// Asks about the item submitted last, so it has to follow its widget with no other item between.
// The text goes through "%s" so that a percent sign in it is not read as a format.
void alerts_tooltip(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

void alerts_check(const char* label, bool& value, const char* tooltip = nullptr) {
  ui_checkbox(label, &value);
  if (tooltip) alerts_tooltip(tooltip);
}

// A whole-number field that drags a quarter unit per pixel and never holds
// a number outside its range, whatever is typed.
template <class T>
bool alerts_number(const char* id, ImGuiDataType type, T& value, T min, T max, const char* format, float width) {
  // The widget edits a clamped copy, and the setting is written only when the widget reports a
  // change. A stored hour of 30 is drawn as 23 but stays 30 in the settings until the user edits
  // the field. `type` must name the same type as T, because the value and both limits are handed
  // over by address.
  T v = std::clamp(value, min, max);
  ImGui::SetNextItemWidth(width);
  if (!ui_drag_scalar(id, type, &v, 0.25f, &min, &max, format, ImGuiSliderFlags_AlwaysClamp)) return false;
  // The flag above already limits typed numbers as well as drags; this second clamp keeps the
  // stored range independent of the widget.
  value = std::clamp(v, min, max);
  return true;
}

// A caption, then a single-line field; `width` 0 keeps the toolkit's.
bool alerts_text_row(const char* caption, const char* id, const char* hint, std::string& value, float width = 0,
                     bool masked = false) {
  alerts_label(caption);
  ImGui::SameLine();
  if (width > 0) ImGui::SetNextItemWidth(width);
  // Masking changes only what is drawn; the setting still holds the plain text.
  return ui_input_text_with_hint(id, hint, &value, masked ? ImGuiInputTextFlags_Password : 0);
}

void show_speech_fields(Settings& s) {
  // Speech takes both paths from the settings each time it speaks (trimmed
  // there), so an edit here needs no store of its own.
  alerts_text_row("Piper binary:", "##piper_path", "blank = find `piper` on PATH", s.piper_path);
  alerts_text_row("Voice model:", "##piper_voice", "path to a .onnx voice", s.piper_voice);
}

}  // namespace

std::string_view push_service_host() {
  std::string_view host = kNtfyBaseUrl;
  if (const auto scheme = host.find("://"); scheme != std::string_view::npos) host.remove_prefix(scheme + 3);
  return host.substr(0, host.find('/'));
}

// A path that is already in the field is never overwritten. native() is in the platform's own path
// encoding, hence the conversion to the UTF-8 text that the settings and the input field use.
bool fill_default_voice(Settings& s, const std::optional<std::filesystem::path>& model) {
  if (!s.piper_voice.empty() || !model) return false;
  s.piper_voice = base::decode_utf8_lossy(model->native());
  return true;
}

// Draws one table row for each entry of kAlertSoundRows: caption, sound list and preview button. A
// built-in choice is stored at once, while Custom needs a file first and so only asks for one
// through `out`.
void show_alert_sound_rows(Settings& s, float preview_volume, AlertsPageOutcome& out) {
  // BeginTable reads the cell padding, so the style is pushed before it, and both ways out of the
  // function pop it again. EndTable belongs only to the path where BeginTable returned true.
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 3));
  if (!ImGui::BeginTable("##alert_sounds", 3, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::PopStyleVar();
    return;
  }
  // The built-in sounds come first and Custom sits at index 6, which leaves room for six
  // built-ins. Going beyond six means changing this array, `selected` and the Custom index
  // together.
  std::array<std::string_view, 7> names;
  for (std::size_t i = 0; i < kBuiltinAlertSounds.size(); ++i) names[i] = alert_sound_name(kBuiltinAlertSounds[i]);
  names[6] = alert_sound_name(alert_sound::Custom{});
  for (const auto& row : kAlertSoundRows) {
    // A reference through the row's member pointer, so assigning to it changes the setting itself.
    AlertSound& sound = s.*row.key;
    const std::string caption(row.label);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    alerts_label(caption.c_str());
    ImGui::TableNextColumn();
    std::array<bool, 7> selected{};
    // Entries are matched by the name alert_sound_name gives, the same text that the closed list
    // shows as its current choice.
    for (std::size_t i = 0; i < names.size(); ++i) selected[i] = names[i] == alert_sound_name(sound);
    const std::string id = "##sound " + caption;
    const std::string current(alert_sound_name(sound));
    ImGui::SetNextItemWidth(170);
    if (const auto picked = ui_combo_list(id.c_str(), current.c_str(), names, selected)) {
      // With six built-ins, picks 0 to 5 are stored directly. Pick 6 falls to the other branch,
      // which leaves the present sound in place and hands the row's caption to the caller.
      if (*picked < kBuiltinAlertSounds.size())
        sound = kBuiltinAlertSounds[*picked];
      else
        out.pick_sound_for = caption;  // the key changes when the file comes back
    }
    ImGui::TableNextColumn();
    // The preview buttons all show the same glyph, so the caption after ## is what keeps their IDs
    // apart.
    const std::string button = "\xee\x8f\x90##preview " + caption;  // the icon font's play glyph
    if (ImGui::Button(button.c_str())) {
      // Taken after the list has run, so a choice made in this frame is the one that gets
      // previewed.
      out.preview = sound;
      out.preview_volume = preview_volume;
    }
    note_last_item("Preview " + caption);
    alerts_tooltip("Preview");
  }
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

void show_desktop_notify_toggle(Settings& s) {
  alerts_check("Post alerts to the desktop", s.desktop_notify,
               "Use the system notification centre, so an alert arrives with the window behind something else");
}

// Nothing orders the two hours against each other: 22 to 6, which crosses midnight, is accepted as
// readily as 1 to 5. Each is only held to 0..23.
void show_quiet_hours(Settings& s) {
  ui_checkbox("Quiet hours", &s.quiet_hours);
  ImGui::SameLine();
  // Judged after this frame's click: the hours grey out at once.
  ImGui::BeginDisabled(!s.quiet_hours);
  alerts_number("##quiet_start", ImGuiDataType_U32, s.quiet_start_hour, 0u, AlertsPageRanges::kHourMax, "%u", 44);
  ImGui::SameLine();
  ImGui::TextUnformatted("to");
  ImGui::SameLine();
  alerts_number("##quiet_end", ImGuiDataType_U32, s.quiet_end_hour, 0u, AlertsPageRanges::kHourMax, "%u", 44);
  ImGui::SameLine();
  ImGui::TextDisabled("local");
  ImGui::EndDisabled();
  alerts_hint("Holds sounds and pushes between those hours. Tornado Emergency, PDS and destructive warnings still "
              "come through \u2014 that tier is what quiet hours is for.");
}

// The stored level is the number beside each label, and a button is lit when it equals the
// setting, so a stored value outside 0 to 2 lights none of them.
void show_push_filter(Settings& s) {
  alerts_label("Push and sound only for:");
  constexpr std::array<std::pair<std::uint8_t, const char*>, 3> levels = {
      {{0, "Every warning"}, {1, "Considerable and up"}, {2, "Escalated only alerts"}}};
  const float right = ImGui::GetWindowContentRegionMax().x;
  for (const auto& [level, label] : levels) {
    ImGui::SameLine();
    // Wraps to a new line when the drawer is narrow.
    const float width = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(label).x;
    // SameLine has already moved the cursor behind the previous item. With the cursor at 300, a
    // button 120 wide and a right edge of 400, the button would end at 420, so NewLine drops it to
    // the next row; from 250 it would end at 370 and stay.
    if (ImGui::GetCursorPosX() + width > right) ImGui::NewLine();
    if (ImGui::RadioButton(label, s.alert_min_escalation == level)) s.alert_min_escalation = level;
    note_last_item(label);
  }
  alerts_hint("Quieter warnings still banner and still show in the alert list.");
}

void show_rollup_row(Settings& s) {
  alerts_label("Roll up after");
  ImGui::SameLine();
  // The type is spelled out because the literal 0 would be deduced as int beside the 64-bit
  // setting. The threshold may be 0, which means off, while the window starts at 1 minute.
  alerts_number<std::uint64_t>("##rollup_threshold", ImGuiDataType_U64, s.alert_rollup_threshold, 0,
                               AlertsPageRanges::kRollupThresholdMax, "%llu alerts", 80);
  ImGui::SameLine();
  ImGui::TextUnformatted("within");
  ImGui::SameLine();
  alerts_number<std::uint64_t>("##rollup_window", ImGuiDataType_U64, s.alert_rollup_window_min,
                               AlertsPageRanges::kRollupWindowMin, AlertsPageRanges::kRollupWindowMax, "%llu min",
                               70);
  alerts_hint("On an outbreak day, pushes past that rate collapse into one rolling summary instead of          one "
              "buzz per warning. 0 turns it off; escalated warnings always push as themselves.");
}

void show_push_topic_field(Settings& s) {
  alerts_text_row("Topic:", "##ntfy_topic", "your-secret-topic", s.ntfy_topic);
  // Copied into a string because the view can't be joined to the surrounding text with +.
  const std::string host(push_service_host());
  alerts_hint("When a warning covers a saved location marker, a push is sent to " + host + "/<topic>.");
  alerts_hint("Subscribe to the same topic in the ntfy app on your phone. Leave blank to disable.");
}

void show_push_picture_toggle(Settings& s) {
  alerts_check("Attach a picture of the radar", s.ntfy_snapshot,
               "Pushes the view you're looking at alongside the warning. Desktop only \u2014 the phone's background "
               "alert service has nothing to render from.");
}

void show_chat_webhook_section(Settings& s) {
  alerts_heading("Chat webhooks");
  // The hint below calls these secrets: the addresses carry their tokens,
  // so every field but the room and the server is masked.
  alerts_text_row("Discord:", "##discord_webhook", "https://discord.com/api/webhooks/\u2026", s.discord_webhook, 0,
                  true);
  // The 0 keeps the default width and is there only to reach the masking argument after it.
  alerts_text_row("Slack:", "##slack_webhook", "https://hooks.slack.com/services/\u2026", s.slack_webhook, 0, true);
  alerts_text_row("Matrix server:", "##matrix_homeserver", "https://matrix.org", s.matrix_homeserver);
  alerts_text_row("Matrix room:", "##matrix_room", "!room:matrix.org", s.matrix_room);
  alerts_text_row("Matrix token:", "##matrix_token", "access token", s.matrix_token, 0, true);
  alerts_hint("Every alert that goes to ntfy also posts here. Blank fields are off.");
  alerts_hint("These URLs and the token are secrets \u2014 they stay in your settings file.");
}

void show_mqtt_section(Settings& s) {
  alerts_heading("MQTT");
  alerts_text_row("Broker:", "##mqtt_host", "homeassistant.local", s.mqtt_host, 160);
  // Host, port and TLS share one row, so the host field has a fixed width that leaves room for the
  // other two.
  ImGui::SameLine();
  // The type is named because 65535 is an int and would clash with the 16-bit port in deduction.
  // It is also the largest value the type can hold.
  alerts_number<std::uint16_t>("##mqtt_port", ImGuiDataType_U16, s.mqtt_port, AlertsPageRanges::kPortMin, 65535,
                               "%u", 64);
  ImGui::SameLine();
  ui_checkbox("TLS", &s.mqtt_tls);
  alerts_text_row("User:", "##mqtt_user", "optional", s.mqtt_user, 110);
  ImGui::SameLine();
  alerts_text_row("Password:", "##mqtt_pass", "", s.mqtt_pass, 110, true);
  alerts_text_row("Topic prefix:", "##mqtt_prefix", "home/weather", s.mqtt_prefix);
  alerts_hint("Publishes <prefix>/status and <prefix>/nearest every five minutes, and <prefix>/alerts as warnings "
              "arrive. Takes effect on restart.");
}

void show_radio_relay_section(Settings& s) {
  alerts_heading("Weather radio relays");
  alerts_hint("NOAA broadcasts NWR on VHF and streams nothing itself, so these are listener-run relays \u2014 find "
              "the MP3 URL for your county and paste it here. Play them from the drawer.");
  // Removed after every row is drawn, so the rows of this frame keep their indices.
  std::optional<std::size_t> remove;
  for (std::size_t i = 0; i < s.nwr_streams.size(); ++i) {
    auto& relay = s.nwr_streams[i];
    // Scopes the row's widgets by index, since the remove buttons share one label and would
    // otherwise share one ID. After a removal, each later relay takes over the index one lower.
    ImGui::PushID(static_cast<int>(i));
    const std::string n = std::to_string(i);
    ImGui::SetNextItemWidth(130);
    ui_input_text_with_hint(("##relay name " + n).c_str(), "KEC55 Norman", &relay.name);
    ImGui::SameLine();
    // 220 wide where the drawer has the room; never pushing the button out.
    const float remove_width = ImGui::CalcTextSize("\u2716").x + ImGui::GetStyle().FramePadding.x * 2;
    // With 400 free, a button 30 wide and a spacing of 8, the remaining 362 is cut to 220; with
    // 200 free the field gets 162.
    ImGui::SetNextItemWidth(std::clamp(ImGui::GetContentRegionAvail().x - remove_width - ImGui::GetStyle().ItemSpacing.x,
                                       80.0f, 220.0f));
    ui_input_text_with_hint(("##relay url " + n).c_str(), "https://\u2026/stream.mp3", &relay.url);
    ImGui::SameLine();
    if (ImGui::Button("\u2716")) remove = i;
    note_last_item("Remove relay " + n);
    alerts_tooltip("Remove");
    ImGui::PopID();
  }
  // Erasing inside the loop would also leave the `relay` reference pointing at a moved or
  // destroyed element.
  if (remove) s.nwr_streams.erase(s.nwr_streams.begin() + static_cast<std::ptrdiff_t>(*remove));
  // The blank relay gets its row on the next frame, as the rows of this one are already drawn.
  if (ui_button("Add relay")) s.nwr_streams.push_back({});
}

// The status line is fetched once, so the button and the text judge the same state.
// out.download_voice is written only on frames that draw the button; otherwise it keeps what the
// caller put there.
void show_voice_download(const Settings& s, AlertsPageOutcome& out) {
  const auto line = status_line();
  const bool busy = line && line->busy;
  bool drawn = false;
  if (s.piper_voice.empty() && !busy) {
    out.download_voice = ui_button("Download a voice");
    drawn = true;
  }
  if (line && !line->text.empty()) {
    // Needed only beside a button drawn just above; without one, SameLine would pull the text up
    // onto the previous row.
    if (drawn) ImGui::SameLine();
    alerts_hint(line->text);
  }
}

void show_alerts_page(Settings& s, AlertsPageOutcome& out) {
  // Neither this switch nor the next one disables the controls below, so sounds can still be
  // chosen while the audio is muted.
  alerts_check("Mute all alert audio", s.mute_alerts,
               "Silences chimes and spoken warnings without changing the choices below");
  alerts_check("Play a sound on alerts", s.alert_sound, "Master switch for the warning / TDS / lightning alert sounds");
  alerts_check("Chime on every new scan", s.scan_chime,
               "A tap on the shoulder when a new volume lands on the live pane you're watching");
  alerts_label("Volume");
  ImGui::SameLine();
  // The slider works on a usable copy: a NaN or infinite setting starts from 0.2, and any other is
  // held to 0..1. std::clamp alone would let NaN through, because its comparisons with NaN are
  // false.
  float volume = std::isfinite(s.alert_volume) ? std::clamp(s.alert_volume, 0.0f, 1.0f) : 0.2f;
  ImGui::SetNextItemWidth(180);
  // Snaps to steps of 0.05: 0.37 / 0.05 is 7.4, which rounds to 7 and gives 0.35. The last clamp
  // catches a product that lands a hair outside the range.
  if (ui_slider_float("##alert_volume", &volume, 0.0f, 1.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp))
    s.alert_volume = std::clamp(std::round(volume / 0.05f) * 0.05f, 0.0f, 1.0f);
  alerts_space(4);
  // Drawn after the slider, so a preview clicked here carries the volume as it now stands in the
  // settings.
  show_alert_sound_rows(s, s.alert_volume, out);

  alerts_separator();
  alerts_heading("When to interrupt");
  show_desktop_notify_toggle(s);
  alerts_check("Alert where I am, too", s.alert_follow_gps,
               "While a GPS fix is coming in, your own position joins the saved locations the lightning and rotation "
               "alerts watch. Nothing is saved or shared.");
  show_quiet_hours(s);
  show_push_filter(s);
  show_rollup_row(s);

  alerts_separator();
  alerts_heading("Push notifications (" + std::string(push_service_host()) + ")");
  show_push_topic_field(s);
  show_push_picture_toggle(s);

  alerts_separator();
  show_chat_webhook_section(s);
  alerts_separator();
  show_mqtt_section(s);

  alerts_separator();
  alerts_heading("Battery");
  // The cadences in the tooltip are plain text and have to be kept in step by hand with the code
  // that applies them.
  alerts_check("Battery saver \u2014 check less often", s.battery_saver,
               "Slows every cadence the app controls: the screen redraws four times a second instead of ten, volumes "
               "are polled half as often, and on Android the background alert poll drops from every 5 minutes to "
               "every 15. Warnings still arrive, later.");

  alerts_separator();
  show_radio_relay_section(s);

  alerts_separator();
  alerts_heading("Spoken warnings");
  alerts_check("Read new warnings aloud", s.speak_warnings,
               "Speaks the event, area and expiry through the system speech engine \u2014 for when your eyes are on "
               "the road");
  alerts_hint("Linux needs spd-say or espeak installed; Android uses its built-in voice.");
  alerts_space(4);
  show_speech_fields(s);
  // Runs after the speech fields, so a voice path typed in this frame already hides the download
  // button.
  show_voice_download(s, out);
  ui_checkbox("Speak the nearest storm's bearing while chasing", &s.speak_position);

  alerts_separator();
  alerts_heading("Proximity alarms");
  alerts_check("Rain heading for a saved location", s.rain_alerts,
               "Watches upwind of your saved places and your chase position, and says roughly how many minutes out "
               "the rain is");
  // The distance and the layer are only text here: this page neither sets a radius nor turns the
  // layer on.
  alerts_check("Lightning within ~15 km of a saved location", s.lightning_alarm,
               "Chime + push when CG lightning strikes near a marker. Requires the Lightning layer (National) to be "
               "on.");
}

}  // namespace gustline
