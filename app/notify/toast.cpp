/*
 * Stamps, ages and removes status messages by the instants the caller passes in; no clock is read
 * here.
 */
#include "app/notify/toast.hpp"

#include <algorithm>

namespace gustline {

float toast_age_seconds(const StatusToast& toast, Instant now) {
  if (now <= toast.at) return 0.0f;
  const auto age = now - toast.at;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(age);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(age - whole);
  // Whole seconds and the rest are converted apart and then added, so 3.5 s is 3 + 0.5. Expiry
  // compares this same float.
  return static_cast<float>(whole.count()) + static_cast<float>(static_cast<double>(nanos.count()) / 1e9);
}

void push_toast(std::vector<StatusToast>& toasts, std::string text, ToastKind kind, Instant at) {
  toasts.push_back({std::move(text), kind, at});
}

void expire_toasts(std::vector<StatusToast>& toasts, Instant now) {
  std::erase_if(toasts,
                [now](const StatusToast& t) { return toast_age_seconds(t, now) >= kToastLifeSeconds; });
}

}  // namespace gustline
