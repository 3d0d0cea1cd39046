#include "app/ui/settings_window/settings_window.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/ui/widgets/drawer.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/settings_window/basemaps_page.hpp"
#include "app/ui/settings_window/alerts_page.hpp"
#include "app/ui/settings_window/hotkeys_page.hpp"
#include "app/ui/settings_window/storage_page.hpp"
#include "app/ui/settings_window/sync_page.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

ImU32 settings_rgb(const Rgb& c) {
  return IM_COL32(c[0], c[1], c[2], 255);
}

// A row of selectable labels, the current one selected; a click stores its value.
template <class E, std::size_t N>
void settings_choice_row(const char* id, E& value, const std::array<std::pair<E, const char*>, N>& choices) {
  ImGui::PushID(id);
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) ImGui::SameLine();
    const char* label = choices[i].second;
    const ImVec2 size = ImGui::CalcTextSize(label);
    if (ImGui::Selectable(label, value == choices[i].first, 0, size)) value = choices[i].first;
    note_last_item(label);
  }
  ImGui::PopID();
}

void settings_caption(const char* text) {
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(text);
  ImGui::TableNextColumn();
}

void settings_hint(const char* text) {
  ImGui::PushTextWrapPos(0);
  ImGui::TextDisabled("%s", text);
  ImGui::PopTextWrapPos();
}

void settings_heading(const char* text) {
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::Separator();
  ImGui::TextUnformatted(text);
}

bool begin_settings_grid(const char* id) {
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
  const bool shown = ImGui::BeginTable(id, 2, ImGuiTableFlags_SizingFixedFit);
  if (!shown) ImGui::PopStyleVar();
  return shown;
}

void end_settings_grid() {
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

void show_theme_swatch(const Settings& s) {
  const auto look = theme_look(s.theme);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(at, ImVec2(at.x + 46, at.y + 18), settings_rgb(look.swatch), 3);
  dl->AddCircleFilled(ImVec2(at.x + 23, at.y + 9), 6, settings_rgb(accent_in_effect(s)));
  ImGui::Dummy(ImVec2(46, 18));
  note_last_item("theme swatch");
}

}  // namespace

bool show_settings_tabs(SettingsWindowState& state) {
  bool clicked = false;
  const float right = ImGui::GetWindowContentRegionMax().x;
  for (std::size_t i = 0; i < kSettingsPageCount; ++i) {
    const std::string label(kSettingsPageLabels[i]);
    const ImVec2 size = ImGui::CalcTextSize(label.c_str());
    if (i > 0) {
      ImGui::SameLine();
      // Wraps to a new line when the drawer is narrow.
      if (ImGui::GetCursorPosX() + size.x > right) ImGui::NewLine();
    }
    const auto page = static_cast<SettingsPage>(i);
    if (ImGui::Selectable(label.c_str(), state.page == page, 0, size)) {
      state.page = page;
      clicked = true;
    }
    note_last_item(label);
  }
  return clicked;
}

void show_appearance_grid(Settings& s) {
  if (!begin_settings_grid("##appearance")) return;
  settings_caption("Default site");
  std::string site = s.default_site;
  ImGui::SetNextItemWidth(140);
  if (ui_input_text_with_hint("##default_site", "KTLX", &site)) s.default_site = default_site_text(site);

  settings_caption("Poll interval (s)");
  std::uint64_t poll = clamp_poll_interval(s.poll_interval_secs);
  const std::uint64_t poll_min = 10, poll_max = 600;
  ImGui::SetNextItemWidth(140);
  if (ui_drag_scalar("##poll_interval", ImGuiDataType_U64, &poll, 0.25f, &poll_min, &poll_max, "%llu",
                     ImGuiSliderFlags_AlwaysClamp))
    s.poll_interval_secs = clamp_poll_interval(poll);

  settings_caption("Theme");
  const std::string current(theme_look(s.theme).name);
  ImGui::SetNextItemWidth(160);
  std::array<std::string_view, kThemeLookCount> names;
  std::array<bool, kThemeLookCount> selected{};
  for (std::size_t i = 0; i < kThemeLookCount; ++i) {
    names[i] = theme_look(static_cast<UiTheme>(i)).name;
    selected[i] = static_cast<std::size_t>(s.theme) == i;
  }
  if (const auto picked = ui_combo_list("##theme", current.c_str(), names, selected))
    s.theme = static_cast<UiTheme>(*picked);
  ImGui::SameLine();
  show_theme_swatch(s);

  settings_caption("Accent color");
  bool custom = s.accent.has_value();
  if (ui_checkbox("Custom", &custom)) {
    if (custom)
      s.accent = accent_in_effect(s);
    else
      s.accent.reset();
  }
  if (s.accent) {
    ImGui::SameLine();
    float rgb[3] = {(*s.accent)[0] / 255.0f, (*s.accent)[1] / 255.0f, (*s.accent)[2] / 255.0f};
    if (ImGui::ColorEdit3("##accent", rgb, ImGuiColorEditFlags_NoInputs)) {
      for (int i = 0; i < 3; ++i)
        (*s.accent)[i] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[i], 0.0f, 1.0f) * 255));
    }
    note_last_item("##accent");
  }

  settings_caption("Density");
  ImGui::BeginGroup();
  settings_choice_row("density", s.density,
                      std::array<std::pair<Density, const char*>, 2>{
                          {{Density::Comfortable, "Comfortable"}, {Density::Compact, "Compact"}}});
  ImGui::EndGroup();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Compact restores the denser spacing of earlier releases.");

  settings_caption("Motion");
  ui_checkbox("Reduce motion", &s.reduce_motion);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Panels and cards appear where they belong instead of sliding in. The app also turns this on "
                      "for itself if frames get slow.");

  settings_caption("UI scale");
  float scale = clamp_ui_scale(s.ui_scale);
  ImGui::SetNextItemWidth(160);
  if (ui_slider_float("##ui_scale", &scale, 0.7f, 1.6f, "%.2f", ImGuiSliderFlags_AlwaysClamp))
    s.ui_scale = clamp_ui_scale(std::round(scale / 0.05f) * 0.05f);
  end_settings_grid();
}

void show_getting_started_row(bool& setup_again_requested, bool& tour_requested) {
  if (ui_button("Set up again\u2026")) setup_again_requested = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Pick your home radar again");
  ImGui::SameLine();
  if (ui_button("Take the tour\u2026")) tour_requested = true;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("A 60-second walk through the app's controls");
}

void show_language_model_key_field(std::string& anthropic_key) {
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted("Anthropic key:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(240);
  ui_input_text_with_hint("##anthropic key", "sk-ant-\u2026", &anthropic_key, ImGuiInputTextFlags_Password);
}

void show_units_grid(Settings& s) {
  if (!begin_settings_grid("##units")) return;
  settings_caption("Velocity / spectrum width");
  settings_choice_row("velocity", s.velocity_unit,
                      std::array<std::pair<VelocityUnit, const char*>, 3>{{{VelocityUnit::Knots, "kt"},
                                                                           {VelocityUnit::MetersPerSecond, "m/s"},
                                                                           {VelocityUnit::Mph, "mph"}}});
  settings_caption("Temperature");
  ImGui::BeginGroup();
  settings_choice_row("temperature", s.temp_unit,
                      std::array<std::pair<TempUnit, const char*>, 2>{
                          {{TempUnit::Fahrenheit, "\u00b0F"}, {TempUnit::Celsius, "\u00b0C"}}});
  ImGui::EndGroup();
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Surface station plots (observations arrive in Celsius)");
  settings_caption("Time display");
  ImGui::BeginGroup();
  settings_choice_row("time", s.time_display,
                      std::array<std::pair<TimeDisplay, const char*>, 2>{
                          {{TimeDisplay::SiteLocal, "Site local"}, {TimeDisplay::Utc, "UTC (Zulu)"}}});
  ImGui::EndGroup();
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Site local reads the clock the radar is standing in; UTC is the Zulu time on the wire");
  end_settings_grid();
}

void show_general_page(SettingsWindowState& state, Settings& s) {
  show_appearance_grid(s);
  settings_hint("UI scale also responds to Ctrl+= / Ctrl+- / Ctrl+0.");
  if (unknown_site_warning(s.default_site)) {
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 0, 255));
    ImGui::TextUnformatted("\u26a0 unknown site id");
    ImGui::PopStyleColor();
    note_last_item("\u26a0 unknown site id");
  }
  settings_heading("Getting started");
  show_getting_started_row(state.setup_again_requested, state.tour_requested);
  settings_heading("Background");
  ui_checkbox("Keep running in background when window closes", &s.close_to_tray);
  if (ImGui::IsItemHovered())
    ImGui::SetTooltip("Closing the window minimizes instead of quitting, so alert polling + push keep going");
  settings_heading("Workspaces");
  settings_hint(s.workspaces.empty()
                    ? "None yet \u2014 arrange your panes, then run \"Save workspace\" from Ctrl+K."
                    : "Restore one from Ctrl+K. Renaming here is what the command is called.");
  std::optional<std::size_t> removal;
  for (std::size_t i = 0; i < s.workspaces.size(); ++i) {
    ImGui::PushID(static_cast<int>(i));
    ImGui::SetNextItemWidth(220);
    ui_input_text_with_hint("##workspace name", "", &s.workspaces[i].name);
    ImGui::SameLine();
    const std::string panes = workspace_pane_text(s.workspaces[i].panes.size());
    ImGui::TextDisabled("%s", panes.c_str());
    ImGui::SameLine();
    if (ImGui::Button("Delete")) removal = i;
    note_last_item("Delete " + std::to_string(i));
    ImGui::PopID();
  }
  if (removal) s.workspaces.erase(s.workspaces.begin() + static_cast<std::ptrdiff_t>(*removal));
  settings_heading("AI");
  show_language_model_key_field(s.anthropic_key);
  settings_hint("Optional. Storm Digest (Ctrl+K) works offline; a key lets Claude write friendlier prose. Held "
                "locally only.");
}

void show_units_page(Settings& s) {
  show_units_grid(s);
  settings_hint("Reflectivity stays dBZ; internal data is unchanged (display-only).");
}

SettingsWindowOutcome show_settings_window(SettingsWindowState& state, const Settings& current,
                                           const SyncStatusView& sync, std::int64_t now_unix,
                                           const PalettesPageInput& palettes, std::span<const CommandEntry> catalogue,
                                           std::span<const KeyEvent> keys) {
  SettingsWindowOutcome out;
  // The pages edit a working copy; what they changed goes back to the record
  // only through the apply step.
  Settings s = current;
  show_settings_tabs(state);
  ImGui::Separator();
  switch (state.page) {
    case SettingsPage::General:
      show_general_page(state, s);
      break;
    case SettingsPage::Palettes:
      show_palettes_page(state, s, palettes, out);
      break;
    case SettingsPage::Units:
      show_units_page(s);
      break;
    case SettingsPage::Basemaps:
      show_basemaps_page(s);
      break;
    case SettingsPage::Alerts:
      show_alerts_page(s, out.alerts);
      break;
    case SettingsPage::Hotkeys:
      show_hotkeys_page(state, s, catalogue, keys);
      break;
    case SettingsPage::Sync:
      show_sync_page(s, sync, now_unix, out);
      break;
    case SettingsPage::Storage:
      show_storage_page(state, s, out);
      break;
    default:
      break;
  }
  out.edit = settings_edit_between(current, std::move(s));
  return out;
}

std::optional<SettingsWindowOutcome> draw_settings_window(SettingsWindowState& state, DrawerState& drawer,
                                                          const std::optional<SettingsWindowInputs>& in,
                                                          std::span<const KeyEvent> keys,
                                                          std::optional<std::filesystem::path> found_voice) {
  std::optional<SettingsWindowOutcome> out;
  if (state.open && in) {
    if (auto window =
            show_side_drawer(drawer, kSettingsTitle, state.open, 0, kSettingsWidth, new_tool_window(kSettingsTitle))) {
      if (begin_tool_window(*window)) {
        note_window(window->title);
        out = show_settings_window(state, *in->settings, in->sync, in->now_unix, in->palettes, *in->catalogue, keys);
      }
      ImGui::End();
    }
  }
  if (found_voice) {
    if (!out) out.emplace();
    out->found_voice = std::move(found_voice);
  }
  if (!state.open) state.capture.reset();
  state.capturing_key = state.open && state.capture.has_value();
  if (!out && (state.setup_again_requested || state.tour_requested)) out.emplace();
  return out;
}

}  // namespace gustline
