#pragma once
// The one writer of the record for the Placefile Manager: its edits change
// the settings' placefile and plug-in lists (the fetch starts see the change
// and start or drop the layers), and an accepted add empties its typed texts.

#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings.hpp"
#include "app/ui/placefile_manager/placefile_manager_body.hpp"

namespace gustline {

// Appends the trimmed URL (enabled, opacity 1) and empties the text, when allowed.
bool add_placefile(std::string& new_url, std::vector<PlacefileConfig>& placefiles);

// The command text split at runs of blanks (no quoting): the first word is
// the program, the rest its arguments; refresh 60 s, enabled. Empties both texts.
bool add_plugin(std::string& name, std::string& command, std::vector<PluginConfig>& plugins);

// Removes the entry at the index, when there is one and it is in range.
template <class T>
void apply_remove_request(std::vector<T>& list, std::optional<std::size_t> index) {
  if (index && *index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
}

// Applies the edits in order: row edits whose index is out of range and adds
// the rules refuse change nothing; an accepted add empties its typed texts.
void apply_placefile_manager_outcome(Settings& settings, PlacefileManagerBuffers& buffers,
                                     const PlacefileManagerOutcome& outcome);

}  // namespace gustline
