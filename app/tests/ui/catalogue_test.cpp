// The command catalogue (entries, on states, shortcut labels, the cache of a
// frame), the search match, the row order, icons and glossary markers, the
// reorder of a category, and the list in the harness: a row clicked by its
// title, its glossary marker, an icon dragged onto another row.

#include "app/ui/catalogue/catalogue_list.hpp"

#include <gtest/gtest.h>

#include "app/ui/panel/panel_view.hpp"

#include <algorithm>
#include <map>

#include "app/actions/key_actions.hpp"
#include "app/state/app.hpp"
#include "app/tests/test_record.hpp"
#include "app/tests/ui_harness.hpp"
#include "app/ui/catalogue/command_registry.hpp"
#include "app/ui/catalogue/search_match.hpp"
#include "app/ui/map_tool_chip/map_tool_chip_view.hpp"

namespace gustline {
namespace {

namespace pa = palette_action;
namespace ba = binding_action;

// Finds the first entry with exactly this title, or null. The pointer leads into the caller's list
// and is good only as long as that list lives.
const CommandEntry* entry_titled(const std::vector<CommandEntry>& list, std::string_view title) {
  for (const auto& e : list)
    if (e.title == title) return &e;
  return nullptr;
}

// A key binding for a palette action, without modifiers unless some are given. Bindings for other
// actions, such as TiltUp, are built by hand.
Binding bind(LogicalKey key, PaletteAction action, Modifiers m = {}) {
  return Binding{KeyboardShortcut{m, key}, ba::Palette{std::move(action)}};
}

TEST(CommandRegistry, EntryCountsFollowTheScanAndTheWorkspaces) {
  struct Case {
    const char* name;
    std::array<bool, kMomentCount> moments;
    std::size_t workspaces;
    std::size_t count;
    bool velocity;
  };
  // All moments false means the scan is not known, and nothing is left out. Without velocity two
  // entries go, since storm-relative velocity needs it too: 142 - 2 = 140. With reflectivity alone
  // six moments are absent, which takes seven entries, and one workspace adds one: 142 - 7 + 1 =
  // 136.
  const Case cases[] = {
      {"scan not known yet: every moment", {}, 0, 142, true},
      {"every moment", {true, true, true, true, true, true, true}, 0, 142, true},
      {"two workspaces", {}, 2, 144, true},
      {"no velocity: neither velocity entry", {true, false, true, true, true, true, true}, 0, 140, false},
      {"reflectivity only", {true, false, false, false, false, false, false}, 1, 136, false},
  };
  for (const auto& c : cases) {
    // A new record for each case, because a record hands out the same list for as long as its
    // frame count stands still.
    TestRecord app({.panes = {"KLOT"}});
    app.panes[0].available_moments = c.moments;
    Workspace named;
    named.name = "W";
    // The same workspace is added several times on purpose: each one gets an entry, even under an
    // equal name.
    for (std::size_t i = 0; i < c.workspaces; ++i) app.settings.workspaces.push_back(named);
    const auto list = build_command_registry(app, app, app);
    EXPECT_EQ(list->size(), c.count) << c.name;
    EXPECT_EQ(entry_titled(*list, "Wind toward/away (velocity)") != nullptr, c.velocity) << c.name;
    EXPECT_EQ(entry_titled(*list, "Storm rotation (SRV)") != nullptr, c.velocity) << c.name;
    // The order of the groups holds whatever is left out.
    EXPECT_EQ(list->back().title, "Instant replay (DVR)") << c.name;
    for (std::string_view cat : {list->front().category, list->back().category})
      EXPECT_NE(std::find(kCatalogueCategories.begin(), kCatalogueCategories.end(), cat),
                kCatalogueCategories.end());
  }
}

TEST(CommandRegistry, OnStatesFollowTheRecord) {
  struct Case {
    const char* name;
    dezova::Moment product;
    bool srv;
    bool velocity_on, srv_on, reflectivity_on;
  };
  // The product and the `srv` flag decide together. With velocity shown, the flag moves the on
  // state from one velocity entry to the other, so the two are never on at once. With reflectivity
  // shown the flag may stay set and lights nothing.
  const Case cases[] = {
      {"storm-relative velocity", dezova::Moment::Velocity, true, false, true, false},
      {"plain velocity", dezova::Moment::Velocity, false, true, false, false},
      {"reflectivity", dezova::Moment::Reflectivity, true, false, false, true},
  };
  for (const auto& c : cases) {
    TestRecord app({.panes = {"KLOT"}});
    app.panes[0].product = c.product;
    app.panes[0].srv = c.srv;
    const auto list = build_command_registry(app, app, app);
    EXPECT_EQ(entry_titled(*list, "Wind toward/away (velocity)")->toggle_state, c.velocity_on) << c.name;
    EXPECT_EQ(entry_titled(*list, "Storm rotation (SRV)")->toggle_state, c.srv_on) << c.name;
    EXPECT_EQ(entry_titled(*list, "Rain intensity (reflectivity)")->toggle_state, c.reflectivity_on) << c.name;
  }
  // All the state is set before the one build below; a change made after it would not show in that
  // frame's list.
  TestRecord app({.panes = {"KLOT"}});
  app.tool = MapTool::Measure;
  app.contour_field = ContourField::Cape;
  overlay_on(app.overlays, OverlayKind::AlertPanel) = true;
  app.panes[0].fields_on.insert(GridOverlayKind::Mesh);
  app.panes.push_back(app.panes[0]);  // two panes, whatever their layout
  app.settings.mute_alerts = true;
  const auto list = build_command_registry(app, app, app);
  EXPECT_EQ(entry_titled(*list, "Tool: Measure")->toggle_state, true);
  EXPECT_EQ(entry_titled(*list, "Tool: Interrogate")->toggle_state, false);
  EXPECT_EQ(entry_titled(*list, "Contours: SB-CAPE")->toggle_state, true);
  EXPECT_EQ(entry_titled(*list, "Contours: Off")->toggle_state, false);
  EXPECT_EQ(entry_titled(*list, "Active alerts list")->toggle_state, true);
  EXPECT_EQ(entry_titled(*list, "Hail size (MESH)")->toggle_state, true);
  EXPECT_EQ(entry_titled(*list, "Rotation tracks")->toggle_state, false);
  EXPECT_EQ(entry_titled(*list, "2 panes")->toggle_state, true);
  EXPECT_EQ(entry_titled(*list, "1 pane")->toggle_state, false);
  EXPECT_EQ(entry_titled(*list, "Mute audio alerts")->toggle_state, true);
  // No value at all marks a plain command, as opposed to a toggle that is off, which holds false.
  EXPECT_EQ(entry_titled(*list, "Reload")->toggle_state, std::nullopt);
  // The description is kept as it stands, its long run of spaces included.
  EXPECT_NE(entry_titled(*list, "Lightning flashes (GLM)")->description.find("field" + std::string(18, ' ') + "behind"),
            std::string_view::npos);
}

// A tool's entry in the catalogue tells the gesture its chip's hint tells:
// a tool worked by clicks is never described as a drag (a drag pans the
// map under every tool but Draw).
TEST(CommandRegistry, ToolDescriptionsTellTheGestureTheChipHints) {
  TestRecord app({.panes = {"KLOT"}});
  const auto list = build_command_registry(app, app, app);
  std::size_t tools = 0;
  for (const CommandEntry& e : *list) {
    // Only entries whose action selects a tool are looked at, and Interrogate is passed over.
    const auto* tool = std::get_if<pa::Tool>(&e.action);
    if (!tool || tool->tool == MapTool::Interrogate) continue;
    ++tools;
    SCOPED_TRACE(e.title);
    const auto chip = build_map_tool_chip(tool->tool, IM_COL32_WHITE, kMapToolPens[0], false);
    ASSERT_TRUE(chip);
    // The two checks run in opposite directions. A description that says drag needs a hint that
    // says drag, and a hint of two clicks needs a description that says so.
    if (e.description.starts_with("Drag")) {
      EXPECT_TRUE(chip->hint.starts_with("drag")) << "\"" << e.description << "\" under \"" << chip->hint << "\"";
    }
    if (chip->hint.starts_with("click two points")) {
      EXPECT_TRUE(e.description.starts_with("Click two points")) << e.description;
    }
  }
  // The count keeps the loop honest: if no entry held a tool action, the checks above would pass
  // without having looked at anything.
  EXPECT_EQ(tools, 9u);
}

TEST(CommandRegistry, ShortcutsComeFromTheDefaultsOrTheUsersListAlone) {
  TestRecord app({.panes = {"KLOT"}});
  std::map<std::string, std::string> labelled;
  for (const auto& e : *build_command_registry(app, app, app))
    if (e.shortcut) labelled[e.title] = *e.shortcut;
  // The whole map is compared, so an entry that gains or loses a default shortcut shows up here,
  // not just a changed label.
  const std::map<std::string, std::string> defaults = {
      {"Rain intensity (reflectivity)", "1"}, {"Wind toward/away (velocity)", "2"},
      {"Turbulence (spectrum width)", "3"},   {"Drop shape (ZDR)", "4"},
      {"Phase shift (PhiDP)", "5"},           {"Rain rate in cores (KDP)", "6"},
      {"Debris and mixtures (CC)", "7"},      {"Reload", "F5"},
      {"Cycle basemap", "Z"},                 {"Instant replay (DVR)", "R"},
      {"Help — shortcuts, glossary, tour…", "F1"},
  };
  EXPECT_EQ(labelled, defaults);

  // A user's list replaces the defaults whole; the first binding of an action wins.
  Modifiers cs;
  cs.ctrl = cs.shift = true;
  // Reload is bound twice and shows the first, Ctrl+Shift+F2, not X. The T binding is for TiltUp,
  // which is no palette action, so it labels no entry. The default F5 and number keys are gone as
  // well.
  app.settings.keybinds = {bind(LogicalKey::F2, pa::Reload{}, cs), bind(LogicalKey::X, pa::Reload{}),
                           bind(LogicalKey::V, pa::SetMoment{dezova::Moment::Velocity, false}),
                           Binding{KeyboardShortcut{{}, LogicalKey::T}, ba::TiltUp{}}};
  // The list is kept for the frame, so the new bindings are read only once the count moves on.
  ++app.frame_count;
  // Without this the default labels from the first pass would remain in the map beside the user's.
  labelled.clear();
  for (const auto& e : *build_command_registry(app, app, app))
    if (e.shortcut) labelled[e.title] = *e.shortcut;
  EXPECT_EQ(labelled, (std::map<std::string, std::string>{{"Reload", "Ctrl+Shift+F2"},
                                                          {"Wind toward/away (velocity)", "V"}}));
}

TEST(CommandRegistry, OneListPerFrame) {
  TestRecord app({.panes = {"KLOT"}});
  app.frame_count = 7;
  const auto first = build_command_registry(app, app, app);
  // The tool changes in the middle of the frame, yet the list handed out again still has Draw off.
  // The change shows after the frame count moves.
  app.tool = MapTool::Draw;
  const auto again = build_command_registry(app, app, app);
  EXPECT_EQ(first.get(), again.get());
  EXPECT_EQ(entry_titled(*again, "Tool: Draw")->toggle_state, false);
  ++app.frame_count;
  const auto next = build_command_registry(app, app, app);
  EXPECT_NE(next.get(), first.get());
  EXPECT_EQ(entry_titled(*next, "Tool: Draw")->toggle_state, true);
  EXPECT_EQ(first->size(), next->size());  // the old list lives on with its holder
}

TEST(ShortcutLabel, ModifiersInOrderThenTheKeyName) {
  struct Case {
    bool alt, ctrl, shift, mac_cmd, command;
    LogicalKey key;
    const char* label;
  };
  // The order is Ctrl, Alt, Shift, then the key. `command` is written as Ctrl, and together with
  // `ctrl` it still gives a single Ctrl. `mac_cmd` alone adds nothing, so that row reads just "1".
  const Case cases[] = {
      {false, false, false, false, true, LogicalKey::K, "Ctrl+K"},
      {true, true, true, false, false, LogicalKey::F2, "Ctrl+Alt+Shift+F2"},
      {false, false, false, false, false, LogicalKey::Z, "Z"},
      {false, false, false, true, false, LogicalKey::Num1, "1"},
      {false, true, false, false, true, LogicalKey::ArrowUp, "Ctrl+Up"},
      {false, false, true, false, false, LogicalKey::PageUp, "Shift+PageUp"},
      {false, false, false, false, false, LogicalKey::Minus, "-"},
      {false, false, false, false, false, LogicalKey::Questionmark, "?"},
      {false, false, true, false, false, LogicalKey::Slash, "Shift+/"},
      {false, true, false, false, true, LogicalKey::Equals, "Ctrl+="},
      {false, false, false, false, false, LogicalKey::Backslash, "\\"},
      {false, false, false, false, false, LogicalKey::Quote, "'"},
      {false, false, false, false, false, LogicalKey::Escape, "Escape"},
  };
  for (const auto& c : cases) {
    KeyboardShortcut s{{c.alt, c.ctrl, c.shift, c.mac_cmd, c.command}, c.key};
    EXPECT_EQ(shortcut_label(s), c.label);
  }
}

TEST(SearchMatch, OrderedCharactersWithTheSkippedCountAsScore) {
  struct Case {
    const char* query;
    const char* label;
    bool matched;
    std::size_t score;
  };
  // The score counts the label's characters passed over up to the last match: "ll" in "Fullscreen"
  // skips F and u for 2, and the rest of the label is free. Spaces in the query are dropped: "t u"
  // against "Tilt up" skips i, l, t and the space for 4. A tab is not dropped and must be found.
  const Case cases[] = {
      {"", "", true, 0},
      {"", "Tilt up", true, 0},
      {"   ", "", true, 0},
      {"tlt", "Tilt up", true, 1},
      {"ttl", "Tilt up", false, 0},
      {"TILT", "tilt down", true, 0},
      {"tilt", "Tilt up", true, 0},
      {"ll", "Fullscreen", true, 2},
      {"a", "", false, 0},
      {"\t", "Tilt up", false, 0},
      {"t u", "Tilt up", true, 4},
      {"ÉTÉ", "été chaud", true, 0},
      {"мос", "Москва", true, 0},
  };
  for (const auto& c : cases) {
    const SearchMatch m = label_matches_search_query(c.query, c.label);
    EXPECT_EQ(m.matched, c.matched) << c.query << " / " << c.label;
    // The score has a meaning only for a match, so it is left unchecked for a miss.
    if (c.matched) {
      EXPECT_EQ(m.score, c.score) << c.query << " / " << c.label;
    }
  }
  // "İ" lower-cases to two characters, both of which count.
  EXPECT_EQ(lowercase_scalars("İ"), (std::vector<char32_t>{U'i', 0x307}));
  // Upper-casing can lengthen a text too: one ß becomes SS.
  EXPECT_EQ(uppercase_text("straße vil"), "STRASSE VIL");
}

// Builds entries that differ in title and featured flag alone, as the order tests need. `category`
// is a view, so what it points at must outlive the entries; the callers pass literals.
std::vector<CommandEntry> sample_entries(std::initializer_list<std::pair<const char*, bool>> rows,
                                         std::string_view category = "Obs") {
  std::vector<CommandEntry> out;
  for (const auto& [title, featured] : rows)
    out.push_back(CommandEntry{title, std::nullopt, pa::Reload{}, category, "", featured, std::nullopt});
  return out;
}

std::vector<std::string> sorted_titles(const std::vector<CommandEntry>& entries,
                                       const std::vector<std::string>& order) {
  // Positions are sorted instead of entries, because the comparison takes two indexes into the
  // catalogue.
  std::vector<std::size_t> idx(entries.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  // The sort must be stable: entries that the comparison ranks equal, such as two that are
  // featured but not listed, keep their catalogue order.
  std::stable_sort(idx.begin(), idx.end(),
                   [&](std::size_t a, std::size_t b) { return compare_catalogue_entries(order, entries, a, b); });
  std::vector<std::string> out;
  for (std::size_t i : idx) out.push_back(entries[i].title);
  return out;
}

TEST(CatalogueOrder, ListedFirstThenFeaturedThenTheRest) {
  const auto entries = sample_entries({{"a", false}, {"b", true}, {"c", false}, {"d", true}, {"e", false}});
  struct Case {
    const char* name;
    std::vector<std::string> order;
    std::vector<std::string> expect;
  };
  // b and d are the featured ones. With e and c listed, those two lead in the listed order, then b
  // and d follow, then a, which is neither.
  const Case cases[] = {
      {"empty list: featured first", {}, {"b", "d", "a", "c", "e"}},
      {"listed before featured", {"e", "c"}, {"e", "c", "b", "d", "a"}},
      {"a title twice takes its first place", {"c", "a", "c"}, {"c", "a", "b", "d", "e"}},
      {"unknown titles do nothing", {"zz", "a", "yy"}, {"a", "b", "d", "c", "e"}},
      {"exact comparison only", {"A", " c"}, {"b", "d", "a", "c", "e"}},
  };
  for (const auto& c : cases) {
    const auto once = sorted_titles(entries, c.order);
    EXPECT_EQ(once, c.expect) << c.name;
    // Sorting the sorted list again changes nothing.
    std::vector<CommandEntry> resorted;
    for (const auto& t : once) resorted.push_back(*entry_titled(entries, t));
    EXPECT_EQ(sorted_titles(resorted, c.order), once) << c.name;
  }
}

TEST(CatalogueReorder, DropsPutTheRowAboveItsTarget) {
  const std::vector<std::string> l = {"A", "B", "C"};
  struct Case {
    const char* name;
    std::optional<PendingMove> move;
    std::vector<std::string> before, after;
  };
  // The saved list covers all categories. A valid move takes this category's titles out of it and
  // puts them back at the end in their new order: "x", "B" with C dropped on A keeps x and then
  // gives C, A, B. The row lands above its target even when dragged down, as in "A onto C".
  const Case cases[] = {
      {"C onto A", PendingMove{"C", "A"}, {"x", "B"}, {"x", "C", "A", "B"}},
      {"A onto C", PendingMove{"A", "C"}, {}, {"B", "A", "C"}},
      {"onto itself", PendingMove{"B", "B"}, {"x"}, {"x"}},
      {"from another category", PendingMove{"Q", "A"}, {"Q"}, {"Q"}},
      {"no move", std::nullopt, {"x"}, {"x"}},
      {"target gone: at the end", PendingMove{"A", "gone"}, {}, {"B", "C", "A"}},
      {"copies removed, others kept in order", PendingMove{"B", "A"}, {"A", "old", "A", "C", "other"},
       {"old", "other", "B", "A", "C"}},
  };
  for (const auto& c : cases) {
    // Copied because the call changes both the move and the order, while the cases are const.
    auto move = c.move;
    auto order = c.before;
    apply_pending_move(l, move, order);
    EXPECT_EQ(order, c.after) << c.name;
    // The move is used up even when it had no effect, so a drop that was ignored is not tried
    // again next frame.
    EXPECT_FALSE(move) << c.name;
  }
}

TEST(CatalogueRow, IconsByKeywordGroupThenCategory) {
  struct Case {
    const char* title;
    const char* category;
    char32_t glyph;
  };
  // A keyword in the title beats the category: "Storm rotation (SRV)" does not get the icon that
  // Radar gives to "Reload". Without a keyword the category decides, and an unknown category falls
  // back to the icon of Tools.
  const Case cases[] = {
      {"Hail signal (VIL density, derived)", "Radar", 0xE18A},
      {"Rain or snow (precip type)", "National", 0xE5AA},
      {"Wind with height (VAD hodograph)", "Obs", 0xE5D2},
      {"Storm rotation (SRV)", "Radar", 0xE094},
      {"Reload", "Tools", 0xE1D6},
      {"Reload", "Radar", 0xEB08},
      {"Reload", "Somewhere", 0xE1D6},
      {"Jump to live", "Obs", 0xE5C6},
      {"Settings…", "Tools", 0xE270},
      {"3D volume…", "Tools", 0xE1DA},
  };
  for (const auto& c : cases) EXPECT_EQ(catalogue_icon_for(c.title, c.category), c.glyph) << c.title;
}

TEST(CatalogueRow, GlossaryMarkersForWholeAcronyms) {
  struct Case {
    const char* title;
    std::optional<std::uint64_t> term;
  };
  // The acronym must stand alone but may be in either case: "srm view" finds term 12 and "(VIL,"
  // finds 10 between its punctuation. In "VILLAGE" and "XVIL" a letter touches it, so there is no
  // term.
  const Case cases[] = {
      {"Water aloft (VIL, L3)", 10},   {"Hail signal (VIL density, derived)", 10},
      {"Debris detection (TDS)", 1},   {"Hail spikes (TBSS)", 2},
      {"ZDR columns", 3},              {"VILLAGE radar", std::nullopt},
      {"Rain intensity", std::nullopt}, {"srm view", 12},
      {"XVIL", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(find_glossary_acronym(c.title), c.term) << c.title;
}

TEST(CatalogueRow, ColoursAndMarkPlacesByState) {
  const Rgb accent{100, 200, 50};
  CommandEntry e{"Water aloft (VIL, L3)", "V", pa::Reload{}, "National", "", false, true};
  auto v = catalogue_row_view(e, accent);
  EXPECT_EQ(v.title_colour, (CatalogueColour{100, 200, 50, 255}));
  EXPECT_EQ(v.tint, (CatalogueColour{255, 255, 255, 22}));
  // The outline is the accent at seven tenths: 100, 200, 50 gives 70, 140, 35.
  EXPECT_EQ(v.outline, (CatalogueColour{70, 140, 35, 179}));
  EXPECT_EQ(v.dot, (CatalogueColour{100, 200, 50, 255}));
  EXPECT_EQ(v.term, 10u);
  // Both places are distances from the row's right edge, so a larger number lies further left: the
  // shortcut ends at 47, left of the marker centred at 34.
  EXPECT_EQ(v.shortcut_right, 47);
  EXPECT_EQ(v.marker_centre, 34);
  // An off toggle keeps its dot, in grey, and loses the outline. The dot goes altogether only when
  // there is no toggle state, as checked further down.
  e.toggle_state = false;
  v = catalogue_row_view(e, accent);
  EXPECT_EQ(v.dot, (CatalogueColour{90, 90, 90, 255}));
  EXPECT_FALSE(v.outline);
  EXPECT_EQ(v.icon_colour, (CatalogueColour{150, 150, 150, 255}));
  e.toggle_state.reset();
  e.title = "Reload";
  v = catalogue_row_view(e, accent);
  EXPECT_FALSE(v.dot);
  EXPECT_FALSE(v.term);
  EXPECT_EQ(v.shortcut_right, 8);  // 14 further right than a toggle
  EXPECT_EQ(v.marker_centre, 20);
  // A row with a glossary term and a shortcut ("Drop shape (ZDR)", key 4):
  // the shortcut's text ends clear of the marker's click area, toggle or not.
  for (const std::optional<bool> toggle : {std::optional<bool>{}, std::optional<bool>{true}}) {
    CommandEntry zdr{"Drop shape (ZDR)", "4", pa::Reload{}, "Radar", "", false};
    zdr.toggle_state = toggle;
    const auto row = catalogue_row_view(zdr, accent);
    ASSERT_TRUE(row.term);
    ASSERT_TRUE(row.shortcut);
    // The marker takes clicks 9 to either side of its centre, and 4 more are kept free. For a
    // toggle that is 34 + 9 + 4 = 47.
    EXPECT_GE(row.shortcut_right, row.marker_centre + 9 + 4) << (toggle ? "a toggle" : "a command");
  }
  // The marker takes a click within 9 across and 14 up or down, bounds included.
  EXPECT_TRUE(catalogue_marker_takes_click(109, 86, 100, 100));
  // Half a point beyond the bound is refused, first across and then down.
  EXPECT_FALSE(catalogue_marker_takes_click(109.5f, 100, 100, 100));
  EXPECT_FALSE(catalogue_marker_takes_click(100, 114.5f, 100, 100));
}

TEST(CatalogueSections, GroupedByCategoryWithCounts) {
  // The Obs entry is put in first and Radar after it, so that the sections below show the
  // categories' own order and not that of the entries.
  std::vector<CommandEntry> entries = sample_entries({{"o1", false}}, "Obs");
  for (auto& e : sample_entries({{"r1", false}, {"r2", true}}, "Radar")) entries.push_back(e);
  for (auto& e : sample_entries({{"odd", false}}, "Elsewhere")) entries.push_back(e);
  const auto all = catalogue_matches(entries, "");
  ASSERT_EQ(all.size(), 4u);
  // Four entries match but only two sections come out: "Elsewhere" is no known category, so its
  // entry has no section to stand in. Within Radar the featured r2 comes before r1.
  const auto sections = catalogue_sections(entries, all, std::vector<std::string>{});
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].header, "Radar  (2)");
  EXPECT_TRUE(sections[0].open_by_default);
  EXPECT_EQ(sections[0].titles, (std::vector<std::string>{"r2", "r1"}));
  EXPECT_EQ(sections[1].header, "Obs  (1)");
  EXPECT_FALSE(sections[1].open_by_default);
  // The entry of no known category is found by the search only; best match first.
  EXPECT_EQ(catalogue_matches(entries, "odd"), (std::vector<std::size_t>{3}));
  EXPECT_EQ(catalogue_matches(entries, "2"), (std::vector<std::size_t>{2}));
  EXPECT_EQ(catalogue_matches(entries, "1"), (std::vector<std::size_t>{0, 1}));  // a tie keeps catalogue order
  // Only "odd" is found, although r1 and r2 belong to "Radar", which has a d in it: the category's
  // name is not searched.
  EXPECT_EQ(catalogue_matches(entries, "d"), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(catalogue_matches(entries, "zzz").empty());
  // A number spelt out finds the digit; only whole words are read so.
  EXPECT_EQ(catalogue_matches(entries, "r Two"), (std::vector<std::size_t>{2}));
  EXPECT_EQ(catalogue_matches(entries, "one"), (std::vector<std::size_t>{0, 1}));
  // "rtwo" is a single word, so the "two" in it is not read as 2.
  EXPECT_TRUE(catalogue_matches(entries, "rtwo").empty());
  EXPECT_EQ(catalogue_matches(entries, "  ").size(), 4u);
}

// What the real catalogue puts first for what people type: the title's own
// words, then its keywords, above letters scattered through other titles and
// words met in descriptions.
TEST(CatalogueSearch, RanksTitleAndKeywordWordsAboveScatteredAndDescriptionHits) {
  TestRecord app({.panes = {"KLOT"}});
  const auto list = build_command_registry(app, app, app);
  // The span only looks into the list, so `list` has to stay alive to the end of the test.
  const std::span<const CommandEntry> entries(*list);
  struct Case {
    const char* search;
    const char* first;
  };
  // Only the first hit is pinned for each search. Case makes no difference ("vad", "VAD"), nor
  // does the ellipsis in "radar site…". "hurricane" is in no word of the title it finds, so it
  // must come from the keywords, and "two panes" reaches "2 panes" through the number read as a
  // digit.
  const Case cases[] = {
      {"vad", "Wind with height (VAD hodograph)"},
      {"VAD", "Wind with height (VAD hodograph)"},
      {"wind profile", "Wind with height (VAD hodograph)"},
      {"hodo", "Wind with height (VAD hodograph)"},
      {"velocity", "Wind toward/away (velocity)"},
      {"tropical (nhc)", "Tropical (NHC)"},
      {"hurricane", "Tropical (NHC)"},
      {"storm attributes", "Storm attributes…"},
      {"cappi", "Constant-height slice (CAPPI)…"},
      {"settings", "Settings…"},
      {"two panes", "2 panes"},
      {"four panes", "4 panes"},
      {"split screen", "2 panes"},
      // A whole title, then a whole keyword phrase, above a word that only
      // begins a layer's title ("Radar sites", "Storm rotation (SRV)").
      {"Radar site", "Radar site…"},
      {"radar site…", "Radar site…"},
      {"Radar sites", "Radar sites"},
      {"select radar site", "Radar site…"},
      {"storm", "Storm attributes…"},
      {"storm cells", "Storm cells"},
      {"forecast", "Tool: Point forecast"},
      {"forecast snowfall", "Forecast snowfall"},
      {"TDS", "Debris detection (TDS)"},
      {"debris", "Debris detection (TDS)"},
      {"tornado debris", "Debris detection (TDS)"},
      {"gps", "Connect GPS (gpsd)"},
      {"my location", "Tool: Set chase location"},
      {"export settings", "Export settings\u2026"},
      {"import", "Import settings\u2026"},
      {"backup settings", "Export settings\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    const auto found = catalogue_matches(entries, c.search);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(entries[found.front()].title, c.first);
  }
  // Enter takes the first hit: "storm" opens the table, "Radar site" the picker.
  const auto enter = [&](std::string_view q) { return entries[*best_catalogue_match(entries, q)].action; };
  EXPECT_EQ(enter("storm"), PaletteAction{palette_action::OpenWindow{WindowKind::StormTable}});
  EXPECT_EQ(enter("Radar site"), PaletteAction{palette_action::OpenWindow{WindowKind::Site}});
  // The menu's commands run from the search too.
  EXPECT_EQ(enter("gps"), PaletteAction{palette_action::ConnectGps{}});
  EXPECT_EQ(enter("export settings"), PaletteAction{palette_action::ExportSettings{}});
  EXPECT_EQ(enter("import settings"), PaletteAction{palette_action::ImportSettings{}});
  // A description's words still find an entry, after every title hit.
  const auto spin = catalogue_matches(entries, "wind profile");
  const auto srh = std::find_if(spin.begin(), spin.end(),
                                [&](std::size_t i) { return entries[i].title == "Storm spin (SRH)"; });
  EXPECT_NE(srh, spin.end()) << "\"the wind profile can feed a storm\"";
  // Scattered letters of a title still match, below the word hits.
  const auto lsc = catalogue_matches(entries, "vad");
  // One title carries VAD as a word; the further hits are the scattered ones, which are ranked
  // lower but not dropped.
  EXPECT_GT(lsc.size(), 1u);

  // The words of the query have to begin words of the text: "prof" begins "profile", but "ind"
  // lies inside "Wind" and does not count. An empty query is false here, unlike in the letter
  // match, where it matches anything. Brackets do not hide a word.
  EXPECT_TRUE(words_begin_words("wind prof", "Wind with height (VAD hodograph) wind profile"));
  EXPECT_FALSE(words_begin_words("ind", "Wind"));
  EXPECT_FALSE(words_begin_words("", "Wind"));
  EXPECT_TRUE(words_begin_words("vad", "(VAD)"));
}

// Stands in for the panel around the list: it holds the search and the order between frames and
// feeds a changed order back into the next draw.
struct ListHarness {
  TestRecord app{{.panes = {"KLOT"}}};
  CommandCatalogue list;
  std::string search;
  std::vector<std::string> order;
  CatalogueListOutcome last;
  std::optional<PaletteAction> chosen;
  test_support::UiHarness ui{600, 3000};
  ListHarness() {
    // Built once, so a test that changes the record must raise the frame count and build the list
    // again itself.
    list = build_command_registry(app, app, app);
  }
  void draw() {
    ImGui::SetNextWindowPos({0, 0});
    // Tall enough for the long list to be laid out in view, so rows can be found without
    // scrolling.
    ImGui::SetNextWindowSize({600, 3000});
    ImGui::Begin("list");
    last = draw_layer_catalogue_list(*list, search, order, {80, 160, 255});
    ImGui::End();
    // `last` is replaced in each frame, so the action is kept apart. It stays until a test resets
    // it, even when later frames choose nothing.
    if (last.action) chosen = last.action;
    if (last.layer_order) order = *last.layer_order;
  }
};

TEST(CatalogueList, ARowClickedByTitleOrNearItsMarker) {
  ListHarness h;
  const auto draw = [&] { h.draw(); };
  h.ui.frame(draw);
  EXPECT_TRUE(h.ui.find("Layer options"));
  EXPECT_TRUE(h.ui.find("Radar  (14)"));  // 8 moments and 6 fields of this volume
  ASSERT_TRUE(h.ui.click("Storm rotation (SRV)", draw));
  EXPECT_EQ(h.chosen, PaletteAction(pa::SetMoment{dezova::Moment::Velocity, true}));
  // The search's flat list: a typed name finds the row, its marker explains the term.
  h.search = "water aloft l3";
  // A frame has to run with the new search before its rows can be found.
  h.ui.frame(draw);
  EXPECT_FALSE(h.ui.find("Layer options"));  // no sections in the search's list
  const auto row = h.ui.find("Water aloft (VIL, L3)");
  ASSERT_TRUE(row);
  gustline::UiItem marker = *row;
  // The item is narrowed to a line through the marker's centre, so that the click lands on the
  // marker and not on the middle of the row.
  marker.min_x = marker.max_x = row->max_x - 34;  // a toggle: the marker sits 34 from the right
  // The earlier click's action would otherwise still be there if this click chose nothing.
  h.chosen.reset();
  ASSERT_TRUE(h.ui.click(marker, draw));
  EXPECT_EQ(h.chosen, PaletteAction(pa::Explain{10}));
  gustline::UiItem title = *row;
  // Only the first 40 points of the row are left, well away from the marker, so this click turns
  // the field on or off instead of explaining the term.
  title.max_x = row->min_x + 40;
  ASSERT_TRUE(h.ui.click(title, draw));
  EXPECT_EQ(h.chosen, PaletteAction(pa::ToggleField{GridOverlayKind::Vil}));
  h.search = "qqqqq";
  h.ui.frame(draw);
  EXPECT_TRUE(h.ui.find("No matches."));
  EXPECT_FALSE(h.ui.find("Reload"));
}

TEST(CatalogueList, RowsOfOneNameOrWithHashesKeepTheirOwnIds) {
  ListHarness h;
  Workspace w;
  // ImGui hides what follows ## in a label and makes ids from labels. This name would lose its
  // end, and two equal rows would share one id, unless the list draws its text and makes its ids
  // separately.
  w.name = "Storm ##2";
  // Both workspaces have the same name, so the index in the action is all that tells the two rows
  // apart.
  h.app.settings.workspaces = {w, w};
  ++h.app.frame_count;
  h.list = build_command_registry(h.app, h.app, h.app);
  h.search = "workspace: storm";
  const auto draw = [&] { h.draw(); };
  h.ui.frame(draw);
  // Both rows are there under the whole name, one below the other.
  const auto first = h.ui.find("Workspace: Storm ##2");
  ASSERT_TRUE(first);
  gustline::UiItem second = *first;
  // A search by label gives one row, so the second is worked out from it: one row height plus the
  // gap of 2 further down.
  const float step = first->max_y - first->min_y + 2;
  second.min_y += step;
  second.max_y += step;
  ASSERT_TRUE(h.ui.click(second, draw));
  // The lower row must give index 1 and the upper one index 0; with a shared id the clicks could
  // not be told apart.
  EXPECT_EQ(h.chosen, PaletteAction(pa::ApplyWorkspace{1}));
  ASSERT_TRUE(h.ui.click(*first, draw));
  EXPECT_EQ(h.chosen, PaletteAction(pa::ApplyWorkspace{0}));
}

TEST(CatalogueList, AnIconDraggedOntoARowReordersTheCategory) {
  ListHarness h;
  const auto draw = [&] { h.draw(); };
  h.ui.frame(draw);
  const auto cc = h.ui.find("icon Debris and mixtures (CC)");
  const auto top = h.ui.find("Rain intensity (reflectivity)");
  ASSERT_TRUE(cc && top);
  // The drag is given as a distance from the icon's centre: to 30 points inside the target row's
  // left edge, and to the middle of its height.
  ASSERT_TRUE(h.ui.drag("icon Debris and mixtures (CC)", top->min_x + 30 - (cc->min_x + cc->max_x) / 2,
                        (top->min_y + top->max_y) / 2 - (cc->min_y + cc->max_y) / 2, draw));
  ASSERT_FALSE(h.order.empty());
  // The dragged row goes above the row it was dropped on, the same rule as for a move applied
  // directly.
  EXPECT_EQ(h.order.front(), "Debris and mixtures (CC)");
  EXPECT_EQ(h.order[1], "Rain intensity (reflectivity)");
  // Every Radar title is listed now, and only those.
  std::size_t radar = 0;
  // Adds one for each entry of the category, as a true comparison counts as 1.
  for (const auto& e : *h.list) radar += e.category == "Radar";
  // One row was moved, but the order now names the whole category, so the rows that stayed keep
  // their places by being listed too.
  EXPECT_EQ(h.order.size(), radar);
  // The new order came out of the last draw, so another frame is needed before the rows stand in
  // it.
  h.ui.frame(draw);
  const auto moved = h.ui.find("Debris and mixtures (CC)");
  const auto now_top = h.ui.find("Rain intensity (reflectivity)");
  ASSERT_TRUE(moved && now_top);
  EXPECT_LT(moved->min_y, now_top->min_y);
  EXPECT_FALSE(h.chosen);  // a drag is not a click
}

}  // namespace
}  // namespace gustline
