/*
 * Carries colour tables between the editor's working copy, palette files and the settings. While
 * the editor is open, palette_editor_intake fills the working copy before the page draws, and
 * apply_palette_editor_outcome acts on the buttons afterwards. A save to a folder is queued as a
 * job that touches neither settings nor map; its answer comes back over the `saves` channel, and
 * take_palette_saves installs it or shows the failure. Without a folder the table goes straight
 * into the settings.
 */
#include "app/ui/palette_editor/palette_editor_apply.hpp"

#include <string>
#include <system_error>
#include <utility>

#include "app/state/app_map.hpp"
#include "app/state/app_services.hpp"
#include "app/state/app_settings.hpp"
#include "app/state/app_ui.hpp"
#include "app/state/file_dialogs.hpp"
#include "app/state/file_pick.hpp"
#include "app/state/picked_file.hpp"
#include "app/ui/ui_state.hpp"
#include "base/fs.hpp"
#include "base/log.hpp"
#include "base/runtime.hpp"

namespace gustline {

namespace {

constexpr std::string_view kPaletteEditorLog = "gustline::ui::palette_editor";

// Off the frame: the file in its folder, made when missing.
PaletteSaveAnswer write_palette_file(std::string key, const std::filesystem::path& folder,
                                     const std::string& name, const std::string& text) {
  std::error_code ec;
  // An error here is not reported: if the folder is missing, the write below fails and its error
  // is the one returned.
  std::filesystem::create_directories(folder, ec);
  const auto path = folder / name;
  if (auto written = base::write_file_atomic(path, text); !written)
    return {std::move(key), {}, written.error()};
  return {std::move(key), path.string(), std::nullopt};
}

// A saved entry is installed at the next settings check, also when it named
// this file already.
void install_saved_palette(AppMapState& map, Settings& settings, const std::string& key, std::string value) {
  settings.palettes[key] = std::move(value);
  // The file name depends only on the key, so a second save leaves the same value in `palettes`;
  // dropping this entry is what marks the contents as changed.
  map.installed_palettes.erase(key);
}

}  // namespace

base::Status save_palette_table(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                std::uint8_t moment, const ColorTable& table,
                                const std::optional<std::filesystem::path>& folder) {
  if (table.stops.empty()) return base::fail("a colour table needs at least one stop");
  std::string key(kPaletteMoments.at(moment < kPaletteMoments.size() ? moment : 0).label);
  std::string name = key + ".pal";
  std::string text = write_pal_color_table(table);
  if (!folder) {
    settings.settings.web_files[name] = std::move(text);
    install_saved_palette(map, settings.settings, key, std::move(name));
    return {};
  }
  // The job owns its key, folder and text, so edits made to the table while it waits do not reach
  // the file, and its share of the channel keeps that alive until it has answered.
  services.user_file_writer.queue(
      services.runtime.get(),
      [key = std::move(key), folder = *folder, name = std::move(name), text = std::move(text),
       answers = app.ui->palette_editor->saves, repaint = services.repaint]() mutable {
        // Sent before the repaint, so the frame it asks for can find the answer.
        answers->send(write_palette_file(std::move(key), folder, name, text));
        if (repaint) repaint();
      });
  // Written at once without a runtime: taken in the same step.
  take_palette_saves(app, map, settings);
  // Success here means the save was accepted; a write that fails is told by take_palette_saves.
  return {};
}

void take_palette_saves(AppUi& app, AppMapState& map, AppSettings& settings) {
  while (auto saved = app.ui->palette_editor->saves->try_recv()) {
    if (saved->error) {
      base::log_warn(kPaletteEditorLog, "palette save failed: {}", *saved->error);
      push_status_toast(app, "Palette not saved: " + *saved->error, ToastKind::Error);
    } else {
      install_saved_palette(map, settings.settings, saved->key, std::move(saved->path));
    }
  }
}

void palette_editor_intake(AppUi& app, AppMapState& map) {
  PaletteEditorState& editor = app.ui->palette_editor;
  if (!editor.open) return;
  // Wraps a moment that is out of range, since it indexes the tables below.
  editor.moment = static_cast<std::uint8_t>(editor.moment % kMomentCount);
  const std::uint8_t m = editor.moment;
  if (editor.loaded != m) {
    editor.table = map.color_tables->tables[m];
    editor.loaded = m;
  }
  // Takes the text out whether or not it parses, so a bad file is warned about once. This follows
  // the load above, so a picked table wins over the live one when both come in the same frame.
  if (auto text = std::exchange(app.ui->palette_editor->picked_text, std::nullopt)) {
    if (auto parsed = parse_pal_color_table(*text)) {
      editor.table = std::move(*parsed);
      editor.loaded = m;
    } else {
      base::log_warn(kPaletteEditorLog, "could not parse the picked palette: {}", parsed.error());
    }
  }
}

void apply_palette_editor_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                  const PaletteEditorOutcome& out,
                                  const std::optional<std::filesystem::path>& folder) {
  PaletteEditorState& editor = app.ui->palette_editor;
  if (!editor.table) return;
  if (out.save) {
    if (auto saved = save_palette_table(app, map, settings, services, editor.moment, *editor.table, folder);
        !saved) {
      base::log_warn(kPaletteEditorLog, "palette save failed: {}", saved.error());
      push_status_toast(app, "Palette not saved: " + saved.error(), ToastKind::Error);
    }
  }
  if (out.import) request_file_pick(services, PickKind::Palette, std::string(kPaletteEditorContext));
  // Exports the working copy, unsaved edits included.
  if (out.export_file)
    save_text_via_dialog(services, "palette.pal", "pal", write_pal_color_table(*editor.table),
                         "palette export failed: ");
}

}  // namespace gustline
