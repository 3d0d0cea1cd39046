#include "app/ui/crash_notice/crash_notice_body.hpp"

#include <imgui.h>

#include "app/ui/ui_record.hpp"

namespace gustline {

CrashNoticeOutcome draw_crash_notice(const std::string& report) {
  bool open = true;
  bool dismissed = false;
  ImGui::SetNextWindowSize(ImVec2(560, 320), ImGuiCond_FirstUseEver);
  if (ImGui::Begin(kCrashNoticeTitle, &open)) {
    note_window(kCrashNoticeTitle);
    ImGui::TextWrapped("The report below was saved when Gustline last stopped.");
    ImGui::Separator();
    const float button_row = ImGui::GetFrameHeightWithSpacing();
    if (ImGui::BeginChild("report", ImVec2(0, -button_row), true))
      ImGui::TextUnformatted(report.data(), report.data() + report.size());
    ImGui::EndChild();
    if (ui_button("Dismiss")) dismissed = true;
  }
  ImGui::End();
  return {dismissed || !open};
}

}  // namespace gustline
