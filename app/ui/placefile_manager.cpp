/*
 * Draws the lists of placefiles and plugins, with a row for adding to each, and edits the settings
 * in place as the user works. Each row looks up its load status by a key: the URL for a placefile,
 * a prefixed name for a plugin. Removals are only noted while rows are drawn and carried out after
 * the loop. The add rows use the same check to enable their button and again to guard the change
 * itself.
 */
#include "app/ui/placefile_manager.hpp"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>

#include <fmt/core.h>

#include "app/ui/ui_record.hpp"
#include "base/http.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {
namespace {

const ImVec4 kFailedColour{230 / 255.0f, 130 / 255.0f, 130 / 255.0f, 1.0f};
const ImVec4 kWarningColour{230 / 255.0f, 190 / 255.0f, 120 / 255.0f, 1.0f};

void text(std::string_view s) {
  ImGui::TextUnformatted(s.data(), s.data() + s.size());
}
void dimmed(std::string_view s) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  text(s);
  ImGui::PopStyleColor();
}
void coloured(const ImVec4& colour, std::string_view s) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  text(s);
  ImGui::PopStyleColor();
}

// Draws nothing for a source without a status. A failure shows only the short word here; a
// plugin's full error text goes under its row.
void draw_layer_status_label(const PlacefileLayerStatus* status) {
  if (!status) return;
  const std::string label = layer_status_text(status);
  if (status->error)
    coloured(kFailedColour, label);
  else
    text(label);
  note_last_item("status: " + label);
}

// A row's checkbox and its remove button ("✖", hover text "Remove"), then
// the group that holds the row's labels; the caller ends the group.
std::string begin_row(std::string_view kind, std::size_t index, bool& enabled,
                      std::optional<std::size_t>& remove) {
  // Kind and index make the widget ids differ between rows and between the two lists, as in
  // "##enabled plugin 0". ImGui does not show what follows "##", but it counts toward the id.
  const std::string id = fmt::format("{} {}", kind, index);
  const std::string box = "##enabled " + id;
  ImGui::Checkbox(box.c_str(), &enabled);
  note_last_item(box);
  ImGui::SameLine();
  // Only notes the index: the caller is still walking the list, and erasing here would shift the
  // rows under its loop.
  if (ui_button(("\xE2\x9C\x96##" + id).c_str())) remove = index;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Remove");
  ImGui::SameLine();
  ImGui::BeginGroup();
  return id;
}

void draw_placefile_row(PlacefileConfig& placefile, std::size_t index, const PlacefileLayerStatus* status,
                        std::optional<std::size_t>& remove) {
  begin_row("placefile", index, placefile.enabled, remove);
  text(placefile_row_title(status));
  dimmed(placefile.url);
  draw_layer_status_label(status);
  ImGui::EndGroup();
}

void draw_add_placefile_row(std::string& new_url, std::vector<PlacefileConfig>& placefiles) {
  text("URL:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(340);
  ImGui::InputTextWithHint("##new placefile url", "http://\xE2\x80\xA6/placefile.txt", &new_url);
  ImGui::SameLine();
  // The button stays grey until the text would be accepted, so a bad or duplicate URL cannot be
  // pressed in.
  ImGui::BeginDisabled(!can_add_placefile(new_url, placefiles));
  if (ui_button("Add##placefile")) add_placefile(new_url, placefiles);
  ImGui::EndDisabled();
}

void draw_plugin_row(PluginConfig& plugin, std::size_t index, const PlacefileLayerStatus* status,
                     std::optional<std::size_t>& remove) {
  const std::string id = begin_row("plugin", index, plugin.enabled, remove);
  text(plugin.name);
  dimmed(plugin_command_line(plugin));
  // The drag field has the same "##refresh" label in every row, so the row's id is pushed to keep
  // the fields apart.
  ImGui::PushID(id.c_str());
  const std::uint32_t lo = 5, hi = 3600;
  ImGui::SetNextItemWidth(90);
  // The clamp flag holds typed values to the range as well as dragged ones: typing 2 stores 5, and
  // 9000 stores 3600.
  ImGui::DragScalar("##refresh", ImGuiDataType_U32, &plugin.refresh_secs, 1.0f, &lo, &hi, "%u s",
                    ImGuiSliderFlags_AlwaysClamp);
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("How often to run it");
  ImGui::PopID();
  ImGui::SameLine();
  draw_layer_status_label(status);
  ImGui::EndGroup();
}

void draw_add_plugin_row(std::string& name, std::string& command, std::vector<PluginConfig>& plugins) {
  text("Name:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(100);
  ImGui::InputTextWithHint("##new plugin name", "my-plugin", &name);
  ImGui::SameLine();
  text("Command:");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(240);
  ImGui::InputTextWithHint("##new plugin command", "python3 /path/to/plugin.py", &command);
  ImGui::SameLine();
  ImGui::BeginDisabled(!can_add_plugin(name, command, plugins));
  if (ui_button("Add##plugin")) add_plugin(name, command, plugins);
  ImGui::EndDisabled();
}

}  // namespace

// The prefix keeps plugins apart from placefile URLs, as both are looked up in one status list. A
// plugin named "radar" has the key "plugin:radar".
std::string plugin_layer_key(std::string_view name) {
  return "plugin:" + std::string(name);
}

// The pointer leads into the caller's span and is valid only as long as that is. The first match
// wins, and null means no status is known for the key.
const PlacefileLayerStatus* find_layer_status(std::span<const PlacefileLayerStatus> statuses,
                                              std::string_view key) {
  for (const auto& s : statuses)
    if (s.source == key) return &s;
  return nullptr;
}

std::string layer_status_text(const PlacefileLayerStatus* status) {
  if (!status) return {};
  // The error is tested before the loaded flag, so a source that loaded earlier and has an error
  // now reads "failed", not its item count.
  if (status->error) return "failed";
  if (status->loaded) return fmt::format("{} items", status->item_count);
  return "loading\xE2\x80\xA6";
}

// A missing status and an empty title both give "(untitled)", so the row has a heading before
// anything has loaded.
std::string placefile_row_title(const PlacefileLayerStatus* status) {
  return status && !status->title.empty() ? status->title : "(untitled)";
}

std::string plugin_command_line(const PluginConfig& plugin) {
  std::string line = plugin.command + " ";
  for (std::size_t i = 0; i < plugin.args.size(); ++i) {
    if (i > 0) line += ' ';
    line += plugin.args[i];
  }
  return line;
}

bool can_add_placefile(std::string_view new_url, const std::vector<PlacefileConfig>& placefiles) {
  const auto url = dezova::trim_whitespace(new_url);
  // The prefix is tested on the raw text, so a leading space is refused, while trailing space is
  // trimmed away before the URL is checked and compared with the list.
  if (!new_url.starts_with("http") || !base::is_http_url(url)) return false;
  for (const auto& p : placefiles)
    if (p.url == url) return false;
  return true;
}

// The typed text is cleared only on success; a refused URL stays in the field to be corrected.
bool add_placefile(std::string& new_url, std::vector<PlacefileConfig>& placefiles) {
  if (!can_add_placefile(new_url, placefiles)) return false;
  placefiles.push_back(PlacefileConfig{std::string(dezova::trim_whitespace(new_url)), true, 1.0f});
  new_url.clear();
  return true;
}

bool can_add_plugin(std::string_view name, std::string_view command,
                    const std::vector<PluginConfig>& plugins) {
  // Names are compared trimmed and must be unique, because the status lookup goes by name and two
  // equal ones would share a status.
  const auto n = dezova::trim_whitespace(name);
  if (n.empty() || dezova::trim_whitespace(command).empty()) return false;
  for (const auto& p : plugins)
    if (p.name == n) return false;
  return true;
}

bool add_plugin(std::string& name, std::string& command, std::vector<PluginConfig>& plugins) {
  if (!can_add_plugin(name, command, plugins)) return false;
  // The command is cut at white space: "python3 /path/to/plugin.py" becomes the command "python3"
  // and one argument. The check above ruled out a blank command, so there is a first word to take.
  const auto words = dezova::split_whitespace_tokens(command);
  PluginConfig plugin;
  plugin.name = std::string(dezova::trim_whitespace(name));
  plugin.command = std::string(words.front());
  for (std::size_t i = 1; i < words.size(); ++i) plugin.args.emplace_back(words[i]);
  plugin.refresh_secs = 60;
  plugin.enabled = true;
  plugins.push_back(std::move(plugin));
  name.clear();
  command.clear();
  return true;
}

void draw_placefile_manager(Settings& settings, std::span<const PlacefileLayerStatus> statuses,
                            PlacefileManagerBuffers& buffers) {
  std::optional<std::size_t> remove_placefile, remove_plugin;

  text(kPlacefileManagerIntro);
  ImGui::Dummy(ImVec2(0, 4));
  const float row_height = ImGui::GetTextLineHeightWithSpacing() * 3 + ImGui::GetStyle().ItemSpacing.y * 2;
  // The list grows with its rows up to 200 pixels, then scrolls: at 60 a row, three take 180 and
  // four are held to 200. The lower bound matters for an empty list, since ImGui reads a child
  // height of 0 as "fill the space left".
  const float rows_height =
      std::clamp(row_height * static_cast<float>(settings.placefiles.size()), 1.0f, 200.0f);
  ImGui::BeginChild("placefile rows", ImVec2(0, rows_height));
  for (std::size_t i = 0; i < settings.placefiles.size(); ++i) {
    auto& placefile = settings.placefiles[i];
    draw_placefile_row(placefile, i, find_layer_status(statuses, placefile.url), remove_placefile);
    ImGui::Separator();
  }
  ImGui::EndChild();
  // Runs after the loop has ended and before the add row, so a URL just removed no longer counts
  // as a duplicate there.
  apply_remove_request(settings.placefiles, remove_placefile);
  ImGui::Dummy(ImVec2(0, 6));
  draw_add_placefile_row(buffers.new_url, settings.placefiles);
  ImGui::Dummy(ImVec2(0, 10));
  ImGui::Separator();

  text("Plugins");
  // A wrap position of 0 wraps at the window's edge, so the long intro and warning stay readable
  // in a narrow window.
  ImGui::PushTextWrapPos(0);
  text(kPluginIntro);
  coloured(kWarningColour, kPluginWarning);
  ImGui::PopTextWrapPos();
  for (std::size_t i = 0; i < settings.plugins.size(); ++i) {
    auto& plugin = settings.plugins[i];
    // Looked up by the plugin's name each frame, so the row needs no stored link to its status.
    const auto* status = find_layer_status(statuses, plugin_layer_key(plugin.name));
    draw_plugin_row(plugin, i, status, remove_plugin);
    if (status && status->error) {
      coloured(kFailedColour, *status->error);
      note_last_item("error: " + *status->error);
    }
    ImGui::Separator();
  }
  // As with the placefiles, the erase waits until no reference into the list is in use.
  apply_remove_request(settings.plugins, remove_plugin);
  draw_add_plugin_row(buffers.new_plugin_name, buffers.new_plugin_command, settings.plugins);
}

}  // namespace gustline
