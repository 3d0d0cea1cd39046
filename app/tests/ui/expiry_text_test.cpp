// The one expiry text of the warning cards and the Alerts tab, at the edges
// of each of its spans: minutes, hours, days, and the date of an expiry so far
// ahead it can only be a bogus year.

#include <gtest/gtest.h>

#include "app/ui/panel/alerts_view.hpp"
#include "app/ui/warning_cards/warning_cards_view.hpp"
#include "app/ui/widgets/expiry_text.hpp"

namespace gustline {
namespace {

using namespace std::chrono_literals;

TEST(ExpiryText, EachSpanAtItsEdges) {
  const base::UtcTime now = std::chrono::sys_days{std::chrono::year{2026} / 5 / 20} + 18h;
  const std::pair<std::optional<base::UtcTime>, const char*> cases[] = {
      {std::nullopt, "No expiry"},
      {now, "EXPIRED"},
      {now + 999ms, "EXPIRED"},
      {now - 3h, "EXPIRED"},
      {now + 1s, "Expires in 0 min"},
      {now + 59min + 59s, "Expires in 59 min"},
      {now + 1h, "Expires in 1h 0m"},
      {now + 47h + 59min + 59s, "Expires in 47h 59m"},
      {now + 48h, "Expires in 2d 0h"},
      {now + 3 * 24h + 4h + 59min, "Expires in 3d 4h"},
      {now + 364 * 24h + 23h + 59min, "Expires in 364d 23h"},
      {now + 365 * 24h, "Expires 2027-05-20"},
      // The "41634h 31m" of a warning whose expiry came in as a far year.
      {now + 41634h + 31min, "Expires 2031-02-18"},
      {std::chrono::sys_days{std::chrono::year{2206} / 1 / 1} + 6h, "Expires 2206-01-01"},
  };
  for (const auto& [at, text] : cases) {
    EXPECT_EQ(expiry_text(at, now), text) << text;
    // The panel's cards and the warning cards say the same.
    EXPECT_EQ(alert_expiry_text(at, now), text) << text;
    WarningCardEntry card;
    card.expires = at;
    EXPECT_EQ(warning_expiry_text(card, now), text) << text;
  }
}

}  // namespace
}  // namespace gustline
