/*
 * Draws the digest window and reports a press of the button as an outcome instead of acting on it.
 * The body gets the state as const, so the text and flags change elsewhere, in the code that
 * applies the outcome.
 */
#include "app/ui/storm_digest/storm_digest_body.hpp"

#include <imgui.h>

#include "app/ui/widgets/drawer_page.hpp"
#include "app/ui/widgets/tool_window.hpp"
#include "app/ui/storm_digest/storm_digest_view.hpp"
#include "app/ui/ui_record.hpp"
#include "app/ui/widgets/value_widgets.hpp"

namespace gustline {
namespace {

void storm_digest_weak(std::string_view text) {
  faint_wrapped_text(text);
}

}  // namespace

StormDigestOutcome storm_digest_body(const StormDigestState& digest) {
  StormDigestOutcome out;
  ImGui::BeginDisabled(digest.busy);
  const bool pressed = ui_button("↻ Generate");
  ImGui::EndDisabled();
  // Checked against busy as well as the disabled button, so no second request is reported while
  // one is under way.
  out.generate = pressed && !digest.busy;
  if (digest.busy) {
    ImGui::SameLine();
    ui_spinner();
    ImGui::SameLine();
    storm_digest_weak("asking Claude…");
  } else if (digest.enhanced) {
    ImGui::SameLine();
    storm_digest_weak("· enhanced by Claude");
  }
  ImGui::Separator();
  if (!digest.text.empty())
    ui_sized_text(digest.text, 14, ImGui::GetColorU32(ImGuiCol_Text), ImGui::GetContentRegionAvail().x);
  else
    storm_digest_weak("Click Generate for a plain-language briefing of the in-view weather.");
  ImGui::Dummy({0, 6});
  storm_digest_weak(kStormDigestKeyNote);
  return out;
}

std::optional<StormDigestOutcome> draw_storm_digest_window(StormDigestState& digest, DrawerState& drawer) {
  // A closed window gives no outcome at all, unlike an open one without a press, whose outcome has
  // generate false.
  if (!digest.open) return std::nullopt;
  return show_drawer_page(drawer, kStormDigestTitle, digest.open, 0, kStormDigestWidth,
                          [&] { return storm_digest_body(digest); });
}

}  // namespace gustline
