#pragma once
// The "About Gustline" page of the drawer: the program, its version, its
// links and what the release check found. It only reads the check's state;
// the links it returns are opened by the frame.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/tasks/release_check.hpp"

namespace gustline {

inline constexpr const char* kAboutTitle = "About Gustline";
inline constexpr float kAboutWidth = 380;

// The release-check row: its text (none for the checking row) and whether
// it is the green update row with its "Download" link.
struct AboutCheckRow {
  std::string text;
  bool checking = false;
  bool update = false;
};
AboutCheckRow about_check_row(const ReleaseStatus& status);

void show_about_title(ImU32 header_colour);
void show_about_header(std::optional<ImTextureID> logo, ImU32 header_colour);
// "Version {} is available" in green and "Download"; true when it was clicked.
bool show_update_available(std::string_view version);

// The link the user clicked, if any (the project page or the release page).
std::optional<std::string_view> show_about_window(std::optional<ImTextureID> logo, ImU32 header_colour,
                                                  const ReleaseStatus& status);

}  // namespace gustline
