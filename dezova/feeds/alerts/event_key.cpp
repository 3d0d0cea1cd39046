/*
 * Joins an event's office, phenomena, significance, number and year into one text, leaving the
 * action out so that a continuation matches the message it continues.
 */
#include "dezova/feeds/alerts/event_key.hpp"

#include <fmt/format.h>

#include "dezova/feeds/vtec.hpp"

namespace dezova {

std::string alert_event_key(const AlertInfo& alert) {
  const auto code = alert.vtec ? read_vtec_line(*alert.vtec) : std::nullopt;
  if (!code) return alert.id;
  std::string key = fmt::format("{}.{}.{}.{:04}.{}", code->office, code->phenomena, code->significance,
                                code->event_number, code->year);
  if (code->action == VtecAction::Upgraded) key = fmt::format("{}#{}", key, alert.id);
  return key;
}

}  // namespace dezova
