#include "app/ui/crash_notice/crash_notice_body.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {

CrashNoticeOutcome draw_crash_notice(const std::string& report) {
  bool open = true;
  CrashNoticeOutcome out;
  ImGui::SetNextWindowSize(ImVec2(560, 320), ImGuiCond_FirstUseEver);
  if (ImGui::Begin(kCrashNoticeTitle, &open)) {
    note_window(kCrashNoticeTitle);
    ImGui::TextWrapped("%s", kCrashNoticeLine);
    note_last_item(kCrashNoticeLine);
    ImGui::Dummy(ImVec2(0, 4));
    // A read-only text box: the report can be selected and copied in part.
    // The box never writes, so the buffer it is handed is a copy.
    const float button_row = ImGui::GetFrameHeightWithSpacing() + 4;
    const float height = std::clamp(ImGui::GetContentRegionAvail().y - button_row, ImGui::GetTextLineHeight() * 3, 220.0f);
    std::string shown = report;
    ImGui::InputTextMultiline("##report", shown.data(), shown.size() + 1, ImVec2(-1, height),
                              ImGuiInputTextFlags_ReadOnly);
    note_last_item("report");
    ImGui::Dummy(ImVec2(0, 4));
    out.copy_report = ui_button("Copy report");
    ImGui::SameLine();
    out.dismissed = ui_button("Dismiss");
    ImGui::SameLine();
    out.open_issue = ui_button("Open an issue");
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("Opens the project's issue tracker in your browser");
  }
  ImGui::End();
  out.dismissed = out.dismissed || !open;
  return out;
}

}  // namespace gustline
