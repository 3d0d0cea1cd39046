#pragma once
// What fires an alert rule or corroborates it: a detection kind of the radar
// detectors and feeds, or a warning whose event name contains a text.

#include <string>
#include <string_view>
#include <variant>

namespace dezova {

namespace rule_trigger {
// clang-format off
struct Tds        { static constexpr std::string_view kName = "Tds";        friend bool operator==(Tds, Tds) = default; };
struct Tbss       { static constexpr std::string_view kName = "Tbss";       friend bool operator==(Tbss, Tbss) = default; };
struct ZdrColumn  { static constexpr std::string_view kName = "ZdrColumn";  friend bool operator==(ZdrColumn, ZdrColumn) = default; };
struct Rotation   { static constexpr std::string_view kName = "Rotation";   friend bool operator==(Rotation, Rotation) = default; };
struct ProbSevere { static constexpr std::string_view kName = "ProbSevere"; friend bool operator==(ProbSevere, ProbSevere) = default; };
struct GlmFed     { static constexpr std::string_view kName = "GlmFed";     friend bool operator==(GlmFed, GlmFed) = default; };
struct GlmJump    { static constexpr std::string_view kName = "GlmJump";    friend bool operator==(GlmJump, GlmJump) = default; };
// clang-format on
// A National Weather Service warning whose event name contains the text.
struct Warning {
  static constexpr std::string_view kName = "Warning";
  std::string event_contains;
  friend bool operator==(const Warning&, const Warning&) = default;
};
}  // namespace rule_trigger

// Variants in declaration order (the variant index is the variant number).
using RuleTrigger = std::variant<rule_trigger::Tds, rule_trigger::Tbss, rule_trigger::ZdrColumn,
                                 rule_trigger::Rotation, rule_trigger::ProbSevere, rule_trigger::GlmFed,
                                 rule_trigger::GlmJump, rule_trigger::Warning>;

inline constexpr std::string_view kRuleTriggerNames[] = {"Tds",        "Tbss",   "ZdrColumn", "Rotation",
                                                         "ProbSevere", "GlmFed", "GlmJump",   "Warning"};

inline std::string_view variant_name(const RuleTrigger& t) {
  return kRuleTriggerNames[t.index()];
}

}  // namespace dezova
