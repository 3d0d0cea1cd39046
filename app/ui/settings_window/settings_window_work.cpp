/*
 * Runs the settings window's slow work away from the frame and collects the answers on later
 * frames. settings_window_work polls the voice check, handles the moment of opening, then steps
 * the cache measurement and the palette folder. Measuring and clearing share one channel slot in
 * the state, and both end by sending fresh rows through it. Results and a receiver are never held
 * together: rows present means nothing is running.
 */
#include "app/ui/settings_window/settings_window_work.hpp"

#include <utility>
#include <vector>

#include "app/tasks/voice_download.hpp"
#include "app/ui/settings_window/palettes_page.hpp"
#include "app/ui/settings_window/storage_page.hpp"
#include "base/channel.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {
namespace {

void storage_measure_step(SettingsWindowState& state, const SettingsWorkInput& in) {
  // An empty poll leaves the receiver in place for the next frame; taking the rows frees the slot,
  // so a later Refresh can start a new measurement.
  if (state.cache_receiver) {
    if (auto rows = state.cache_receiver->try_recv()) {
      state.cache_results = std::move(*rows);
      state.cache_receiver.reset();
    }
  }
  // A receiver still held blocks a second start, so at most one measurement or clearing is awaited
  // at a time.
  if (state.cache_results || state.cache_receiver || !in.runner.runtime ||
      state.page != SettingsPage::Storage)
    return;
  auto channel = base::make_channel<std::vector<CacheUsageRow>>();
  // State and task each hold the channel through a shared pointer, so it lives until both have let
  // go.
  state.cache_receiver = channel;
  (void)in.runner.runtime->spawn_blocking([channel, folder = in.cache_root, caps = in.caps] {
    channel->send(measure_cache_usage(folder, caps));
  });
}

}  // namespace

std::optional<std::filesystem::path> settings_window_work(SettingsWindowState& state,
                                                          const SettingsWorkInput& in) {
  std::optional<std::filesystem::path> found;
  if (state.open && state.page == SettingsPage::Alerts && in.voice_field_empty) {
    // An answer without a path leaves `found` empty, and the frame that takes an answer starts no
    // new check.
    if (const auto answer = state.voice_model_check.take())
      found = *answer;
    else if (!state.voice_model_check.pending())
      state.voice_model_check.start(
          in.runner, [] { return present_voice_model(speech_voice_model_path()); }, std::nullopt);
  }
  // Every opening measures the caches afresh, and lists the colour-table folder afresh.
  if (state.open && !state.was_open && !state.cache_receiver) state.cache_results.reset();
  if (state.open && !state.was_open) state.palettes_scanned = false;
  // Recorded after the tests for an opening above; set any earlier, they would never see the
  // change from shut to open.
  state.was_open = state.open;
  // A shut window polls nothing more, so a measurement still running keeps its receiver until a
  // later opening takes it in.
  if (!state.open) return found;
  storage_measure_step(state, in);
  palette_folder_step(state, in.palette_folder, in.runner);
  return found;
}

void start_cache_clear(SettingsWindowState& state, std::size_t row, const SettingsWorkInput& in) {
  if (!state.cache_results || row >= state.cache_results->size() || !in.cache_root || !in.runner.runtime)
    return;
  // Copied before the reset below, which destroys the vector the row lives in; the task needs the
  // folder and label later.
  const CacheUsageRow target = (*state.cache_results)[row];
  state.cache_results.reset();
  auto channel = base::make_channel<std::vector<CacheUsageRow>>();
  state.cache_receiver = channel;
  (void)in.runner.runtime->spawn_blocking([channel, root = *in.cache_root, target, caps = in.caps] {
    // A failed clearing is logged and the measurement still follows, because without an answer the
    // page would go on showing that it is measuring.
    if (auto cleared = clear_cache_folder(root, target.folder); !cleared)
      base::log_warn("gustline::app", "clearing {}: {}", target.label, cleared.error());
    channel->send(measure_cache_usage(root, caps));
  });
}

}  // namespace gustline
