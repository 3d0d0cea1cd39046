#pragma once
// The short status messages under the map. Any UI-thread code appends; the
// frame expires them by the clock it is given.

#include <cstdint>
#include <string>
#include <vector>

#include "app/platform/instant.hpp"

namespace gustline {

// The kind is the notice's colour: news, good news, a warning (what was
// asked did not happen, nothing broke), an error.
enum class ToastKind : std::uint8_t { Info = 0, Success = 1, Error = 2, Warning = 3 };
struct StatusToast {
  std::string text;
  ToastKind kind = ToastKind::Info;
  Instant at;  // when it was pushed
};

// A toast is gone at the first frame at or after this age.
inline constexpr float kToastLifeSeconds = 4.0f;

// Seconds since the toast was pushed, as the frame compares it (a float of
// whole seconds plus nanoseconds); 0 for a clock that reads earlier.
float toast_age_seconds(const StatusToast& toast, Instant now);
// Appends a toast stamped `at`.
void push_toast(std::vector<StatusToast>& toasts, std::string text, ToastKind kind, Instant at);
// Removes every toast `kToastLifeSeconds` old or older, keeping the order of the rest.
void expire_toasts(std::vector<StatusToast>& toasts, Instant now);

}  // namespace gustline
