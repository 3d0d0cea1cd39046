/*
 * Draws the About page anew on each call and answers what was clicked. A click on either button
 * puts an address into the outcome instead of opening it. The open flag, the colour and the check
 * row come from the caller, so nothing is kept here between frames.
 */
#include "app/ui/about/about_body.hpp"

#include "app/platform/version.hpp"
#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/ui_record.hpp"

namespace gustline {

// The group makes both lines one item, so that a SameLine before it sets the whole title beside
// the logo. The alpha bits are forced on: the name is opaque whatever alpha the colour carries.
void show_about_title(ImU32 header_colour) {
  ImGui::BeginGroup();
  ui_sized_text("Gustline", 20, header_colour | IM_COL32_A_MASK);
  const std::string version = "Version " + std::string(kVersion);
  ImGui::TextUnformatted(version.c_str());
  note_last_item(version);
  ImGui::EndGroup();
}

void show_about_header(std::optional<ImTextureID> logo, ImU32 header_colour) {
  if (logo) {
    ImGui::Image(*logo, ImVec2(64, 64));
    ImGui::SameLine();
  }
  show_about_title(header_colour);
}

// The colour is popped before the button, so only the text is green.
bool show_update_available(std::string_view version) {
  const std::string text = "Version " + std::string(version) + " is available";
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(61, 213, 107, 255));
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
  note_last_item(text);
  ImGui::SameLine();
  return ui_button("Download");
}

AboutOutcome show_about_window(std::optional<ImTextureID> logo, ImU32 header_colour, const AboutCheckRow& row) {
  AboutOutcome out;
  ImGui::TextDisabled("Version, links, and whether a newer release is out");
  show_about_header(logo, header_colour);
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted("An advanced NEXRAD weather radar viewer. It is free, open-source software.");
  ImGui::PopTextWrapPos();
  ImGui::Dummy(ImVec2(0, 8));
  if (ui_button("Source, releases and issues")) out.link = std::string(kProjectPage);
  ImGui::Dummy(ImVec2(0, 10));
  // Checking goes first, then a newer version, then plain text. With a newer version `row.text` is
  // not drawn: the green line is built from the version itself.
  if (row.checking) {
    ui_spinner();
    ImGui::SameLine();
    ImGui::TextUnformatted(row.text.c_str());
    note_last_item(row.text);
  } else if (row.newer) {
    if (show_update_available(*row.newer)) out.link = std::string(kLatestReleasePage);
  } else {
    ImGui::TextUnformatted(row.text.c_str());
    note_last_item(row.text);
  }
  ImGui::Dummy(ImVec2(0, 6));
  ui_sized_text("Radar and warning data from NOAA/NWS and Iowa State's IEM archive. The interface is drawn with "
                "Dear ImGui and the map with OpenGL.",
                11, ImGui::GetColorU32(ImGuiCol_TextDisabled), ImGui::GetContentRegionAvail().x);
  return out;
}

std::optional<AboutOutcome> draw_about_page(AboutState& state, DrawerState& drawer, ImU32 accent,
                                            const AboutCheckRow& check) {
  if (!state.open) return std::nullopt;
  return show_drawer_page(drawer, kAboutTitle, state.open, 0, kAboutWidth,
                          [&] { return show_about_window(std::nullopt, accent, check); });
}

}  // namespace gustline
