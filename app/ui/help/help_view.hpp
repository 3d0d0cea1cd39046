#pragma once
// What the "Help" page shows for a query: the rotating tip (only while the
// query is empty), the shortcuts, glossary entries and newest release notes
// that hold the query, or that nothing does.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui/widgets/shortcut_rows.hpp"

namespace gustline {

struct GlossaryEntry {
  std::string_view term;
  std::string_view definition;
};
extern const std::array<std::string_view, 7> kHelpTips;
extern const std::array<GlossaryEntry, 15> kGlossary;
// The program's release notes, markdown with CR LF line ends, newest first.
std::string_view release_notes_text();

// The query trimmed with A..Z lower-cased (other characters kept as they are).
std::string help_normalised_query(std::string_view query);
// The same lower-casing for the texts searched.
std::string help_lower(std::string_view text);
// The tip shown at UI time `t` seconds (one per 12 s, below 0 counts as 0).
std::string_view help_tip_at(double t);
// The rows that pass the query (title, else key label).
std::vector<ShortcutRow> help_shortcut_rows(std::span<const ShortcutRow> rows, std::string_view query);
// Indices of the glossary entries whose term or definition holds the query.
std::vector<std::size_t> help_glossary_matches(std::string_view query);
// The first release section of `notes`: its heading without "## ", every
// line up to the next "## " heading, each ended by a line feed, trailing
// white space removed.
std::string latest_release_notes(std::string_view notes);

struct HelpViewModel {
  std::optional<std::string> tip;
  std::vector<ShortcutRow> shortcuts;
  std::vector<std::size_t> glossary;  // indices into kGlossary
  std::string release_notes;
  bool release_notes_match = true;
  bool nothing_matches = false;
};
HelpViewModel help_view_model(std::string_view query, double ui_time, std::span<const ShortcutRow> rows);

}  // namespace gustline
