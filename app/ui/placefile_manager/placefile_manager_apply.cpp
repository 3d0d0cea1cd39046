/*
 * Turns the edit records of one frame into changes of the settings' placefile and plug-in lists.
 * apply_placefile_manager_outcome sends each record in order through PlacefileEditApply, which
 * changes a list directly or through add_placefile and add_plugin. These two check the add rules
 * at that moment, so a record is judged against the lists as the earlier ones left them.
 */
#include "app/ui/placefile_manager/placefile_manager_apply.hpp"

#include "app/ui/ui_state.hpp"
#include "dezova/text/tokens.hpp"

namespace gustline {

bool add_placefile(std::string& new_url, std::vector<PlacefileConfig>& placefiles) {
  if (!can_add_placefile(new_url, placefiles)) return false;
  placefiles.push_back(PlacefileConfig{std::string(dezova::trim_whitespace(new_url)), true, 1.0f});
  new_url.clear();
  return true;
}

bool add_plugin(std::string& name, std::string& command, std::vector<PluginConfig>& plugins) {
  if (!can_add_plugin(name, command, plugins)) return false;
  const auto words = dezova::split_whitespace_tokens(command);
  PluginConfig plugin;
  plugin.name = std::string(dezova::trim_whitespace(name));
  // front() needs at least one word, and can_add_plugin has already refused a blank command.
  // "python3 a.py -v" gives the command "python3" and the arguments "a.py" and "-v".
  plugin.command = std::string(words.front());
  for (std::size_t i = 1; i < words.size(); ++i) plugin.args.emplace_back(words[i]);
  plugin.refresh_secs = 60;
  plugin.enabled = true;
  plugins.push_back(std::move(plugin));
  name.clear();
  command.clear();
  return true;
}

namespace {

struct PlacefileEditApply {
  Settings& settings;
  PlacefileManagerBuffers& buffers;

  void operator()(const placefile_edit::SetPlacefileEnabled& e) {
    if (e.index < settings.placefiles.size()) settings.placefiles[e.index].enabled = e.enabled;
  }
  void operator()(const placefile_edit::RemovePlacefile& e) {
    apply_remove_request(settings.placefiles, e.index);
  }
  void operator()(const placefile_edit::AddPlacefile& e) {
    // add_placefile empties the text it is given and the record is const, so it gets a copy. The
    // input field is cleared only after an accepted add; a refused text stays there.
    std::string url = e.url;
    if (add_placefile(url, settings.placefiles)) buffers.new_url.clear();
  }
  void operator()(const placefile_edit::SetPluginEnabled& e) {
    if (e.index < settings.plugins.size()) settings.plugins[e.index].enabled = e.enabled;
  }
  // Stores the interval as the record carries it; show_plugin_refresh_field has held it to 5..3600
  // before the record is made.
  void operator()(const placefile_edit::SetPluginRefresh& e) {
    if (e.index < settings.plugins.size()) settings.plugins[e.index].refresh_secs = e.refresh_secs;
  }
  void operator()(const placefile_edit::RemovePlugin& e) { apply_remove_request(settings.plugins, e.index); }
  void operator()(const placefile_edit::AddPlugin& e) {
    std::string name = e.name, command = e.command;
    if (!add_plugin(name, command, settings.plugins)) return;
    buffers.new_plugin_name.clear();
    buffers.new_plugin_command.clear();
  }
};

}  // namespace

void apply_placefile_manager_outcome(Settings& settings, PlacefileManagerBuffers& buffers,
                                     const PlacefileManagerOutcome& outcome) {
  PlacefileEditApply apply{settings, buffers};
  for (const auto& edit : outcome.edits) std::visit(apply, edit);
}

}  // namespace gustline
