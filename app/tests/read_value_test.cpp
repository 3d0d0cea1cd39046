/*
 * Feeds JSON texts to read_markers_from_value and checks either the exact error text or the Marker
 * values that come out. parse turns a text into a Value, the reader turns that into an Expected,
 * and outcome flattens the result to one string, so a whole table of cases needs a single equality
 * check.
 */
#include "app/settings/read_value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace gustline;
using base::json::Value;

// A fixture that does not parse is recorded as a failure and replaced by a default Value, so the
// remaining cases still run.
Value parse(std::string_view text) {
  auto v = base::json::parse_document(text);
  if (!v) ADD_FAILURE() << "fixture does not parse: " << text << ": " << v.error().text();
  return v ? std::move(*v) : Value();
}

// The error text of a failed read, or "ok".
template <class T>
std::string outcome(const Expected<T>& r) {
  return r ? std::string("ok") : r.error().text();
}

// A reader applied to each JSON text must give "ok" or exactly that error.
struct Case {
  std::string_view json;
  std::string_view outcome;
};

template <class F>
void expect_outcomes(F&& reader, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(outcome(reader(parse(c.json))), c.outcome) << c.json;
}

// --- markers and bookmarks ----------------------------------------------------------

TEST(MarkerReader, Cases) {
  // A marker may be an object or an array with its fields by position. For a short array the
  // reported length is the zero-based index of the first required field that is absent: `[[]]`
  // gives 1, not 0, because index 0 may be left out and the name at index 1 may not. Elements are
  // read in order, so a bad eighth one is reported before a surplus ninth.
  expect_outcomes(
      read_markers_from_value,
      {
          {R"([])", "ok"},
          {R"([{"name": "a", "lat": 1, "lon": 2}])", "ok"},
          {R"([{"name": "a", "lat": 200, "lon": 2, "alert_radius_mi": -5, "icon": null}])", "ok"},
          {R"(null)", "invalid type: null, expected a sequence"},
          {R"({})", "invalid type: map, expected a sequence"},
          {R"([{"name": "a", "lat": 1, "lon": 2}, 5])", "invalid type: integer `5`, expected struct Marker"},
          {R"(["x"])", "invalid type: string \"x\", expected struct Marker"},
          {R"([{"name": "a", "lon": 2}])", "missing field `lat`"},
          {R"([{}])", "missing field `name`"},
          {R"([{"Name": "a", "lat": 1, "lon": 2}])", "missing field `name`"},
          {R"([{"name": "a", "latitude": 1, "lon": 2}])", "missing field `lat`"},
          {R"([{"name": "a", "lat": "1", "lon": 2}])", "invalid type: string \"1\", expected f64"},
          {R"([{"name": "a", "lat": 1, "lon": 2, "icon": 3}])",
           "invalid type: integer `3`, expected a string"},
          {R"([{"name": "a", "lat": 1, "lon": 2, "home": 1}])",
           "invalid type: integer `1`, expected a boolean"},
          {R"([{"name": null, "lat": 1, "lon": 2}])", "invalid type: null, expected a string"},
          {R"([[]])", "invalid length 1, expected struct Marker with 8 elements"},
          {R"([["id", "name"]])", "invalid length 2, expected struct Marker with 8 elements"},
          {R"([["id", "name", 1]])", "invalid length 3, expected struct Marker with 8 elements"},
          {R"([["id", "name", 1, 2]])", "ok"},
          {R"([["id", "name", 1, 2, null, 20, "", false]])", "ok"},
          {R"([["id", "name", 1, 2, null, 20, "", false, 0]])",
           "invalid length 9, expected fewer elements in array"},
          {R"([["id", "name", 1, 2, null, 20, "", 0, 0]])", "invalid type: integer `0`, expected a boolean"},
      });
}

TEST(MarkerReader, DefaultsAndValues) {
  // The unknown key `zzz` is skipped along with its nested value, and the fields left out of the
  // object take their defaults, such as 20 for the radius.
  auto m = read_markers_from_value(parse(R"([{"name": "Home", "lat": 35, "lon": -97.5, "zzz": [1, {"a": 2}]},
      ["", "Cabin", 1.5, 2.5, "tent", 3.0, "rtsp://x", true]])"));
  ASSERT_TRUE(m) << m.error().text();
  ASSERT_EQ(m->size(), 2u);
  EXPECT_EQ((*m)[0], (Marker{"", "Home", 35.0, -97.5, std::nullopt, 20.0, "", false}));
  EXPECT_EQ((*m)[1], (Marker{"", "Cabin", 1.5, 2.5, "tent", 3.0, "rtsp://x", true}));
}

}  // namespace
