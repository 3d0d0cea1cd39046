/*
 * Computes the help page's content as plain data, without drawing. help_view_model is the entry
 * point: it normalises the query once for its own tests and hands the raw text to the row and
 * glossary searches, which normalise it themselves and so can also be called alone. Matching is a
 * plain substring search on lower-cased copies, and an empty query passes everything. The tips and
 * the glossary are constant tables; the release notes come as one text from which the newest
 * section is cut.
 */
#include "app/ui/help/help_view.hpp"

#include <cmath>

#include "base/ascii.hpp"

namespace gustline {
namespace {

// Both arguments must already be lower-cased, since the comparison is exact.
bool help_contains(std::string_view haystack_lower, std::string_view needle_lower) {
  return needle_lower.empty() || haystack_lower.find(needle_lower) != std::string_view::npos;
}

}  // namespace

// help_tip_at takes the count from the array itself, so the rotation follows when a tip is added
// here and the size in the header is raised with it.
const std::array<std::string_view, 7> kHelpTips = {
    "Drag the scrubber to travel in time; the LIVE badge takes you back to now.",
    "Ctrl+K searches every command in the app, including ones with no button.",
    "Long-press or right-click the map to interrogate a pixel: every moment at that point.",
    "Panes can each run their own site, product and tilt \u2014 set panes to 4 and compare tilts.",
    "Alert rules decide what is worth interrupting you for. Nothing else makes a sound.",
    "Save an arrangement as a workspace and it comes back exactly, panes and all.",
    "A hook in reflectivity is a reason to look at velocity, not a tornado by itself.",
};

// Search results refer to these entries by position, so the order here is also the order on the
// page.
const std::array<GlossaryEntry, 15> kGlossary = {{
    {"Hook echo",
     "A comma-shaped notch at the back right of a supercell's reflectivity, where the rotating updraft wraps "
     "precipitation around itself. It is a reason to look at velocity, not a tornado by itself."},
    {"TDS \u2014 tornado debris signature",
     "Debris lofted by a tornado, seen by dual-pol: high reflectivity over a tight velocity couplet with "
     "correlation coefficient (CC) below about 0.8. It confirms damage is happening; it is the one detection "
     "treated as urgent."},
    {"TBSS \u2014 three-body scatter spike (hail spike)",
     "A spike of weak echo pointing away from the radar behind a very strong core. It is an artefact of energy "
     "bouncing between large hail and the ground, and a reliable sign of big hail."},
    {"ZDR column",
     "A column of high differential reflectivity reaching above the freezing level: rain carried up by a strong "
     "updraft. It deepens ten to twenty minutes before the storm produces."},
    {"Bright band",
     "A ring of enhanced reflectivity at the melting level in stratiform rain, where wet snowflakes look like "
     "huge drops. In winter it is a false ring of heavy rain around the radar."},
    {"BWER \u2014 bounded weak echo region",
     "Weak echo inside a storm with strong echo above and around it: an updraft so strong that precipitation has "
     "no time to form. A supercell signature best seen in a cross-section."},
    {"Bow echo",
     "A line segment bulging downwind, driven by a rear-inflow jet. The strongest straight-line winds are at the "
     "apex; tornadoes favour the ends."},
    {"MARC \u2014 mid-altitude radial convergence",
     "Strong inbound velocity next to outbound a few kilometres up along a squall line. It often comes ten to "
     "thirty minutes before damaging wind at the ground."},
    {"Velocity couplet",
     "Inbound and outbound velocities side by side: rotation. What matters is how strong (Vrot), how tight and "
     "how low it is."},
    {"Outflow boundary",
     "The leading edge of a storm's cold outflow, seen as a thin line of weak echo. Storms that cross one often "
     "intensify."},
    {"VIL \u2014 vertically integrated liquid",
     "The water in a column of the atmosphere, in kg/m\u00b2. VIL density (VIL divided by the echo top) is the "
     "better hail discriminator."},
    {"MESO and TVS badges",
     "The radar's own algorithm flags for a mesocyclone and a tornadic vortex signature. They are pattern "
     "matches, not verdicts."},
    {"SRM \u2014 storm-relative velocity",
     "Velocity with the storm's own motion subtracted, so that rotation stops hiding in the translation."},
    {"Dual-pol moments",
     "ZDR tells the shape of the targets (flat drops or tumbling hail), CC how alike they are (rain, or a mix of "
     "debris and birds), and KDP how much liquid water there is."},
    {"Hail spike vs hail core",
     "The core is the hail; the spike is its artefact behind it, away from the radar. Judge the hail's size by "
     "the core."},
}};

// Works byte by byte and keeps the length, so the multi-byte dashes in the glossary terms come
// through unchanged.
std::string help_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = base::ascii_lower(c);
  return out;
}

// Cuts from the first to the last character that is not white space: for two spaces, "Hook" and a
// tab, first is 2 and last is 5, so four characters remain and "hook" comes back. Spaces inside
// the query stay and have to match.
std::string help_normalised_query(std::string_view query) {
  const auto first = query.find_first_not_of(" \t\r\n\f\v");
  // A blank query ends here, because substr with npos as its start would throw.
  if (first == std::string_view::npos) return {};
  const auto last = query.find_last_not_of(" \t\r\n\f\v");
  return help_lower(query.substr(first, last - first + 1));
}

std::string_view help_tip_at(double t) {
  // Written as a negated test so that NaN becomes 0 as well; converting NaN or a negative value to
  // an unsigned integer is undefined.
  if (!(t > 0)) t = 0;
  // At t = 100 the quotient is 8.33, floored to 8, and 8 % 7 gives index 1, the second tip. After
  // 84 seconds the round starts over.
  const auto index = static_cast<std::uint64_t>(std::floor(t / 12)) % kHelpTips.size();
  return kHelpTips[index];
}

// Returns copies in the order of `rows`; a row whose title and key label both match is still added
// once.
std::vector<ShortcutRow> help_shortcut_rows(std::span<const ShortcutRow> rows, std::string_view query) {
  const std::string q = help_normalised_query(query);
  std::vector<ShortcutRow> out;
  for (const auto& r : rows)
    if (help_contains(help_lower(r.title), q) || help_contains(help_lower(r.key_label), q)) out.push_back(r);
  return out;
}

// "bwer" yields just index 5, while an empty query yields every index from 0 to 14.
std::vector<std::size_t> help_glossary_matches(std::string_view query) {
  const std::string q = help_normalised_query(query);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < kGlossary.size(); ++i)
    if (help_contains(help_lower(kGlossary[i].term), q) || help_contains(help_lower(kGlossary[i].definition), q))
      out.push_back(i);
  return out;
}

// Walks the text line by line and copies only between the first "## " heading and the second. What
// stands before the first heading is skipped, and text without such a heading gives an empty
// string.
std::string latest_release_notes(std::string_view notes) {
  std::string out;
  bool inside = false;
  std::size_t at = 0;
  // The bound includes the size, so empty text or a final line feed yields one last empty line;
  // the break at the end of the loop then stops it.
  while (at <= notes.size()) {
    auto end = notes.find('\n', at);
    if (end == std::string_view::npos) end = notes.size();
    std::string_view line = notes.substr(at, end - at);
    // The carriage return of a CR LF pair is dropped, so the result has bare line feeds.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The space is part of the test: "### Windows" has a third # in its place and stays body text
    // of its release.
    const bool heading = line.size() >= 3 && line.substr(0, 3) == "## ";
    if (heading && inside) break;
    if (heading) {
      inside = true;
      out.append(line.substr(3));
      out.push_back('\n');
    } else if (inside) {
      out.append(line);
      out.push_back('\n');
    }
    if (end == notes.size()) break;
    at = end + 1;
  }
  while (!out.empty() && std::string_view(" \t\r\n\f\v").find(out.back()) != std::string_view::npos) out.pop_back();
  return out;
}

// The shortcut and glossary lists are filled even for an empty query, which is how the page shows
// everything before a search.
HelpViewModel help_view_model(std::string_view query, double ui_time, std::span<const ShortcutRow> rows) {
  HelpViewModel view;
  const std::string q = help_normalised_query(query);
  if (q.empty()) view.tip = std::string(help_tip_at(ui_time));
  view.shortcuts = help_shortcut_rows(rows, query);
  view.glossary = help_glossary_matches(query);
  view.release_notes = latest_release_notes(release_notes_text());
  // Only the newest section is searched, and a hit shows all of it. "placefiles" stands under
  // 0.8.0 and not in the newest section, so it does not match here.
  view.release_notes_match = q.empty() || help_lower(view.release_notes).find(q) != std::string::npos;
  // An empty query never counts as a miss, even when there are no rows to show.
  view.nothing_matches = !q.empty() && view.shortcuts.empty() && view.glossary.empty() && !view.release_notes_match;
  return view;
}

}  // namespace gustline
