/*
 * Shows active warnings as a list of clickable cards or, when one is selected, as its full detail.
 * `warning_card_entry` copies an alert into an entry, `active_warnings_view_model` turns the
 * entries and the selection into display strings, and `draw_active_warnings_body` draws these and
 * reports clicks. `apply_active_warnings_outcome` then writes the clicks into the selection, which
 * decides what the next view model holds. The current time is passed in, so the expiry texts are
 * as fresh as the last view model built.
 */
#include "app/ui/windows/warning_cards.hpp"

#include <imgui.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/ui/ui_record.hpp"

namespace gustline {
namespace {

constexpr const char* kWarningCardsActionsHeading = "\n\nPRECAUTIONARY/PREPAREDNESS ACTIONS...\n";

// Packed form for draw list shapes; the float form below is for style colours.
ImU32 warning_cards_colour(const std::array<std::uint8_t, 3>& c) { return IM_COL32(c[0], c[1], c[2], 255); }

ImVec4 warning_cards_colour4(const std::array<std::uint8_t, 3>& c) {
  return ImVec4(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f);
}

std::string warning_cards_hail(float inches) { return fmt::format("{:.2f}\" hail", inches); }

}  // namespace

std::string warning_expiry_text(const WarningCardEntry& entry, std::chrono::system_clock::time_point now) {
  if (!entry.expires) return "No expiry";
  // The cast drops fractions, so less than one second left already counts as expired. Minutes are
  // cut too: 59 s gives "Expires in 0 min", 5400 s gives "Expires in 1h 30m".
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(*entry.expires - now).count();
  if (s <= 0) return "EXPIRED";
  if (s < 3600) return fmt::format("Expires in {} min", s / 60);
  return fmt::format("Expires in {}h {}m", s / 3600, (s / 60) % 60);
}

WarningCardEntry warning_card_entry(const dezova::AlertInfo& alert, const dezova::Rgba& color) {
  WarningCardEntry e;
  e.event = alert.event;
  e.headline = alert.headline;
  e.area_desc = alert.area;
  e.description = alert.description;
  e.instruction = alert.instruction;
  e.max_wind_gust = alert.max_wind;
  e.tornado_detection = alert.tornado_detection;
  e.damage_threat = alert.damage_threat;
  e.source = alert.source;
  e.max_hail_in = alert.max_hail_in;
  // Brought to the system clock's own duration, the type `expires` is compared in. An alert
  // without an expiry leaves the field empty.
  if (alert.expires)
    e.expires = std::chrono::time_point_cast<std::chrono::system_clock::duration>(*alert.expires);
  // Only red, green and blue are kept; the drawing makes each colour opaque.
  e.color = {color[0], color[1], color[2]};
  return e;
}

ActiveWarningsViewModel active_warnings_view_model(const ActiveWarningsView& view,
                                                   std::chrono::system_clock::time_point now) {
  ActiveWarningsViewModel vm;
  // The selection is an index into `entries`. One at or past the end, as after the list got
  // shorter, falls through to the cards.
  if (view.selected && *view.selected < view.entries.size()) {
    const auto& e = view.entries[*view.selected];
    WarningDetailView d;
    d.expiry = warning_expiry_text(e, now);
    d.event = e.event;
    d.headline = e.headline;
    d.color = e.color;
    // Absent values add no line, so `facts` and `impacts` may be empty.
    if (e.max_wind_gust) d.facts.push_back({"Max Wind", *e.max_wind_gust});
    if (e.max_hail_in) d.facts.push_back({"Max Hail", fmt::format("{:.2f} in", *e.max_hail_in)});
    if (e.source) d.facts.push_back({"Source", *e.source});
    if (e.damage_threat) d.impacts.push_back("Damage threat: " + *e.damage_threat);
    if (e.tornado_detection) d.impacts.push_back("Tornado: " + *e.tornado_detection);
    d.text = e.description;
    if (!e.instruction.empty()) d.text += kWarningCardsActionsHeading + e.instruction;
    vm.detail = std::move(d);
    // Detail and cards exclude each other: `cards` stays empty here, and the drawing tests
    // `detail` first.
    return vm;
  }
  for (const auto& e : view.entries) {
    WarningCardView c;
    c.event = e.event;
    std::vector<std::string> facts;
    if (e.max_hail_in) facts.push_back(warning_cards_hail(*e.max_hail_in));
    if (e.max_wind_gust) facts.push_back(*e.max_wind_gust);
    // The expiry is added for every entry, so the joined line is never empty. A card may read:
    // 1.75" hail  ·  60 MPH  ·  Expires in 25 min.
    facts.push_back(warning_expiry_text(e, now));
    c.facts = fmt::format("{}", fmt::join(facts, "  \xC2\xB7  "));
    c.area = e.area_desc;
    c.color = e.color;
    vm.cards.push_back(std::move(c));
  }
  return vm;
}

ActiveWarningsOutcome draw_active_warnings_body(const ActiveWarningsViewModel& view) {
  ActiveWarningsOutcome out;
  if (view.detail) {
    const auto& d = *view.detail;
    if (ui_button("\xE2\x80\xB9 Back")) out.back = true;
    ImGui::SameLine();
    ImGui::TextUnformatted(d.expiry.c_str());
    ImGui::Separator();
    ImGui::PushStyleColor(ImGuiCol_Text, warning_cards_colour4(d.color));
    ImGui::TextUnformatted(d.event.c_str());
    ImGui::PopStyleColor();
    if (!d.headline.empty()) {
      ImGui::PushTextWrapPos(0.0f);
      ImGui::TextUnformatted(d.headline.c_str());
      ImGui::PopTextWrapPos();
    }
    if (ImGui::CollapsingHeader("What to Expect", ImGuiTreeNodeFlags_DefaultOpen)) {
      for (std::size_t i = 0; i < d.facts.size(); ++i) {
        // Puts the facts side by side; the group below keeps each title over its value.
        if (i > 0) ImGui::SameLine();
        ImGui::BeginGroup();
        ImGui::TextDisabled("%s", d.facts[i].title.c_str());
        ImGui::TextUnformatted(d.facts[i].value.c_str());
        ImGui::EndGroup();
        note_last_item(d.facts[i].title);
      }
    }
    // The emptiness test comes first, so no header is drawn without impacts.
    if (!d.impacts.empty() && ImGui::CollapsingHeader("Expected Impacts", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::Dummy(ImVec2(0, 2));
      for (const auto& line : d.impacts) ImGui::TextUnformatted(line.c_str());
      ImGui::Dummy(ImVec2(0, 4));
    }
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::BeginChild("warning text", ImVec2(0, 0), false);
    ImGui::PushTextWrapPos(0.0f);
    // Unformatted: the text may hold "%" and runs past the formatted calls' 3 KiB.
    ImGui::TextUnformatted(d.text.data(), d.text.data() + d.text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
    return out;
  }
  ImGui::BeginChild("warning cards", ImVec2(0, 0), false);
  for (std::size_t i = 0; i < view.cards.size(); ++i) {
    const auto& c = view.cards[i];
    // Each card's button is called "card"; the index gives each its own id.
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // Insets the content by 8 points; `end` adds the same margin at the bottom.
    ImGui::SetCursorScreenPos(ImVec2(start.x + 8, start.y + 8));
    ImGui::BeginGroup();
    const ImVec2 swatch = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(swatch, ImVec2(swatch.x + 6, swatch.y + 16),
                                              warning_cards_colour(c.color), 1.0f);
    // Draw list shapes do not move the cursor, so this reserves the swatch's room and lets
    // `SameLine` place the event beside it.
    ImGui::Dummy(ImVec2(6, 16));
    ImGui::SameLine();
    ImGui::TextUnformatted(c.event.c_str());
    ImGui::TextUnformatted(c.facts.c_str());
    if (!c.area.empty()) {
      ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
      ImGui::PushTextWrapPos(0.0f);
      ImGui::TextUnformatted(c.area.c_str());
      ImGui::PopTextWrapPos();
      ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    // The card's height is known only once its content is laid out. The content region is relative
    // to the window, hence the added window position.
    const ImVec2 end(ImGui::GetContentRegionMax().x + ImGui::GetWindowPos().x, ImGui::GetItemRectMax().y + 8);
    // Back to the corner, so that the button lies over the whole card and a click on its text
    // counts too. The button also moves the cursor below the card again.
    ImGui::SetCursorScreenPos(start);
    // The view model makes one card per entry in the same order, so `i` is also the entry's index.
    if (ImGui::InvisibleButton("card", ImVec2(end.x - start.x, end.y - start.y))) out.open_card = i;
    note_last_item(c.event);
    ImGui::GetWindowDrawList()->AddRect(start, end, warning_cards_colour(c.color), 6.0f, 0, 1.0f);
    ImGui::Dummy(ImVec2(0, 4));
    ImGui::PopID();
  }
  ImGui::EndChild();
  return out;
}

void apply_active_warnings_outcome(ActiveWarningsView& view, const ActiveWarningsOutcome& outcome) {
  // The drawing sets at most one of the two, since the detail returns before any card is drawn.
  if (outcome.back) view.selected.reset();
  if (outcome.open_card) view.selected = *outcome.open_card;
}

}  // namespace gustline
