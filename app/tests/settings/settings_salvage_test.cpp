// A damaged settings file costs the user no more than what the damage falls
// in: a file cut anywhere (inside a character of a non-ASCII name, a key, a
// number, a text) keeps every key before the cut and, of the list or map
// the cut falls in, every element before it; one bad value inside a list
// (or inside a record inside a list) costs that element alone, and the save
// that follows writes back everything that was kept.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "app/settings/settings_file.hpp"
#include "app/settings/settings_json.hpp"
#include "app/settings/settings_text.hpp"
#include "app/tests/settings_fixture.hpp"
#include "base/fs.hpp"
#include "base/json_value.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

namespace fs = std::filesystem;
namespace json = base::json;

struct SalvageFolder {
  test_support::TempHome home;
  fs::path file() const { return *settings_file_path(); }
  void write(std::string_view text) const {
    fs::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
  }
};

// The settings of a user with a few of everything, names in several
// scripts: "ü" takes two bytes, "北" three, "🌪" four.
Settings realistic_settings() {
  Settings s = fixtures::populated_settings();
  s.markers.clear();
  const char* names[] = {"Zürich spotter", "北京 office", "🌪 chase base", "Home", "Ærø ferry", "Cabin 北"};
  for (int i = 0; i < 6; ++i) {
    Marker m;
    m.id = fmt::format("{:08x}", 0xa0 + i);
    m.name = names[i];
    m.lat = 35.0 + i * 0.25;
    m.lon = -97.5 + i * 0.125;
    m.alert_radius_mi = 10.0 + i;
    if (i % 2 == 0) m.icon = "van";
    s.markers.push_back(std::move(m));
  }
  s.bookmarks.push_back({"Ärger 🌪 outbreak", "KTLX", 0.5, 0.25, 9.0, 1700000000, 45});
  s.alert_polygons.push_back({"Zone 北", {{-97.0, 35.0}, {-96.5, 35.5}, {-96.0, 35.0}}});
  s.presets.push_back("nachtsturm ü");
  s.hints_seen = {"intro", "zoom", "layers"};
  s.placefiles.push_back({"https://example.org/spotters.txt", false, 1.0f});
  s.placefiles.push_back({"https://example.org/lsr.txt", true, 0.75f});
  s.plugins.push_back({"hail", "/usr/bin/hail", {"--size"}, 60, false});
  s.plugins.push_back({"wind", "/usr/bin/wind", {}, 0, true});
  s.nwr_streams.push_back({"Tulsa 🌪", "https://radio.example/tul"});
  s.nwr_streams.push_back({"Wichita", "https://radio.example/ict"});
  s.quiet_pending = {{"Tornado Warning", "Until 5 PM"}, {"Hail", "1 in"}, {"Flood Watch", "Tonight"}};
  s.palettes["ZDR"] = "z.pal";
  s.web_files["about"] = "<p>über</p>";
  s.web_files["zz"] = "end";
  s.field_opacity[GridOverlayKind::Hrrr] = 0.25f;
  s.overlays_on.push_back("Sensors");
  s.layer_order.push_back("labels");
  AlertRule third;
  third.id = "0badf00d";
  third.name = "Hagel über 2 cm";
  third.trigger = dezova::rule_trigger::Warning{"Severe Thunderstorm Warning"};
  s.alert_rules.push_back(third);
  Workspace w;
  w.name = "Drei 北";
  w.panes = s.workspaces[0].panes;
  s.workspaces.push_back(w);
  return s;
}

bool is_number_start(char c) {
  return c == '-' || (c >= '0' && c <= '9');
}

// Where a value of the pretty file stands: [start, end), then the comma or
// closing bracket that follows it at `follower`.
struct Span {
  std::size_t start = 0, end = 0, follower = 0;
  bool number = false;
  // Whole in the text cut before `cut`: as the reader judges it, closed
  // (a number only once something follows it).
  bool whole_before(std::size_t cut) const { return follower < cut || (!number && end <= cut); }
};

// A top-level member and, for a list or map, its elements (map elements are
// their entries, their spans those of the entry's value).
struct MemberSpans {
  std::string key;
  std::size_t key_start = 0;
  Span value;
  std::vector<Span> elements;
};

// Read from the layout of the pretty writer: top-level keys at two spaces
// of indent, their elements at four.
std::vector<MemberSpans> member_spans(const std::string& text) {
  std::vector<std::size_t> lines;  // starts of the lines at exactly `indent`
  const auto lines_at = [&](std::size_t from, std::size_t to, std::size_t indent) {
    std::vector<std::size_t> out;
    const std::string lead = "\n" + std::string(indent, ' ');
    for (std::size_t at = text.find(lead, from); at != std::string::npos && at < to; at = text.find(lead, at + 1))
      if (const char c = text[at + 1 + indent]; c != ' ' && c != '}' && c != ']') out.push_back(at + 1 + indent);
    return out;
  };
  const auto value_of = [&](std::size_t line, std::size_t next_line_or_close) {
    // The line's value: after "key": for an entry, else the line itself.
    std::size_t start = line;
    if (text[line] == '"') {
      const std::size_t colon = text.find("\": ", line);
      if (colon != std::string::npos && colon < next_line_or_close) start = colon + 3;
    }
    Span s;
    s.start = start;
    // The follower: the comma ending the line before the next one, else the
    // closing bracket on the line of its own.
    s.follower = next_line_or_close;
    s.end = next_line_or_close;
    s.number = is_number_start(text[start]);
    return s;
  };
  std::vector<MemberSpans> out;
  const std::size_t close = text.rfind("\n}");
  const auto tops = lines_at(0, close, 2);
  for (std::size_t k = 0; k < tops.size(); ++k) {
    const std::size_t line = tops[k];
    const std::size_t next = k + 1 < tops.size() ? tops[k + 1] - 4 : close;  // the comma, or '\n' before '}'
    MemberSpans m;
    m.key_start = line;
    m.key = text.substr(line + 1, text.find('"', line + 1) - line - 1);
    m.value = value_of(line, next);
    if (k + 1 == tops.size()) m.value.follower = close + 1;  // the closing brace
    m.value.end = k + 1 < tops.size() ? next : close;
    const char open = text[m.value.start];
    if ((open == '[' || open == '{') && text[m.value.start + 1] == '\n') {
      const std::size_t end_line = text.find(std::string("\n  ") + (open == '[' ? ']' : '}'), m.value.start);
      const auto inner = lines_at(m.value.start, end_line, 4);
      for (std::size_t e = 0; e < inner.size(); ++e) {
        const std::size_t e_next = e + 1 < inner.size() ? inner[e + 1] - 6 : end_line;  // the comma
        Span s = value_of(inner[e], e_next);
        if (e + 1 == inner.size()) s.follower = end_line + 3;  // the closing bracket
        m.elements.push_back(s);
      }
    }
    out.push_back(std::move(m));
  }
  return out;
}

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Calls f(field, got, original, default) for every key.
template <class F>
void zip_settings(const Settings& got, const Settings& original, F&& f) {
  const Settings def = default_settings();
  std::size_t i = 0;
  for_each_settings_field(got, [&](const SettingsField& field, const auto& g) {
    using M = std::remove_cvref_t<decltype(g)>;
    const M* o = nullptr;
    const M* d = nullptr;
    visit_settings_field(original, i, [&](const SettingsField&, const auto& x) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(x)>, M>) o = &x;
      return 0;
    });
    visit_settings_field(def, i, [&](const SettingsField&, const auto& x) {
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(x)>, M>) d = &x;
      return 0;
    });
    f(field, g, *o, *d);
    ++i;
  });
}

// What a read of the file cut before `cut` may hold, key by key: the
// original of every key whole before the cut, the default of every key after
// it, and of the key the cut falls in, the original's elements before the
// cut (at least) in their order, or for any other kind of value the original
// or the default.
void expect_costs_at_most_the_cut_element(const Settings& got, const Settings& original,
                                          const std::vector<MemberSpans>& spans, std::size_t cut) {
  std::map<std::string, const MemberSpans*> by_key;
  for (const auto& m : spans) by_key[m.key] = &m;
  zip_settings(got, original, [&](const SettingsField& field, const auto& g, const auto& o, const auto& d) {
    using M = std::remove_cvref_t<decltype(g)>;
    const MemberSpans& m = *by_key.at(std::string(field.key));
    SCOPED_TRACE(field.key);
    if (m.value.whole_before(cut)) {
      EXPECT_TRUE(g == o) << "a key whole before the cut is lost or changed";
      return;
    }
    if (cut <= m.value.start) {
      EXPECT_TRUE(g == d) << "a key after the cut is not at its default";
      return;
    }
    std::size_t whole = 0;
    for (const auto& e : m.elements) whole += e.whole_before(cut);
    if constexpr (IsVector<M>::value) {
      ASSERT_LE(g.size(), o.size());
      EXPECT_GE(g.size(), whole) << "an element before the cut is lost";
      EXPECT_TRUE(std::equal(g.begin(), g.end(), o.begin())) << "the elements kept are not the first ones";
    } else if constexpr (std::is_same_v<M, StringMap> || std::is_same_v<M, FieldOpacity>) {
      EXPECT_GE(g.size(), whole) << "an entry before the cut is lost";
      for (const auto& [k, v] : g) {
        const auto it = o.find(k);
        EXPECT_TRUE(it != o.end() && it->second == v) << "an entry the file did not hold";
      }
    } else if constexpr (std::is_same_v<M, DetectorTuning>) {
      // Its fields stand alone: each the original's or its default.
      M gc = g, oc = o, dc = d;
      std::vector<bool> ok;
      std::size_t j = 0;
      for_each_field(gc, [&](std::string_view, auto& gf) {
        std::size_t n = 0;
        bool same = false;
        for_each_field(oc, [&](std::string_view, auto& of) {
          if constexpr (std::is_same_v<decltype(gf), decltype(of)>) same |= n == j && gf == of;
          ++n;
        });
        n = 0;
        for_each_field(dc, [&](std::string_view, auto& df) {
          if constexpr (std::is_same_v<decltype(gf), decltype(df)>) same |= n == j && gf == df;
          ++n;
        });
        ok.push_back(same);
        ++j;
      });
      EXPECT_TRUE(std::all_of(ok.begin(), ok.end(), [](bool b) { return b; }));
    } else {
      EXPECT_TRUE(g == o || g == d) << "the key the cut falls in holds neither its value nor its default";
    }
  });
}

enum class CutKind { InTwoByteChar, InThreeByteChar, InFourByteChar, InKey, InNumber, InText, AfterElement };

TEST(SettingsSalvage, NoCutCostsMoreThanTheElementItFallsIn) {
  const Settings original = realistic_settings();
  const std::string text = settings_file_text(original);
  const auto spans = member_spans(text);
  ASSERT_EQ(spans.size(), kSettingsFieldCount);

  std::map<std::size_t, CutKind> cuts;
  // Inside each character of more than one byte: before each of its
  // continuation bytes.
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const CutKind kinds[] = {CutKind::InTwoByteChar, CutKind::InTwoByteChar, CutKind::InTwoByteChar,
                             CutKind::InThreeByteChar, CutKind::InFourByteChar};
    for (std::size_t i = 1; i < length; ++i) cuts.emplace(at + i, kinds[length]);
  }
  for (const auto& m : spans) {
    cuts.emplace(m.key_start + 1 + m.key.size() / 2, CutKind::InKey);
    for (const auto& e : m.elements) {
      cuts.emplace(e.end, CutKind::AfterElement);
      cuts.emplace(e.follower + 1, CutKind::AfterElement);
    }
  }
  // Inside every number of two characters or more and every text of two
  // characters or more, at any depth.
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (is_number_start(text[at]) && (text[at - 1] == ' ' || text[at - 1] == '[')) {
      std::size_t end = at;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.' ||
                                   text[end] == '-' || text[end] == 'e' || text[end] == '+'))
        ++end;
      if (end - at >= 2) cuts.emplace(at + (end - at) / 2, CutKind::InNumber);
    }
    if (text[at] == '"' && text[at - 1] == ' ' && text[at - 2] == ':') {
      const std::size_t end = text.find('"', at + 1);
      if (end - at >= 3) cuts.emplace(at + (end - at) / 2, CutKind::InText);
    }
  }

  SalvageFolder folder;
  std::size_t kept_part_of_a_list = 0;
  for (const auto& [cut, kind] : cuts) {
    SCOPED_TRACE(fmt::format("cut at {} of {} (kind {}), after: {}", cut, text.size(), static_cast<int>(kind),
                             text.substr(cut > 40 ? cut - 40 : 0, std::min<std::size_t>(cut, 40))));
    folder.write(text.substr(0, cut));
    SettingsReadReport report;
    const Settings got = read_settings_as_stored(&report);
    EXPECT_FALSE(report.whole);
    expect_costs_at_most_the_cut_element(got, original, spans, cut);
    if (testing::Test::HasFailure()) break;  // one trace is enough to see the fault
    kept_part_of_a_list += got.markers.size() > 0 && got.markers.size() < original.markers.size();
  }
  EXPECT_GT(kept_part_of_a_list, 5u) << "no cut fell among the markers";
  // The table reaches every kind of place.
  std::map<CutKind, std::size_t> per_kind;
  for (const auto& [cut, kind] : cuts) ++per_kind[kind];
  EXPECT_GE(per_kind[CutKind::InTwoByteChar], 6u);
  EXPECT_GE(per_kind[CutKind::InThreeByteChar], 8u);
  EXPECT_GE(per_kind[CutKind::InFourByteChar], 9u);
  EXPECT_GE(per_kind[CutKind::InKey], kSettingsFieldCount);
  EXPECT_GE(per_kind[CutKind::InNumber], 30u);
  EXPECT_GE(per_kind[CutKind::InText], 30u);
  EXPECT_GE(per_kind[CutKind::AfterElement], 40u);
  RecordProperty("cut_cases", static_cast<int>(cuts.size()));
  std::printf("cut cases: %zu (2-byte %zu, 3-byte %zu, 4-byte %zu, key %zu, number %zu, text %zu, element end %zu)\n",
              cuts.size(), per_kind[CutKind::InTwoByteChar], per_kind[CutKind::InThreeByteChar],
              per_kind[CutKind::InFourByteChar], per_kind[CutKind::InKey], per_kind[CutKind::InNumber],
              per_kind[CutKind::InText], per_kind[CutKind::AfterElement]);
}

// The smallest file cut inside a character: the marker before it stays.
TEST(SettingsSalvage, ACutInsideACharacterCostsTheElementItCuts) {
  struct Case {
    std::string text;
    std::string site;
    std::vector<std::string> markers;
  };
  const std::vector<Case> cases = {
      {"{\"default_site\": \"KLOT\", \"markers\": [{\"name\": \"a\", \"lat\": 1, \"lon\": 2}, {\"name\": \"Z\xc3",
       "KLOT", {"a"}},
      {"{\"default_site\": \"KLOT\", \"markers\": [{\"name\": \"\xe5\x8c", "KLOT", {}},
      {"{\"default_site\": \"KL\xf0\x9f\x8c", "KTLX", {}},
      // A damaged byte part-way: what stands before it is read.
      {"{\"default_site\": \"KLOT\", \"markers\": [{\"name\": \"b\", \"lat\": 1, \"lon\": 2}, "
       "{\"name\": \"x\xff\", \"lat\": 1, \"lon\": 2}], \"reduce_motion\": true}",
       "KLOT", {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SalvageFolder folder;
    folder.write(c.text);
    SettingsReadReport report;
    const Settings got = read_settings_as_stored(&report);
    EXPECT_EQ(got.default_site, c.site);
    std::vector<std::string> names;
    for (const auto& m : got.markers) names.push_back(m.name);
    EXPECT_EQ(names, c.markers);
    EXPECT_FALSE(got.reduce_motion);
    EXPECT_FALSE(report.whole);
    EXPECT_NE(report.damage.find("not UTF-8 from byte"), std::string::npos) << report.damage;
    ASSERT_TRUE(report.original);
    EXPECT_EQ(base::read_build_tree_file(*report.original).value(), c.text);
  }
}

// One bad value in a list costs its element alone: a bad element of every
// list-valued and map-valued key, and bad values inside the records of a
// list (a field with a default takes it; a bad element of a list inside a
// record goes alone). What was kept survives the save that follows.
TEST(SettingsSalvage, OneBadValueCostsTheElementItIsIn) {
  const Settings original = realistic_settings();
  const auto doc = json::parse_document(settings_file_text(original));
  ASSERT_TRUE(doc);

  struct Case {
    std::string key;
    // Where the bad value goes: a new element inserted at `at` (an entry
    // `entry` for a map), or (`replace`) the element at `at` changed to it.
    std::size_t at;
    std::string bad;  // JSON text
    std::string entry = {};
    bool replace = false;
    std::string nested = {};  // replaces the element's member `nested` only
    // The record expected: the original with this done to it.
    std::function<void(Settings&)> expect = [](Settings&) {};
  };
  std::vector<Case> cases = {
      {"presets", 1, "7"},
      {"hints_seen", 1, "null"},
      {"overlays_on", 0, "[\"Alerts\"]"},
      {"layer_order", 2, "{}"},
      {"placefiles", 1, R"({"url": 5, "enabled": true})"},
      {"markers", 2, R"({"name": "Bad", "lat": "abc", "lon": 2})"},
      {"alert_polygons", 1, R"({"name": 5, "ring": []})"},
      {"alert_rules", 1, R"({"id": "x", "trigger": "NoSuchTrigger"})"},
      {"plugins", 1, R"({"name": "no command"})"},
      {"bookmarks", 1, R"({"name": "b", "site": "KTLX", "x": "left", "y": 0, "zoom": 1})"},
      {"workspaces", 1, R"({"name": 3, "panes": []})"},
      {"nwr_streams", 1, R"({"name": "no url"})"},
      {"keybinds", 3, R"({"shortcut": {"modifiers": {}, "logical_key": "NoKey"}, "action": "CommandSearch"})"},
      {"quiet_pending", 1, R"(["only one"])"},
      {"palettes", 0, "7", "BAD"},
      {"web_files", 0, "[]", "bad"},
      {"field_opacity", 0, "0.5", "NotAKind"},
      // Inside the records of a list.
      {"markers", 3, R"("far")", "", true, "alert_radius_mi",
       [](Settings& s) { s.markers[3].alert_radius_mi = Marker{}.alert_radius_mi; }},
      {"markers", 1, R"("abc")", "", true, "lat", [](Settings& s) { s.markers.erase(s.markers.begin() + 1); }},
      {"alert_rules", 0, R"([{"trigger": "NoSuchTrigger"}, {"trigger": "Tds", "threshold": 1.0}])", "", true,
       "conditions", [](Settings& s) { s.alert_rules[0].conditions.erase(s.alert_rules[0].conditions.begin()); }},
      // A bad point of a zone's ring: the zone keeps the others.
      {"alert_polygons", 0, R"([[-97.5, 35.25], ["x", 1], [-97.0, 35.5]])", "", true, "ring"},
      {"workspaces", 0, R"("nine")", "", true, "active",
       [](Settings& s) { s.workspaces[0].active = Workspace{}.active; }},
      {"detectors", 0, R"("x")", "", true, "zdr_min_db",
       [](Settings& s) { s.detectors.zdr_min_db = DetectorTuning{}.zdr_min_db; }},
  };
  // A bad pane inside a workspace: the workspace stays without that pane.
  {
    const json::Value* w = doc->as_object()->at("workspaces").as_array()->data();
    json::Value panes = w->as_object()->at("panes");
    (*panes.as_array())[0].as_object()->insert_or_assign("moment", json::Value(std::string("NoSuchMoment")));
    cases.push_back({"workspaces", 0, panes.dump(), "", true, "panes",
                     [](Settings& s) { s.workspaces[0].panes.erase(s.workspaces[0].panes.begin()); }});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.key + (c.nested.empty() ? "" : "." + c.nested) + " = " + c.bad);
    json::Value v = *doc;
    json::Value& member = v.as_object()->at(c.key);
    const auto bad = json::parse_document(c.bad);
    ASSERT_TRUE(bad);
    Settings want = original;
    if (json::Value::Object* map = member.as_object(); map && c.nested.empty()) {
      map->insert_or_assign(c.entry, *bad);
    } else if (map) {
      map->insert_or_assign(c.nested, *bad);
    } else {
      auto& elements = *member.as_array();
      ASSERT_LT(c.at, elements.size());
      if (c.replace)
        elements[c.at].as_object()->insert_or_assign(c.nested, *bad);
      else
        elements.insert(elements.begin() + static_cast<std::ptrdiff_t>(c.at), *bad);
    }
    c.expect(want);
    SalvageFolder folder;
    folder.write(v.dump(json::Writer::Style::Pretty));
    SettingsReadReport report;
    const Settings got = read_settings_as_stored(&report);
    EXPECT_FALSE(report.whole);
    EXPECT_EQ(report.keys_kept, kSettingsFieldCount);
    EXPECT_EQ(report.keys_in_file, kSettingsFieldCount);
    EXPECT_EQ(report.items_dropped, 1u);
    // The notice names what lost something as the user finds it.
    ASSERT_EQ(report.left_out.size(), 1u);
    if (c.key == "markers") {
      EXPECT_TRUE(report.left_out[0].starts_with("the marker ")) << report.left_out[0];
      ASSERT_TRUE(report.markers);
      EXPECT_EQ(report.markers->first, want.markers.size());
      EXPECT_EQ(report.markers->second, c.replace ? original.markers.size() : original.markers.size() + 1);
      if (c.bad.find("\"Bad\"") != std::string::npos) {
        EXPECT_EQ(report.left_out[0], "the marker “Bad”");
      }
    }
    EXPECT_EQ(settings_read_notice(report).find("expected"), std::string::npos) << settings_read_notice(report);
    zip_settings(got, want, [&](const SettingsField& field, const auto& g, const auto& w, const auto&) {
      EXPECT_TRUE(g == w) << field.key << " is not the file's less the bad value";
    });
    // The save after such a read writes everything that was kept.
    save_settings(got);
    EXPECT_TRUE(read_settings_as_stored() == got);
  }
  RecordProperty("bad_value_cases", static_cast<int>(cases.size()));
}

// Every unreadable file is kept under a name of its own with the time in
// it; a copy the older program kept under the one plain name is kept too;
// the same damaged text read again is kept once; only the newest copies
// stay.
TEST(SettingsSalvage, UnreadableCopiesAreNeverOverwrittenAndCapped) {
  SalvageFolder folder;
  folder.write("{");
  const fs::path legacy = unreadable_settings_copy_path(folder.file());
  std::ofstream(legacy) << "older copy";
  fs::permissions(legacy, fs::perms::owner_read | fs::perms::owner_write);
  fs::last_write_time(legacy, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  std::vector<std::string> texts;
  for (int i = 0; i < 7; ++i) {
    texts.push_back(fmt::format("{{\"default_site\": \"K{:03}\", ", i));
    folder.write(texts.back());
    SettingsReadReport report;
    EXPECT_EQ(read_settings_as_stored(&report).default_site, fmt::format("K{:03}", i));
    // Read once more: nothing new to keep.
    EXPECT_EQ(read_settings_as_stored().default_site, fmt::format("K{:03}", i));
    ASSERT_TRUE(report.original);
    const auto copies = unreadable_settings_copies(folder.file());
    EXPECT_EQ(copies.back(), *report.original);
    const std::size_t want = std::min<std::size_t>(i + 2, kKeptUnreadableCopies);
    ASSERT_EQ(copies.size(), want);
    // Oldest first; the legacy copy is the oldest until the cap drops it.
    std::vector<std::string> held;
    for (const auto& p : copies) held.push_back(base::read_build_tree_file(p).value());
    std::vector<std::string> expected = texts;
    expected.insert(expected.begin(), "older copy");
    expected.erase(expected.begin(), expected.end() - static_cast<std::ptrdiff_t>(want));
    EXPECT_EQ(held, expected);
    for (const auto& p : copies) {
      const std::string name = p.filename().string();
      EXPECT_TRUE(name.starts_with("settings.json.") && name.ends_with(".bad")) << name;
      EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
          << name;
    }
  }
  EXPECT_FALSE(fs::exists(legacy));
}

// A value nested past the reader's bound (127 open at once, the settings
// object one of them) is left out whole and the keys after it still read; a
// file cut inside such a value keeps the keys before it. Nesting 10,000 deep
// once ran the salvage out of stack.
TEST(SettingsSalvage, AValueNestedPastTheBoundIsLeftOutAndTheKeysAroundItRead) {
  auto nested = [](std::size_t levels, bool objects, bool closed) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += objects ? "{\"a\": " : "[";
    text += "1";
    if (closed) text.append(levels, objects ? '}' : ']');
    return text;
  };
  const std::string head = R"({"default_site": "KLOU", "theme": )";
  const std::string tail = R"(, "presets": ["after"]})";
  for (const bool objects : {true, false}) {
    for (const std::size_t levels : {std::size_t{126}, std::size_t{127}, std::size_t{128}, std::size_t{10000}}) {
      SCOPED_TRACE(fmt::format("{} levels of {}", levels, objects ? "objects" : "arrays"));
      SettingsReadReport report;
      const Settings s = settings_from_file_text(head + nested(levels, objects, true) + tail, report, {});
      EXPECT_FALSE(report.whole);
      EXPECT_EQ(s.default_site, "KLOU");
      EXPECT_EQ(s.presets, std::vector<std::string>{"after"});
      EXPECT_EQ(s.theme, default_settings().theme);
      EXPECT_EQ(report.keys_kept, 2u);
      EXPECT_FALSE(settings_read_notice(report).empty());

      SettingsReadReport cut_report;
      const Settings cut = settings_from_file_text(head + nested(levels, objects, false), cut_report, {});
      EXPECT_FALSE(cut_report.whole);
      EXPECT_EQ(cut.default_site, "KLOU");
      EXPECT_EQ(cut_report.keys_kept, 1u);
    }
  }
}

// Damage that the reading stops at inside a file, short of its end (a byte
// no string may hold, one that is not text, a lost comma), keeps the keys
// before it; the notice says where the reading stopped and that what follows
// is at its defaults, never that every other setting was kept. A file whose
// object ends whole before stray bytes loses nothing and says so.
TEST(SettingsSalvage, DamageInsideTheFileIsNamedWithWhatFollowsItLost) {
  const std::string head = R"({"default_site": "KLOU", "theme": "Light", )";
  const std::string tail = R"("markers": [{"id": "000000a1", "name": "Home", "lat": 35.0, "lon": -97.5}]})";
  struct Case {
    std::string name, text;
    std::string cause;  // the notice's words in parentheses
    std::size_t kept;   // keys read
  };
  const std::vector<Case> cases = {
      {"a NUL inside a text", head + "\"presets\": [\"a" + std::string(1, '\0') + "b\"], " + tail, "unreadable from line 1, column 58", 2},
      {"a NUL between keys", head + std::string(1, '\0') + tail, "unreadable from line 1, column 44", 2},
      {"a lost comma", head + R"("presets": ["x"] )" + tail, "unreadable from line 1, column 61", 2},
      {"a byte that is no text", head + "\"presets\": [\"caf\xe9\"], " + tail, "bytes that are not text from byte 59", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsReadReport report;
    report.original = fs::path("/b");
    const Settings s = settings_from_file_text(c.text, report, {});
    EXPECT_FALSE(report.whole);
    EXPECT_EQ(s.default_site, "KLOU");
    EXPECT_EQ(report.keys_kept, c.kept);
    EXPECT_TRUE(s.markers.empty());
    const std::string notice = settings_read_notice(report);
    EXPECT_NE(notice.find("(" + c.cause + ")"), std::string::npos) << notice;
    EXPECT_NE(notice.find(fmt::format("{} settings read before", c.kept)), std::string::npos) << notice;
    EXPECT_NE(notice.find("what follows is back to the defaults"), std::string::npos) << notice;
    EXPECT_EQ(notice.find("every other setting kept"), std::string::npos) << notice;
  }
  SettingsReadReport report;
  report.original = fs::path("/b");
  const Settings s = settings_from_file_text(head + tail + std::string(4, '\0'), report, {});
  EXPECT_FALSE(report.whole);
  EXPECT_EQ(s.markers.size(), 1u);
  EXPECT_FALSE(report.stopped_at);
  EXPECT_EQ(settings_read_notice(report), "Settings were damaged: all 1 marker kept; every other setting kept; the original is in /b");
}

TEST(SettingsSalvage, TheNoticeSaysWhatWasKeptAndWhereTheOriginalIs) {
  struct Case {
    SettingsReadReport report;
    std::string want;
  };
  using Kept = std::optional<std::pair<std::size_t, std::size_t>>;
  const std::vector<Case> cases = {
      {{}, ""},
      {{false, "EOF while parsing a list at line 9 column 4", 98, 0, fs::path("/h/.config/x.bad"), 98, Kept{{51, 51}}, {}},
       "Settings were damaged (the file is cut short): all 51 markers kept; 98 settings read before the cut; the "
       "original is in /h/.config/x.bad"},
      {{false, "not UTF-8 from byte 80", 110, 1, fs::path("/c/s.bad"), 110, std::nullopt, {"the marker “Home”"}},
       "Settings were damaged (bytes that are not text from byte 80): 1 entry with a bad value left out: the "
       "marker “Home”; the original is in /c/s.bad"},
      {{false, "/c/settings.json is not a regular file", 0, 0, std::nullopt, 0, std::nullopt, {}},
       "Settings were damaged (/c/settings.json is not a regular file): the defaults are used; the original could "
       "not be kept"},
      // The reader's JSON words are not the user's: what it cost is.
      {{false, "invalid type: string \"abc\", expected f64 at line 107 column 15", 6, 1, fs::path("/b"), 6,
        Kept{{51, 51}}, {"the marker “Cabin”"}},
       "Settings were damaged: all 51 markers kept; 1 entry with a bad value left out: the marker “Cabin”; the "
       "original is in /b"},
      {{false, "x", 3, 4, fs::path("/b"), 5, Kept{{50, 51}},
        {"the marker number 2", "the bookmark “b”", "the placefile number 1", "the plugin “p”"}},
       "Settings were damaged: 50 of 51 markers kept; 4 entries with a bad value left out: the marker number 2, "
       "the bookmark “b”, the placefile number 1 and 1 more; 2 settings could not be read and are back to their "
       "defaults; the original is in /b"},
      {{false, "x", 7, 0, fs::path("/b"), 7, std::nullopt, {}}, "Settings were damaged: every other setting kept; the original is in /b"},
      // A file that lists no markers has none kept or lost.
      {{false, "x", 8, 0, fs::path("/b"), 12, Kept{{0, 0}}, {}},
       "Settings were damaged: 4 settings could not be read and are back to their defaults; the original is in /b"},
      {{false, "x", 7, 0, fs::path("/b"), 7, Kept{{0, 0}}, {}},
       "Settings were damaged: every other setting kept; the original is in /b"},
  };
  for (const auto& c : cases) EXPECT_EQ(settings_read_notice(c.report), c.want);
}

}  // namespace
}  // namespace gustline
