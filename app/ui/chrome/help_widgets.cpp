/*
 * Edits the caller's string in place; the width -FLT_MIN stretches the field to the right edge.
 */
#include "app/ui/chrome/help_widgets.hpp"

#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {

bool show_help_search_field(std::string& help_query) {
  ImGui::SetNextItemWidth(-FLT_MIN);
  return ui_input_text_with_hint("##help search", "Search help…", &help_query);
}

}  // namespace gustline
