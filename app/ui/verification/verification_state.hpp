#pragma once
// The "Warning Verification" window's own state: whether it is open, its
// form's two fields and switch, the last form or fetch error, and whether a
// fetch runs (the result and its reply channel are the record's).

#include <optional>
#include <string>

namespace gustline {

struct VerificationFormState {
  bool open = false;
  std::string office;
  std::string day;
  bool unwarned_only = false;
  std::optional<std::string> status;
  bool loading = false;
};

}  // namespace gustline
