// A check that keeps dead switches from coming back: every settings key and
// every overlay row of the catalogue is named by some test outside the
// settings code (whose own tests only show that a value is kept). The keys
// and overlays no test outside it reaches yet are listed here; the lists only
// shrink: a test that starts to reach one fails this check until it leaves
// the list.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <set>
#include <sstream>

#include "app/settings/enums.hpp"
#include "app/settings/settings.hpp"
#include "test-support/data.hpp"

namespace gustline {
namespace {

// Every test source outside the settings code, this file left out.
std::string switch_reach_test_text() {
  std::string all;
  const auto root = test_support::source_dir() / "app" / "tests";
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const auto rel = std::filesystem::relative(e.path(), root).generic_string();
    if (!e.is_regular_file() || rel.starts_with("settings/") || rel.starts_with("ui/settings_") ||
        rel == "frame/switch_reach_test.cpp")
      continue;
    if (e.path().extension() != ".cpp" && e.path().extension() != ".hpp") continue;
    std::ifstream in(e.path());
    std::stringstream s;
    s << in.rdbuf();
    all += s.str();
    all += '\n';
  }
  return all;
}

bool switch_reach_identifier(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The names no `prefix` + name (a whole identifier) appears for in `text`.
std::set<std::string> switch_reach_missing(const std::string& text, const std::vector<std::string>& names,
                                           const std::vector<std::string>& prefixes) {
  std::set<std::string> missing;
  for (const auto& name : names) {
    bool found = false;
    for (const auto& prefix : prefixes) {
      const std::string needle = prefix + name;
      for (auto at = text.find(needle); !found && at != std::string::npos; at = text.find(needle, at + 1)) {
        const bool starts = at == 0 || !switch_reach_identifier(text[at - 1]);
        const auto end = at + needle.size();
        found = starts && (end == text.size() || !switch_reach_identifier(text[end]));
      }
    }
    if (!found) missing.insert(name);
  }
  return missing;
}

TEST(SwitchReach, EverySettingsKeyAndOverlayIsReachedByATestOutsideTheSettingsCode) {
  const std::string text = switch_reach_test_text();
  ASSERT_GT(text.size(), 100000u) << "the test sources were not found under " << test_support::source_dir();

  std::vector<std::string> keys;
#define GUSTLINE_SWITCH_REACH_KEY(key, ...) keys.emplace_back(#key);
  GUSTLINE_SETTINGS_FIELDS(GUSTLINE_SWITCH_REACH_KEY)
#undef GUSTLINE_SWITCH_REACH_KEY
  ASSERT_EQ(keys.size(), 110u);
  // Keys whose effect no test outside the settings code shows yet.
  const std::set<std::string> keys_unreached = {};
  EXPECT_EQ(switch_reach_missing(text, keys, {"settings.", "s."}), keys_unreached)
      << "a key missing here lost its last test outside the settings code; one found was reached: leave the list";

  std::vector<std::string> overlays;
  for (const auto name : EnumNames<OverlayKind>::names) overlays.emplace_back(name);
  const std::set<std::string> overlays_unreached = {};
  EXPECT_EQ(switch_reach_missing(text, overlays, {"OverlayKind::"}), overlays_unreached);
}

}  // namespace
}  // namespace gustline
