#include "app/ui/settings_window/palettes_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <memory>
#include <system_error>

#include "app/render/palettes.hpp"
#include "app/ui/settings_window/sync_page.hpp"
#include "app/ui/ui_record.hpp"
#include "base/ascii.hpp"
#include "base/utf8.hpp"
#include "dezova/radar/moment.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPalettesBuiltinPrefix = "builtin:";

struct PalettesBuiltin {
  std::string_view name;
  dezova::Moment moment;
};
constexpr std::array<PalettesBuiltin, 2> kPalettesBuiltins = {{
    {kViridisPresetName, dezova::Moment::Reflectivity},
    {kBlueOrangePresetName, dezova::Moment::Velocity},
}};

// The last component of `value` read as a path, when it has one that is text.
std::optional<std::string> palettes_value_file_name(std::string_view value) {
  const std::string name = fs::path(std::string(value)).filename().native();
  if (name.empty() || !base::is_valid_utf8(name)) return std::nullopt;
  return name;
}

const std::string* palettes_entry(const PaletteMap& palettes, std::string_view moment) {
  const auto it = palettes.find(std::string(moment));
  return it == palettes.end() ? nullptr : &it->second;
}

}  // namespace

bool palette_folder_name_taken(std::string_view name) {
  const auto dot = name.rfind('.');
  // No dot, or only a leading one (".pal" is a hidden file without extension).
  if (dot == std::string_view::npos || dot == 0) return false;
  const auto ext = name.substr(dot + 1);
  if (!base::ascii_iequals(ext, "pal") && !base::ascii_iequals(ext, "pal3")) return false;
  return base::is_valid_utf8(name);
}

std::vector<std::string> list_palette_folder(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) return names;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().native();
    if (palette_folder_name_taken(name)) names.push_back(std::move(name));
  }
  std::ranges::sort(names);
  return names;
}

void palette_folder_step(SettingsWindowState& state, const std::optional<fs::path>& folder,
                         const OffFrameRunner& runner) {
  const auto take = [&state] {
    if (auto listed = state.palette_listing.take(); listed && *listed) state.palette_files = **listed;
  };
  take();
  if (state.palettes_scanned) return;
  state.palettes_scanned = true;
  state.palette_listing.start(
      runner,
      [folder]() -> std::shared_ptr<const std::vector<std::string>> {
        return std::make_shared<const std::vector<std::string>>(folder ? list_palette_folder(*folder)
                                                                       : std::vector<std::string>{});
      },
      std::make_shared<const std::vector<std::string>>());
  take();
}

std::string palette_shown_name(const PaletteMap& palettes, std::string_view moment) {
  const std::string* value = palettes_entry(palettes, moment);
  if (!value) return "Default";
  if (value->starts_with(kPalettesBuiltinPrefix)) return value->substr(kPalettesBuiltinPrefix.size());
  return palettes_value_file_name(*value).value_or("Default");
}

std::vector<PaletteChoice> palette_choices(std::string_view moment, const PaletteMap& palettes,
                                           std::span<const std::string> palette_files,
                                           const std::optional<fs::path>& folder,
                                           std::span<const std::string> web_names) {
  using Store = PaletteChoice::Store;
  const std::string* value = palettes_entry(palettes, moment);
  const auto file_name = value ? palettes_value_file_name(*value) : std::nullopt;
  std::vector<PaletteChoice> out;
  out.push_back({"Default", value == nullptr, Store::Remove, {}});
  for (const auto& b : kPalettesBuiltins) {
    if (dezova::moment_info(b.moment).label != moment) continue;
    std::string stored = std::string(kPalettesBuiltinPrefix) + std::string(b.name);
    const bool selected = value && *value == stored;
    out.push_back({std::string(b.name), selected, Store::Value, std::move(stored)});
  }
  for (const auto& name : palette_files) {
    // Another folder's file of the same name reads as this one: the list
    // compares file names only.
    const bool selected = file_name && *file_name == name;
    if (folder)
      out.push_back({name, selected, Store::Value, (*folder / name).native()});
    else
      out.push_back({name, selected, Store::Nothing, {}});
  }
  for (const auto& name : web_names) out.push_back({name, value && *value == name, Store::Value, name});
  return out;
}

void apply_palette_choice(PaletteMap& palettes, std::string_view moment, const PaletteChoice& choice) {
  switch (choice.store) {
    case PaletteChoice::Store::Remove:
      palettes.erase(std::string(moment));
      return;
    case PaletteChoice::Store::Value:
      palettes[std::string(moment)] = choice.value;
      return;
    case PaletteChoice::Store::Nothing:
      return;
  }
}

void show_palette_folder_header(bool& palettes_scanned) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Color tables (GRLevelX .pal)");
  ImGui::SameLine();
  if (ui_button("\u27f3 Rescan folder")) palettes_scanned = false;
}

void show_palette_picker_rows(PaletteMap& palettes, std::span<const std::string> palette_files,
                              const std::optional<fs::path>& folder, std::span<const std::string> web_names,
                              const std::array<std::optional<std::string>, kMomentCount>& errors,
                              std::optional<std::string>& browse) {
  for (std::size_t m = 0; m < dezova::kMoments.size(); ++m) {
    const std::string code(dezova::kMoments[m].label);
    ImGui::PushID(code.c_str());
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(code.c_str());
    ImGui::TableNextColumn();
    const auto choices = palette_choices(code, palettes, palette_files, folder, web_names);
    std::vector<std::string_view> labels;
    labels.reserve(choices.size());
    const std::unique_ptr<bool[]> selected(new bool[choices.size() + 1]());
    for (std::size_t i = 0; i < choices.size(); ++i) {
      labels.push_back(choices[i].label);
      selected[i] = choices[i].selected;
    }
    const std::string shown = palette_shown_name(palettes, code);
    const std::string combo = "##pal_combo" + code;
    ImGui::SetNextItemWidth(190);
    if (const auto picked =
            ui_combo_list(combo.c_str(), shown.c_str(), labels, std::span<const bool>(selected.get(), choices.size())))
      apply_palette_choice(palettes, code, choices[*picked]);
    ImGui::TableNextColumn();
    if (ImGui::Button("Browse\u2026")) browse = code;
    note_last_item("Browse\u2026 " + code);
    if (m < errors.size() && errors[m]) {
      // The error holds paths and the loader's words: text, never a format.
      ImGui::TableNextColumn();
      ImGui::TableNextColumn();
      const std::string line = "\u26a0 " + *errors[m];
      ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(230, 170, 80, 255));
      ImGui::PushTextWrapPos(0);
      ImGui::TextUnformatted(line.c_str());
      ImGui::PopTextWrapPos();
      ImGui::PopStyleColor();
      note_last_item(line);
      ImGui::TableNextColumn();
    }
    ImGui::PopID();
  }
}

void show_palettes_page(SettingsWindowState& state, Settings& s, const PalettesPageInput& in,
                        SettingsWindowOutcome& out) {
  std::vector<std::string> web_names;
  web_names.reserve(s.web_files.size());
  for (const auto& [name, text] : s.web_files) web_names.push_back(name);
  show_palette_folder_header(state.palettes_scanned);
  if (in.folder) show_settings_dim_line("folder: " + base::decode_utf8_lossy(in.folder->native()));
  ImGui::Dummy(ImVec2(0, 4));
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(5, 4));
  if (ImGui::BeginTable("##palettes", 3, ImGuiTableFlags_SizingFixedFit)) {
    show_palette_picker_rows(s.palettes, state.palette_files, in.folder, web_names, in.errors, out.browse_palette);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

}  // namespace gustline
