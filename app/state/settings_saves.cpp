/*
 * Numbers each request, hands its own copy of the settings to the writer, and gathers the answers
 * in a locked inbox until the frame takes them.
 */
#include "app/state/settings_saves.hpp"

#include <algorithm>
#include <utility>

#include "app/settings/settings_file.hpp"

namespace gustline {

void SettingsSaves::request(base::Runtime* runtime, const Settings& s, std::function<void()> repaint) {
  last_requested_ = s;
  ++requested_;
  auto copy = std::make_shared<const Settings>(s);
  // The task shares ownership of the inbox instead of capturing this, so delivering an answer does
  // not touch the object's own members.
  writer_.post(runtime, [number = requested_, copy = std::move(copy), inbox = inbox_, repaint = std::move(repaint)] {
    SettingsWriteAnswer answer{number, copy, std::nullopt};
    if (auto st = try_save_settings(*copy); !st) answer.error = st.error();
    {
      std::lock_guard lock(inbox->mutex);
      inbox->answers.push_back(std::move(answer));
    }
    if (repaint) repaint();
  });
}

std::vector<SettingsWriteAnswer> SettingsSaves::take_answers() {
  std::vector<SettingsWriteAnswer> out;
  {
    std::lock_guard lock(inbox_->mutex);
    out.swap(inbox_->answers);
  }
  // If requests 1 to 3 gave answers 1 and 3 only, this reaches 3 and in_flight() turns false
  // without an answer 2.
  for (const auto& a : out) answered_ = std::max(answered_, a.number);
  return out;
}

}  // namespace gustline
