/*
 * Compares the live settings with the copy last written and hands them to the off-frame writer
 * when they differ. The frame's check first takes the writer's answers, then rebuilds the overlay
 * list from the map's switches, and only then compares, so a finished write has already moved the
 * saved copy. Asking for a write leaves the saved copy alone: it moves when a successful answer is
 * taken, while a failed answer sets a retry time. The save hook uses the same writer and
 * comparison but does not look at that retry time.
 */
#include "app/state/settings_copy.hpp"

#include "app/alerts/mqtt.hpp"
#include "app/settings/settings_file.hpp"
#include "app/state/app_alerts.hpp"
#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "base/log.hpp"

#include <fmt/format.h>

namespace gustline {
namespace {

constexpr OverlayKind kWarningOverlays[] = {
    OverlayKind::Fires, OverlayKind::Tropical, OverlayKind::ProbSevere, OverlayKind::Aviation,
    OverlayKind::Tfr,   OverlayKind::Alerts,   OverlayKind::Mds};

// Records the palettes it has just installed, because the frame's check compares against them.
// Without that second assignment the tables would load again at each check for as long as the
// settings stay unsaved.
void reload_colour_tables(AppMapState& map, AppSettings& settings) {
  map.color_tables = load_configured_color_tables(resolve_moment_palettes(settings.settings));
  map.installed_palettes = settings.settings.palettes;
}

// Hands the live settings to the writer unless that very copy is on its
// way, or failed and waits out its retry delay: a change made since a
// failed write is tried at once.
void save_unless_asked(AppSettings& settings, AppServices& services, Instant now) {
  const auto& last = settings.settings_saves.last_requested();
  if (last && *last == settings.settings) {
    if (settings.settings_saves.in_flight()) return;
    // A failure taken at second 100 sets the retry time to 130: the same settings are held back at
    // 129 and requested again from 130 on.
    if (settings.settings_save_retry_at && now < *settings.settings_save_retry_at) return;
  }
  request_settings_save(settings, services);
}

}  // namespace

std::optional<OverlayKind> overlay_kind_from_name(std::string_view name) {
  // The position in kOverlayKindNames becomes the enum value, so that table must keep the order of
  // OverlayKind.
  for (std::size_t i = 0; i < kOverlayKindCount; ++i)
    if (kOverlayKindNames[i] == name) return static_cast<OverlayKind>(i);
  return std::nullopt;
}

StringList overlay_names(const OverlaySwitches& switches) {
  StringList names;
  for (std::size_t i = 0; i < kOverlayKindCount; ++i) {
    const auto kind = static_cast<OverlayKind>(i);
    if (kind == OverlayKind::LinkCameras || kind == OverlayKind::MiniLoop) continue;
    if (switches[i]) names.emplace_back(kOverlayKindNames[i]);
  }
  return names;
}

bool switch_on_named_overlays(OverlaySwitches& switches, const StringList& names) {
  bool warning = false;
  for (const auto& name : names) {
    const auto kind = overlay_kind_from_name(name);
    // A name that matches no kind is skipped, and the names after it still take effect.
    if (!kind) continue;
    overlay_on(switches, *kind) = true;
    // The result says that a warning kind was named, even if its switch was already on before the
    // call.
    for (auto w : kWarningOverlays) warning |= w == *kind;
  }
  return warning;
}

void request_settings_save(AppSettings& settings, const AppServices& services) {
  settings.settings_saves.request(services.runtime.get(), settings.settings, services.repaint);
}

void request_settings_save_with_toast(AppUi& app, AppSettings& settings, AppServices& services,
                                      std::string saved, std::string failed) {
  request_settings_save(settings, services);
  // Must follow the request: the toast is filed under the number that request just got, and read
  // earlier last_number() would name an older write.
  settings.settings_save_toasts.push_back(
      {settings.settings_saves.last_number(), std::move(saved), std::move(failed)});
  // Without a runtime the write ran at once: its toast is given now.
  if (!services.runtime)
    take_settings_save_answers(app, settings, settings.last_settings_check.value_or(Instant{}));
}

void take_settings_save_answers(AppUi& app, AppSettings& settings, Instant now) {
  for (auto& answer : settings.settings_saves.take_answers()) {
    // A later write stands for the ones it replaced.
    auto& toasts = settings.settings_save_toasts;
    for (auto it = toasts.begin(); it != toasts.end();) {
      // If write 3 was replaced by write 4, answer 4 settles the toasts numbered 3 and 4, while
      // one numbered 5 stays for a later answer.
      if (it->number > answer.number) {
        ++it;
        continue;
      }
      if (answer.error)
        push_status_toast(app, fmt::format("{}: {}", it->failed, *answer.error), ToastKind::Error);
      else
        push_status_toast(app, std::move(it->saved), ToastKind::Success);
      it = toasts.erase(it);
    }
    if (answer.error) {
      const auto file = settings_file_path();
      settings.settings_save_failure =
          fmt::format("Settings could not be saved ({}); changes stay unsaved{} until a save succeeds",
                      *answer.error, file ? " in " + file->string() : std::string());
      settings.settings_save_retry_at = now + kSettingsRetryDelay;
      continue;
    }
    // The copy comes from what was written, not from the live settings. An edit made while the
    // write ran therefore still differs from it and is picked up by a later check.
    settings.saved_settings = clone_settings(*answer.written);
    settings.settings_save_failure.reset();
    settings.settings_save_retry_at.reset();
  }
}

void save_settings_if_changed(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                              Instant now) {
  // Stands ahead of the interval test, so toasts and failure notices appear on the frame that
  // finds the answer.
  take_settings_save_answers(app, settings, now);
  if (settings.last_settings_check && now - *settings.last_settings_check < kSettingsCheckInterval) return;
  settings.last_settings_check = now;
  // Must come before the comparison: a switched overlay lives in the map and shows up as a
  // settings difference only through this list.
  settings.settings.overlays_on = overlay_names(map.overlays);
  // Whether or not the file gets written, the relay follows the live settings.
  if (services.mqtt) services.mqtt->update(settings.settings);
  if (settings.settings == settings.saved_settings) return;
  if (settings.settings.palettes != map.installed_palettes) reload_colour_tables(map, settings);
  save_unless_asked(settings, services, now);
  // Without a runtime the write ran at once: its answer is taken now.
  take_settings_save_answers(app, settings, now);
}

void save_app_state(AppMapState& map, AppSettings& settings, AppAlerts& alerts, AppServices& services) {
  if (!settings.settings.start_view) {
    base::log_debug("gustline::app", "remembering the last view for next launch");
    const Pane& pane = active_pane(map);
    if (pane.site)
      settings.settings.last_view = StartView{*pane.site, pane.center_x, pane.center_y, pane.zoom};
  }
  {
    std::lock_guard lock(alerts.quiet_pending_list->mutex);
    settings.settings.quiet_pending = alerts.quiet_pending_list->entries;
  }
  if (settings.settings == settings.saved_settings) return;
  // The hook runs on its own interval, so it writes even while the frame's
  // check waits out a retry.
  if (const auto& last = settings.settings_saves.last_requested();
      last && *last == settings.settings && settings.settings_saves.in_flight())
    return;
  request_settings_save(settings, services);
}

}  // namespace gustline
