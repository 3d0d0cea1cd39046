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

namespace gustline {

base::Status save_palette_table(Settings& settings, std::uint8_t moment, const ColorTable& table,
                                const std::optional<std::filesystem::path>& folder) {
  if (table.stops.empty()) return base::fail("a colour table needs at least one stop");
  const std::string key(kPaletteMoments.at(moment < kPaletteMoments.size() ? moment : 0).label);
  const std::string name = key + ".pal";
  const std::string text = write_pal_color_table(table);
  if (!folder) {
    settings.web_files[name] = text;
    settings.palettes[key] = name;
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  const auto path = *folder / name;
  if (auto written = base::write_file_atomic(path, text); !written) return written;
  settings.palettes[key] = path.string();
  return {};
}

void palette_editor_intake(AppUi& app, AppMapState& map) {
  PaletteEditorState& editor = app.ui->palette_editor;
  if (!editor.open) return;
  editor.moment = static_cast<std::uint8_t>(editor.moment % kMomentCount);
  const std::uint8_t m = editor.moment;
  if (editor.loaded != m) {
    editor.table = map.color_tables->tables[m];
    editor.loaded = m;
  }
  if (auto text = std::exchange(app.ui->palette_editor.picked_text, std::nullopt)) {
    if (auto parsed = parse_pal_color_table(*text)) {
      editor.table = std::move(*parsed);
      editor.loaded = m;
    } else {
      base::log_warn("gustline::ui::palette_editor", "could not parse the picked palette: {}", parsed.error());
    }
  }
}

void apply_palette_editor_outcome(AppUi& app, AppMapState& map, AppSettings& settings, AppServices& services,
                                  const PaletteEditorOutcome& out,
                                  const std::optional<std::filesystem::path>& folder) {
  PaletteEditorState& editor = app.ui->palette_editor;
  if (!editor.table) return;
  if (out.save) {
    if (auto saved = save_palette_table(settings.settings, editor.moment, *editor.table, folder); !saved) {
      base::log_warn("gustline::ui::palette_editor", "palette save failed: {}", saved.error());
      push_status_toast(app, "Palette not saved: " + saved.error(), ToastKind::Error);
    } else {
      // Installed at the next settings check, also when the entry named this file already.
      map.installed_palettes.erase(std::string(kPaletteMoments[editor.moment].label));
    }
  }
  if (out.import) request_file_pick(services, PickKind::Palette, std::string(kPaletteEditorContext));
  if (out.export_file)
    save_text_via_dialog(services, "palette.pal", "pal", write_pal_color_table(*editor.table),
                         "palette export failed: ");
}

}  // namespace gustline
