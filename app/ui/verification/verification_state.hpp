#pragma once
// The "Warning Verification" window's own state: whether it is open, its
// form's two fields and switch, the last form or fetch error, whether a
// fetch runs, the last scored day and the reply of the fetch under way (a
// new fetch drops the older reply's end).

#include <memory>
#include <optional>
#include <string>

#include "app/settings/enums.hpp"
#include "base/channel.hpp"
#include "base/result.hpp"
#include "dezova/feeds/reports/verification.hpp"

namespace gustline {

using VerificationReply = base::Result<dezova::VerificationStats>;

struct VerificationState {
  bool open = false;
  std::string office;
  // The office of the view the field was last filled on: a typed office
  // stays while the view's office is still this one.
  std::string office_of_view;
  std::string day;
  bool unwarned_only = false;
  std::optional<std::string> status;
  bool loading = false;
  std::optional<dezova::VerificationStats> report;
  std::shared_ptr<base::Channel<VerificationReply>> reply;
};

// The open flag of `WindowKind::Verify` (none for another kind): every way
// that opens a window by its kind sets it.
inline bool* window_flag(VerificationState& s, WindowKind kind) {
  return kind == WindowKind::Verify ? &s.open : nullptr;
}

}  // namespace gustline
