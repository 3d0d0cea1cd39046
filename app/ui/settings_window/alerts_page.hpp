#pragma once
// The Alerts page: how the program gets the user's attention. Audio
// switches, the sound of each kind of alert, when to interrupt, pushes,
// chat webhooks and MQTT, the battery saver, weather-radio relays, spoken
// warnings and the proximity alarms. Every control edits the live settings;
// what needs the world (a preview, a file dialog, a download) goes back to
// the frame in the page's outcome.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/settings.hpp"
#include "app/ui/settings_window/settings_window_state.hpp"

namespace gustline {

// The host the pushes go to, as the page names it ("ntfy.sh").
std::string_view push_service_host();

// The ranges of the page's number fields (a typed value never leaves them).
struct AlertsPageRanges {
  static constexpr std::uint32_t kHourMax = 23;
  static constexpr std::uint64_t kRollupThresholdMax = 50;
  static constexpr std::uint64_t kRollupWindowMin = 1, kRollupWindowMax = 120;
  static constexpr std::uint16_t kPortMin = 1;
};

// Fills an empty voice-model field with the stock voice found on disk
// (`model`: present_voice_model's answer, none while the file is missing).
// True when it filled the field.
bool fill_default_voice(Settings& s, const std::optional<std::filesystem::path>& model);

// The rows of the page, each as its own piece.
void show_alert_sound_rows(Settings& s, float preview_volume, AlertsPageOutcome& out);
void show_desktop_notify_toggle(Settings& s);
void show_quiet_hours(Settings& s);
void show_push_filter(Settings& s);
void show_rollup_row(Settings& s);
void show_push_topic_field(Settings& s);
void show_push_picture_toggle(Settings& s);
// Chat webhooks and MQTT: every address, token and password masked.
void show_chat_webhook_section(Settings& s);
void show_mqtt_section(Settings& s);
// The relay list; at most one removal a frame, after the rows are drawn.
void show_radio_relay_section(Settings& s);
// "Download a voice" while the voice field is empty and no work is under
// way, and the process's status line as a dimmed text.
void show_voice_download(const Settings& s, AlertsPageOutcome& out);

void show_alerts_page(Settings& s, AlertsPageOutcome& out);

}  // namespace gustline
