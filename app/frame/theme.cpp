/*
 * Resolves a theme to a palette of eight colours and spreads it over a freshly reset ImGui style;
 * entries the palette does not set keep the toolkit's light or dark defaults. build_style and
 * ui_accent_colour both start from theme_colours and let the user's accent replace the palette's,
 * so widgets and hand-drawn accents agree. Nothing is cached, so a changed setting shows once the
 * caller builds the style again. Only motion_phase writes outside its arguments, to the shared
 * motion governor.
 */
#include "app/frame/theme.hpp"

#include <cmath>

#include <imgui.h>

#include "app/ui/motion_flags.hpp"

namespace gustline {
namespace {

// Takes 0xRRGGBB: each narrowing cast keeps the low eight bits, so 0x4da3ff gives {77, 163, 255}
// and bits above the 24th are dropped.
constexpr Rgb hex(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

ImVec4 col(const Rgb& c, float alpha = 1.0f) {
  return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, alpha};
}

// A colour at p percent: channels scaled by p/100, alpha p/100.
ImVec4 at(const Rgb& c, int percent) {
  // With {77, 163, 255} at 85 percent the channels become 65, 139 and 217, and alpha becomes
  // 217/255, rounded to a whole 8-bit step like the channels.
  const float f = static_cast<float>(percent) / 100.0f;
  Rgb scaled;
  for (int i = 0; i < 3; ++i) scaled[i] = static_cast<std::uint8_t>(std::lround(c[i] * f));
  return col(scaled, std::round(percent * 255.0f / 100.0f) / 255.0f);
}

}  // namespace

ThemeColours theme_colours(UiTheme theme, bool os_dark) {
  // System is settled here, so the switch below only meets concrete themes.
  if (theme == UiTheme::System) theme = os_dark ? UiTheme::Dark : UiTheme::Light;
  switch (theme) {
    case UiTheme::Light:
      // The values fill ThemeColours by position (base, line, surface, raised, text, faint, deep,
      // accent), so two swapped entries would still compile.
      return {hex(0xf6f7f9), hex(0xd0d3d8), hex(0xe8eaed), hex(0xdfe2e6),
              hex(0x1b1e24), hex(0xeceef1), hex(0xffffff), hex(0x4da3ff)};
    case UiTheme::Synthwave:
      return {hex(0x1b1338), hex(0x3a2a6e), hex(0x241a4a), hex(0x322459),
              hex(0xe8e2ff), hex(0x241a4a), hex(0x120b28), hex(0xff3d9e)};
    case UiTheme::Aurora:
      return {hex(0x0f1a29), hex(0x27435c), hex(0x142235), hex(0x1c2f45),
              hex(0xd6f2ea), hex(0x142235), hex(0x081119), hex(0x3dffb0)};
    case UiTheme::HighContrast:
      return {hex(0x000000), hex(0xffffff), hex(0x1a1a1a), hex(0x333333),
              hex(0xffffff), hex(0x101010), hex(0x000000), hex(0xffe600)};
    case UiTheme::Oled:
      return {hex(0x000000), hex(0x23272f), hex(0x121418), hex(0x1c1f25),
              hex(0xc8d0da), hex(0x0b0d10), hex(0x000000), hex(0x4da3ff)};
    // Dark takes the palette after the switch, which also gives the function a return on every
    // path.
    case UiTheme::Dark:
    case UiTheme::System:
      break;
  }
  return {hex(0x14161b), hex(0x2a2f38), hex(0x1c1f26), hex(0x262b34),
          hex(0xc8d0da), hex(0x1a1d23), hex(0x0e1013), hex(0x4da3ff)};
}

bool theme_is_light(UiTheme theme, bool os_dark) {
  // Must resolve System the same way as theme_colours, or a light palette would land on the
  // toolkit's dark defaults.
  return theme == UiTheme::Light || (theme == UiTheme::System && !os_dark);
}

TextSizes density_text_sizes(Density density) {
  if (density == Density::Compact) return {12.5f, 14.0f, 12.0f, 11.0f};
  return {13.5f, 15.0f, 12.5f, 11.0f};
}

void build_style(ImGuiStyle& style, UiTheme theme, Density density, const std::optional<Rgb>& accent,
                 bool os_dark) {
  const bool light = theme_is_light(theme, os_dark);
  ThemeColours c = theme_colours(theme, os_dark);
  if (accent) c.accent = *accent;
  // The reset drops everything the caller's style held, sizes included, so repeated builds do not
  // add up and any scaling has to follow this call. The toolkit's colour set comes next because it
  // fills the colour table that the palette then overrides.
  style = ImGuiStyle();
  if (light)
    ImGui::StyleColorsLight(&style);
  else
    ImGui::StyleColorsDark(&style);

  ImVec4* k = style.Colors;
  k[ImGuiCol_Text] = col(c.text);
  k[ImGuiCol_TextDisabled] = at(c.text, 85);
  k[ImGuiCol_WindowBg] = k[ImGuiCol_ChildBg] = col(c.base);
  k[ImGuiCol_PopupBg] = col(c.base);
  k[ImGuiCol_Border] = col(c.line);
  k[ImGuiCol_FrameBg] = k[ImGuiCol_Button] = k[ImGuiCol_Header] = col(c.surface);
  k[ImGuiCol_FrameBgHovered] = k[ImGuiCol_ButtonHovered] = k[ImGuiCol_HeaderHovered] = col(c.raised);
  k[ImGuiCol_FrameBgActive] = k[ImGuiCol_ButtonActive] = k[ImGuiCol_HeaderActive] = at(c.accent, 85);
  k[ImGuiCol_TitleBg] = k[ImGuiCol_TitleBgCollapsed] = col(c.deep);
  k[ImGuiCol_TitleBgActive] = col(c.faint);
  k[ImGuiCol_MenuBarBg] = col(c.faint);
  k[ImGuiCol_ScrollbarBg] = col(c.deep);
  k[ImGuiCol_CheckMark] = k[ImGuiCol_SliderGrab] = col(c.accent);
  k[ImGuiCol_SliderGrabActive] = at(c.accent, 85);
  k[ImGuiCol_Separator] = col(c.line);
  k[ImGuiCol_SeparatorHovered] = at(c.accent, 55);
  k[ImGuiCol_SeparatorActive] = col(c.accent);
  k[ImGuiCol_TextSelectedBg] = at(c.accent, light ? 35 : 45);
  k[ImGuiCol_NavHighlight] = col(c.accent);
  k[ImGuiCol_Tab] = col(c.surface);
  k[ImGuiCol_TabHovered] = col(c.raised);
  k[ImGuiCol_TabActive] = at(c.accent, 85);

  style.FrameBorderSize = 1.0f;
  style.WindowBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  style.FrameRounding = style.GrabRounding = style.TabRounding = 6.0f;
  style.WindowRounding = style.PopupRounding = style.ChildRounding = 8.0f;
  style.ScrollbarRounding = 6.0f;
  const bool compact = density == Density::Compact;
  style.ItemSpacing = compact ? ImVec2(6, 4) : ImVec2(8, 6);
  style.FramePadding = compact ? ImVec2(8, 3) : ImVec2(10, 5);
  style.WindowPadding = ImVec2(10, 10);
  style.ItemInnerSpacing = ImVec2(8, 8);
  // The toolkit places tooltips and popups inside this padding of the display.
  style.DisplaySafeAreaPadding = ImVec2(kUiEdgeMargin, kUiEdgeMargin);
}

// Opaque whatever the theme, since Rgb carries no alpha.
ImU32 ui_accent_colour(const Settings& settings, bool os_dark) {
  Rgb c = theme_colours(settings.theme, os_dark).accent;
  if (settings.accent) c = *settings.accent;
  return IM_COL32(c[0], c[1], c[2], 255);
}

// Does nothing while there is no governor.
void motion_phase(const Settings& settings) {
  // The setting alone: the governor's trip stays for the window's life.
  if (MotionGovernor* governor = motion_governor()) governor->reduce_motion_flag = settings.reduce_motion;
}

}  // namespace gustline
