/*
 * Turns key texts into key numbers and hands out a record built from the member defaults.
 */
#include "app/settings/settings.hpp"

#include <unordered_map>

namespace gustline {

// The map is built from kSettingsFields on the first call; its views point at string literals, so
// they never dangle.
std::size_t settings_field_index(std::string_view key) {
  static const std::unordered_map<std::string_view, std::size_t> index = [] {
    std::unordered_map<std::string_view, std::size_t> m;
    for (std::size_t i = 0; i < kSettingsFields.size(); ++i) m.emplace(kSettingsFields[i].key, i);
    return m;
  }();
  const auto it = index.find(key);
  return it == index.end() ? kSettingsFieldCount : it->second;
}

Settings default_settings() {
  return Settings{};
}

}  // namespace gustline
