/*
 * Tells storm identifiers from other tokens by plain ASCII ranges, whatever the locale; "AB" lacks
 * a digit and "12" a letter.
 */
#include "dezova/storm_table.hpp"

namespace dezova {

bool is_storm_cell_id(std::string_view text) {
  if (text.size() != 2) return false;
  bool digit = false, letter = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      digit = true;
    } else if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
      letter = true;
    } else {
      return false;
    }
  }
  return digit && letter;
}

}  // namespace dezova
