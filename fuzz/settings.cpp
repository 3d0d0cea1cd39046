// The settings document as the application reads and writes it. Built with
// the settings record alone (see fuzz/CMakeLists.txt), not the application.
#include "app/settings/settings_file.hpp"
#include "app/settings/settings_json.hpp"
#include "app/settings/settings_text.hpp"
#include "fuzz/entries.hpp"

namespace gustline::fuzz {

// What reads must write out and read again the same: a value read as
// something the writer cannot write (an overflowing float became null) would
// cost the user that key at the next start.
int fuzz_settings_text(const std::uint8_t* data, std::size_t size) {
  const auto settings = settings_from_json_document(text_of(data, size));
  if (!settings) return kRejected;
  const auto again = settings_from_json_document(settings_file_text(*settings));
  if (!again || !(*again == *settings)) __builtin_trap();
  return kDecoded;
}

// A damaged settings file as the start reads it: whatever the bytes, the
// salvage gives a record, and that record writes out and reads back the same
// (the first save after a damaged start keeps all that was kept). A text
// read whole decodes; one salvaged counts as rejected.
int fuzz_settings_salvage(const std::uint8_t* data, std::size_t size) {
  SettingsReadReport report;
  const Settings settings = settings_from_file_text(text_of(data, size), report);
  const auto again = settings_from_json_document(settings_file_text(settings));
  if (!again || !(*again == settings)) __builtin_trap();
  if (report.keys_kept > kSettingsFieldCount) __builtin_trap();
  return report.whole ? kDecoded : kRejected;
}

}  // namespace gustline::fuzz
