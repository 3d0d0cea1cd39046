/*
 * Draws the sync settings page afresh on each call from the current settings and a read-only
 * status view. The key fields and the checkbox write straight into the settings, while the buttons
 * for the account, the sign-in page and the proposed changes leave a request in the outcome for
 * the caller. One of three bodies is shown: signed in wins over a pending link, and the client
 * fields come up when neither holds. The status line and the proposed changes follow whichever
 * body was drawn.
 */
#include "app/ui/settings_window/sync_page.hpp"

#include <imgui.h>

#include <algorithm>

#include "app/ui/ui_record.hpp"
#include "app/ui/widgets/value_widgets.hpp"

namespace gustline {
namespace {

void sync_page_space(float points) {
  ImGui::Dummy(ImVec2(0, points));
}

// The text goes out unformatted, so a percent sign in it stays a percent sign. The record is made
// straight after the text because it refers to the last item drawn.
void sync_page_label(const char* text) {
  ImGui::PushTextWrapPos(0);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  note_last_item(text);
}

}  // namespace

void show_settings_dim_line(const std::string& text) {
  faint_wrapped_text(text);
}

std::string sync_age_text(std::int64_t last_sync, std::int64_t now_unix) {
  if (last_sync <= 0) return {};
  const std::int64_t elapsed = now_unix - last_sync;
  if (elapsed < 60) return "last synced just now";
  // Whole division drops the remainder: 3599 s reads "59 min ago", 3600 s "1 h ago", and 7199 s
  // still "1 h ago".
  if (elapsed < 3600) return "last synced " + std::to_string(elapsed / 60) + " min ago";
  return "last synced " + std::to_string(elapsed / 3600) + " h ago";
}

bool show_key_field(const char* caption, std::string& value) {
  ImGui::TextUnformatted(caption);
  // The clear button has the same glyph in every key field, so the caption on the ID stack is what
  // tells two of them apart.
  ImGui::PushID(caption);
  // The 34 points for the clear button are held back even while the value is empty, so the field
  // keeps its width when the button appears. In a narrow window the field stops shrinking at 80.
  ImGui::SetNextItemWidth(std::max(ImGui::GetContentRegionAvail().x - 34, 80.0f));
  const std::string id = std::string("##") + caption;
  bool changed = ui_input_text_with_hint(id.c_str(), "", &value, ImGuiInputTextFlags_Password);
  // Tested after the input has written to the value, so the button shows in the same frame as the
  // first typed character.
  if (!value.empty()) {
    ImGui::SameLine();
    if (ImGui::SmallButton("\xee\x93\xb6")) {  // the icon font's clear glyph
      value.clear();
      changed = true;
    }
    note_last_item(std::string("Clear ") + caption);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Clear");
  }
  ImGui::PopID();
  return changed;
}

bool show_signed_in_row() {
  ImGui::TextUnformatted("\u2713 Signed in");
  ImGui::SameLine();
  return ui_button("Sign out");
}

bool show_sign_in_link_buttons(const std::string& link) {
  const bool open = ui_button("Open sign-in page");
  ImGui::SameLine();
  if (ui_button("Copy link")) ImGui::SetClipboardText(link.c_str());
  return open;
}

void show_sync_page(Settings& s, const SyncStatusView& view, std::int64_t now_unix, SettingsWindowOutcome& out) {
  // Copied to the outcome at the end whatever happened, so a frame without a click overwrites an
  // earlier action there with Nothing.
  AccountAction choice = AccountAction::Nothing;
  // Secrets stay on each machine, so the promise leaves API keys out.
  sync_page_label("Sign in with Google to keep your settings, saved locations and placefiles the same on every "
                  "machine.");
  sync_page_space(6);
  if (view.signed_in) {
    if (show_signed_in_row()) choice = AccountAction::SignOut;
    ui_checkbox("Sync automatically (every 5 minutes)", &s.sync_enabled);
    if (ui_button("Sync now")) choice = AccountAction::SyncNow;
    if (const auto age = sync_age_text(view.last_sync, now_unix); !age.empty()) show_settings_dim_line(age);
  } else if (view.pending_link) {
    sync_page_label("Waiting for you to finish in the browser\u2026");
    if (show_sign_in_link_buttons(*view.pending_link)) out.open_link = *view.pending_link;
  } else {
    sync_page_label("Your own Google OAuth client (one-time setup \u2014 see docs/sync.md):");
    // The returned change flag is not needed here, since the field has already edited the setting
    // through the reference.
    show_key_field("Client ID", s.sync_client_id);
    sync_page_space(4);
    show_key_field("Client secret", s.sync_client_secret);
    sync_page_space(6);
    if (ui_button("Sign in with Google")) choice = AccountAction::SignIn;
  }
  if (!view.status.empty()) {
    sync_page_space(6);
    show_settings_dim_line(view.status);
  }
  // A pulled copy that would run or play something here waits for a yes.
  for (std::size_t i = 0; i < view.pending_changes.size(); ++i) {
    // The buttons have the same labels for each change, and the index keeps their IDs apart.
    ImGui::PushID(static_cast<int>(i));
    sync_page_space(6);
    sync_page_label("The synced copy wants to change what runs here:");
    show_settings_dim_line(view.pending_changes[i]);
    // The answer is a position in this view's list: Allow on the second change gives 1. It has to
    // be applied to the list in that same order.
    if (ImGui::SmallButton("Allow")) out.confirm_change = i;
    note_last_item("Allow " + std::to_string(i));
    ImGui::SameLine();
    if (ImGui::SmallButton("Keep mine")) out.dismiss_change = i;
    note_last_item("Keep mine " + std::to_string(i));
    ImGui::PopID();
  }
  sync_page_space(6);
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  sync_page_label("Screen scale, device name, background alerts, API keys and other secrets stay local to each "
                  "machine; everything else follows the sync. The grant covers only this app's own Drive folder.");
  ImGui::PopStyleColor();
  out.account = choice;
}

}  // namespace gustline
