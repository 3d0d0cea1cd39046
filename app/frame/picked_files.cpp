#include "app/frame/picked_files.hpp"

#include <array>
#include <charconv>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "app/alerts/sounds.hpp"
#include "app/platform/folders.hpp"
#include "app/settings/foreign_copy.hpp"
#include "app/share/gpx.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/ui/chase_replay/chase_replay_state.hpp"
#include "app/ui/palette_editor/palette_editor_state.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"
#include "base/utf8.hpp"

namespace gustline {
namespace {

constexpr std::string_view kPickedAppLog = "gustline::app";
constexpr std::string_view kPickedMarkerLog = "gustline::ui::marker_window";

std::string picked_path_text(const std::filesystem::path& p) {
  return base::decode_utf8_lossy(p.native());
}

std::optional<std::size_t> picked_marker_index(std::string_view context) {
  if (!context.empty() && context.front() == '+') context.remove_prefix(1);
  std::size_t v = 0;
  const auto [end, ec] = std::from_chars(context.data(), context.data() + context.size(), v);
  if (ec != std::errc() || end != context.data() + context.size() || context.empty()) return std::nullopt;
  return v;
}

// Where an imported file goes in `folder`: under `name` when nothing is
// there or the file there holds `bytes` already, else under the first of
// "stem-2.ext", "stem-3.ext", … that is free or holds them, so an import
// never writes over a palette or an icon of the user's that holds something
// else (another marker may show that icon, the user's own table that name).
base::Result<std::filesystem::path> import_target(const std::filesystem::path& folder, const std::string& name,
                                                  std::string_view bytes) {
  constexpr int kMostTries = 100;
  const std::filesystem::path plain(name);
  const std::string stem = plain.stem().string(), extension = plain.extension().string();
  for (int n = 1; n <= kMostTries; ++n) {
    const auto target = folder / (n == 1 ? name : fmt::format("{}-{}{}", stem, n, extension));
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(target, ec);
    if (status.type() == std::filesystem::file_type::not_found) return target;
    if (ec || !std::filesystem::is_regular_file(status)) continue;
    const auto held = base::read_regular_file(target, bytes.size());
    if (held && *held == bytes) return target;
  }
  return base::fail(fmt::format("'{}' and the next {} names after it are taken in {}", name, kMostTries - 1,
                                picked_path_text(folder)));
}

// Off the frame: the bundle read and its palettes written into the folder;
// the settings it brings, its palettes naming the files written.
base::Result<Settings> read_settings_bundle_files(const PickedFile& picked, const PickFolders& folders) {
  auto text = read_picked_file(picked.path);
  if (!text) return base::fail(text.error());
  auto bundle = read_settings_bundle(*text);
  if (!bundle) return base::fail(bundle.error().text());
  Settings incoming = std::move(bundle->settings);
  if (!bundle->palette_files.empty()) {
    if (!folders.colortables) return base::fail("no colortables dir");
    // Every name is checked before anything is written, so a bundle with one
    // name that would leave the folder writes nothing at all.
    for (const auto& [name, body] : bundle->palette_files)
      if (!is_plain_file_name(name))
        return base::fail(fmt::format("palette name '{}' is not a plain file name", name));
    std::error_code ec;
    std::filesystem::create_directories(*folders.colortables, ec);
    for (const auto& [name, body] : bundle->palette_files) {
      const auto target = import_target(*folders.colortables, name + ".pal", body);
      if (!target) return base::fail(target.error());
      if (auto s = base::write_file_atomic(*target, body); !s) return base::fail(s.error());
      incoming.palettes[name] = picked_path_text(*target);
    }
  }
  return incoming;
}

// On the frame: another machine's plug-ins and sounds wait for a yes here,
// and this machine's secrets and device-local keys stay.
void adopt_settings_bundle(AppUi& app, AppSettings& settings, base::Result<Settings> incoming) {
  if (!incoming) {
    base::log_warn(kPickedAppLog, "settings import failed: {}", incoming.error());
    push_status_toast(app, fmt::format("Settings import failed: {}", incoming.error()), ToastKind::Error);
    return;
  }
  auto adopted = adopt_foreign_settings(settings.settings, std::move(*incoming));
  settings.settings = std::move(adopted.settings);
  settings.pending_confirmations = std::move(adopted.pending);
  push_status_toast(app, "Settings imported", ToastKind::Success);
}

// Off the frame: the picked icon copied into the icon folder; the name it
// was given there.
base::Result<std::string> copy_marker_icon(const PickedFile& picked, const std::string& file_name,
                                           const std::filesystem::path& folder) {
  auto bytes = read_picked_file(picked.path);
  if (!bytes) return base::fail(bytes.error());
  const auto target = import_target(folder, file_name, *bytes);
  if (!target) return base::fail(target.error());
  if (auto written = base::write_file_atomic(*target, *bytes); !written) return base::fail(written.error());
  return picked_path_text(target->filename());
}

// On the frame: the copied icon given to the marker the pick named, if it
// still stands.
void give_marker_icon(AppSettings& settings, const PickedFile& picked, const std::string& file_name,
                      const base::Result<std::string>& copied) {
  if (!copied) {
    base::log_warn(kPickedMarkerLog, "marker icon copy failed ({}): {}", file_name, copied.error());
  } else if (const auto target = picked_marker_index(picked.context);
             target && *target < settings.settings.markers.size()) {
    settings.settings.markers[*target].icon = *copied;
    return;
  }
  base::log_warn(kPickedAppLog, "marker icon import went nowhere (marker {})", picked.context);
}

// The copies run on the record's file writer; their answers are applied by
// `take_picked_file_answers`, here at once when the write ran in this step.
void write_then_finish(AppUi& app, AppSettings& settings, AppServices& services,
                       std::function<AppServices::PickedFileFinish()> write) {
  services.user_file_writer.queue(
      services.runtime.get(),
      [write = std::move(write), answers = services.picked_file_answers, repaint = services.repaint] {
        answers->send(write());
        if (repaint) repaint();
      });
  take_picked_file_answers(app, settings, services);
}

void import_marker_icon(AppUi& app, AppSettings& settings, AppServices& services, const PickedFile& picked,
                        const PickFolders& folders) {
  const std::string file_name = picked_path_text(picked.path.filename());
  if (file_name.empty() || !is_plain_file_name(file_name) || !folders.marker_icons) {
    base::log_warn(kPickedAppLog, "marker icon import went nowhere (marker {})", picked.context);
    return;
  }
  write_then_finish(app, settings, services, [picked, file_name, folder = *folders.marker_icons] {
    return [picked, file_name, copied = copy_marker_icon(picked, file_name, folder)](AppUi&,
                                                                                     AppSettings& settings) {
      give_marker_icon(settings, picked, file_name, copied);
    };
  });
}

void import_gpx_track(AppUi& app, const PickedFile& picked) {
  auto text = read_picked_file(picked.path);
  if (!text) {
    push_status_toast(app, fmt::format("GPX import failed: {}", text.error()), ToastKind::Error);
    return;
  }
  ChaseTrack track = read_gpx(*text);
  if (track.points.size() < 2) {
    push_status_toast(app, "No track points in that file", ToastKind::Error);
    return;
  }
  const std::size_t n = track.points.size();
  ChaseReplayState& replay = app.ui->chase_replay;
  replay.track = std::move(track);
  replay.label = picked_path_text(picked.path.filename());
  replay.cursor = 0;
  replay.playing = false;
  push_status_toast(app, fmt::format("Loaded {} track points", n), ToastKind::Success);
}

}  // namespace

base::Result<std::string> read_picked_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  std::error_code ec;
  const auto st = std::filesystem::status(path, ec);
  if (ec) return base::fail(fmt::format("{}: {}", picked_path_text(path), ec.message()));
  if (!std::filesystem::is_regular_file(st))
    return base::fail(fmt::format("{}: not a regular file", picked_path_text(path)));
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return base::fail(fmt::format("{}: {}", picked_path_text(path), ec.message()));
  if (size > max_bytes)
    return base::fail(fmt::format("{}: larger than {} bytes", picked_path_text(path), max_bytes));
  // Checked above for its message; read within the same limits, since the
  // file may have been replaced since.
  return base::read_regular_file(path, max_bytes);
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

PickFolders user_pick_folders() {
  return {colortables_dir(), marker_icon_folder()};
}

void carry_out_picked_file(AppUi& app, AppSettings& settings, AppServices& services, const PickedFile& picked,
                           const PickFolders& folders) {
  switch (picked.kind) {
    case PickKind::SettingsBundle:
      write_then_finish(app, settings, services, [picked, folders] {
        return [incoming = read_settings_bundle_files(picked, folders)](AppUi& app,
                                                                        AppSettings& settings) mutable {
          adopt_settings_bundle(app, settings, std::move(incoming));
        };
      });
      return;
    case PickKind::Palette:
      if (picked.context == kPaletteEditorContext) {
        if (auto text = read_picked_file(picked.path))
          app.ui->palette_editor->picked_text = std::move(*text);
        else
          push_status_toast(app, fmt::format("Palette import failed: {}", text.error()), ToastKind::Error);
      } else {
        settings.settings.palettes[picked.context] = picked_path_text(picked.path);
      }
      return;
    case PickKind::MarkerIcon:
      import_marker_icon(app, settings, services, picked, folders);
      return;
    case PickKind::AlertSoundFile:
      for (const auto& row : kAlertSoundRows)
        if (row.label == picked.context) {
          settings.settings.*row.key = alert_sound::Custom{picked_path_text(picked.path)};
          return;
        }
      base::log_warn(kPickedAppLog, "no alert sound row named '{}'", picked.context);
      return;
    case PickKind::GpxTrack:
      import_gpx_track(app, picked);
      return;
  }
}

void take_picked_file(AppUi& app, AppSettings& settings, AppServices& services) {
  take_picked_file_answers(app, settings, services);
  auto picked = take_global_picked_file();
  if (!picked) return;
  carry_out_picked_file(app, settings, services, *picked, user_pick_folders());
}

void take_picked_file_answers(AppUi& app, AppSettings& settings, AppServices& services) {
  while (auto finish = services.picked_file_answers->try_recv()) (*finish)(app, settings);
}

}  // namespace gustline
