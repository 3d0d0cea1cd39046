#pragma once
// The "Name this watch zone" card of a zone just drawn on the map: its
// corner count, the name field (Enter saves), Save and Cancel.

#include <cstddef>
#include <optional>
#include <string>

namespace gustline {

struct ZoneNameCardOutcome {
  std::optional<std::string> name;
  bool save = false;  // "Save", or Enter
  bool cancel = false;
};
ZoneNameCardOutcome show_zone_name_card(std::size_t corners, const std::string& name);

}  // namespace gustline
