#pragma once
// Reading one settings key from a value that does not read whole, keeping
// what does: a list keeps the elements that read, in order, and drops each
// other one alone; a map drops its unreadable entries alone; a record keeps
// the default of a field whose value does not read when the field has one,
// and does not read itself when a field without a default does not (so a
// marker whose latitude is text is dropped from its list, one whose alert
// radius is text keeps its place with the default radius). The detector
// thresholds are one record whose every field has a default of its own: a bad
// threshold takes its default alone. Enumerations with data, fixed arrays
// (ring points) and pairs read whole or not at all.

#include <cstddef>
#include <string>
#include <vector>

#include "app/settings/read_value.hpp"
#include "app/settings/settings.hpp"

namespace gustline {

// How much of a key's value was left behind.
struct SalvagedField {
  // Elements, entries and fields dropped or put back to their defaults.
  std::size_t dropped = 0;
  // Of a list: its elements in the file, and those kept whole or in part.
  std::size_t listed = 0, kept = 0;
  // The top-level elements or entries that lost something, as a user finds
  // them: "“Bad”" (an element's own name), "number 3" (one without a name),
  // "“BAD”" (a map's entry).
  std::vector<std::string> named;
};

// Reads key number `index` (0..109) of `s` from `v` keeping what reads, as
// above. An error when not even that reads (a list that is no list); `s` is
// then as it was.
Expected<SalvagedField> salvage_settings_field(Settings& s, std::size_t index, JsonValue v);

}  // namespace gustline
