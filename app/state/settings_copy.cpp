#include "app/state/settings_copy.hpp"

#include "app/alerts/mqtt.hpp"
#include "app/settings/settings_file.hpp"
#include "base/log.hpp"

namespace gustline {
namespace {

constexpr OverlayKind kWarningOverlays[] = {
    OverlayKind::Fires, OverlayKind::Tropical, OverlayKind::ProbSevere, OverlayKind::Aviation,
    OverlayKind::Tfr,   OverlayKind::Alerts,   OverlayKind::Mds};

void reload_colour_tables(App& app) {
  load_configured_color_tables(app.color_tables, resolve_moment_palettes(app.settings));
  app.installed_palettes = app.settings.palettes;
}

// Writes the live settings; on success they become the copy.
bool write_settings(App& app, Instant now) {
  if (!try_save_settings(app.settings)) {
    app.settings_save_retry_at = now + kSettingsRetryDelay;
    return false;
  }
  app.settings_save_retry_at.reset();
  app.saved_settings = clone_settings(app.settings);
  return true;
}

}  // namespace

std::optional<OverlayKind> overlay_kind_from_name(std::string_view name) {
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
    if (!kind) continue;
    overlay_on(switches, *kind) = true;
    for (auto w : kWarningOverlays) warning |= w == *kind;
  }
  return warning;
}

void save_settings_if_changed(App& app, Instant now) {
  if (app.last_settings_check && now - *app.last_settings_check < kSettingsCheckInterval) return;
  app.last_settings_check = now;
  app.settings.overlays_on = overlay_names(app.overlays);
  // Whether or not the file gets written, the relay follows the live settings.
  if (app.mqtt) app.mqtt->update(app.settings);
  if (app.settings == app.saved_settings) return;
  if (app.settings.palettes != app.installed_palettes) reload_colour_tables(app);
  if (app.settings_save_retry_at && now < *app.settings_save_retry_at) return;
  write_settings(app, now);
}

void save_app_state(App& app) {
  if (!app.settings.start_view) {
    base::log_debug("gustline::app", "remembering the last view for next launch");
    const Pane& pane = active_pane(app);
    if (pane.site) app.settings.last_view = StartView{*pane.site, pane.center_x, pane.center_y, pane.zoom};
  }
  {
    std::lock_guard lock(app.quiet_pending_list->mutex);
    app.settings.quiet_pending = app.quiet_pending_list->entries;
  }
  if (app.settings == app.saved_settings) return;
  // The copy stays as it is: the frame's next check sees the same
  // difference and takes the copy after its own write. The hook runs on its
  // own interval, so it writes even while that check waits out a retry.
  (void)try_save_settings(app.settings);
}

}  // namespace gustline
