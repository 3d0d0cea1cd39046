/*
 * Turns the time left into one of six wordings, testing the shortest range first so that each
 * later test can rely on the earlier ones having failed.
 */
#include "app/ui/widgets/expiry_text.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace gustline {

std::string expiry_text(const std::optional<base::UtcTime>& expires, base::UtcTime now) {
  if (!expires) return "No expiry";
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(*expires - now).count();
  if (s <= 0) return "EXPIRED";
  constexpr long long kHour = 3600, kDay = 24 * kHour;
  if (s < kHour) return fmt::format("Expires in {} min", s / 60);
  // 172799 s is still below two days and reads 47h 59m; 273600 s falls to the next line and reads
  // 3d 4h.
  if (s < 2 * kDay) return fmt::format("Expires in {}h {}m", s / kHour, (s / 60) % 60);
  if (s < 365 * kDay) return fmt::format("Expires in {}d {}h", s / kDay, (s / kHour) % 24);
  return fmt::format("Expires {:%Y-%m-%d}", std::chrono::floor<std::chrono::days>(*expires));
}

}  // namespace gustline
