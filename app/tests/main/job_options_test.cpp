/*
 * Feeds example strings to the rules that decide whether a job's value is taken. The first test
 * walks a table in which each row holds a spec and two lists of strings, and puts them all through
 * value_fits, so a new edge needs only a new string in a row. The second test asks the two basemap
 * key checks directly. Nothing is shared between the tests, and no job is run.
 */
#include "app/main/job_options.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using gustline::ValueKind;
using gustline::ValueSpec;

// The edges of every kind a job's value may have: what is taken and what is
// refused, so no default ever stands in for a value that was meant.
TEST(ValueKinds, EdgesOfEachKind) {
  // Static storage keeps the words alive for the whole program, so a spec that merely refers to
  // them stays valid.
  static constexpr std::array<std::string_view, 2> kWords{"gfs", "ecmwf"};
  struct Case {
    ValueSpec spec;
    std::vector<std::string_view> taken, refused;
  };
  // Limits count as inside: 16 and 1024 fit, 15 and 1025 do not. 4294967296 is 2 to the power 32,
  // which would wrap to 0 in 32 bits, so it must be refused by its real size. 2024 is a leap year
  // and 2023 is not, hence the two answers for February 29.
  const Case cases[] = {
      {{.name = "X", .kind = ValueKind::text, .what = "a value"}, {"x", "-", "a b", "./--odd"}, {""}},
      {{.name = "X", .kind = ValueKind::site, .what = "a value"}, {"KTLX", "ktlx", "OUN", "TJUA1"}, {"KT", "KTLXXX", "K_TL", "K/X", "", " KTLX"}},
      {{.name = "X", .kind = ValueKind::word, .what = "a value", .words = kWords}, {"gfs", "ecmwf"}, {"GFS", "gf", "gfs ", ""}},
      {{.name = "X", .kind = ValueKind::word, .what = "a value", .accepts = gustline::accepts_moment}, {"ref", "VEL", "rho", "Cc"}, {"velocity", ""}},
      {{.name = "X", .kind = ValueKind::integer, .what = "a value", .min = 16, .max = 1024},
       {"16", "1024", "+48", "0016"},
       {"15", "1025", "-16", "4294967296", "99999999999999999999999", "1e2", "48.0", " 48", ""}},
      {{.name = "X", .kind = ValueKind::number, .what = "a value", .min = 1, .max = 14},
       {"1", "14", "7.5", "1e1", "+2"},
       {"0.999", "14.001", "nan", "NaN", "inf", "-inf", "x", "1,5", ""}},
      {{.name = "X", .kind = ValueKind::date, .what = "a value"},
       {"2024-02-29", "2024-2-9", "2013-05-20"},
       {"2023-02-29", "2024-02-30", "2024-13-01", "2024-00-10", "20240229", "2024-02-29T00:00:00Z", ""}},
      {{.name = "X", .kind = ValueKind::clock_time, .what = "a value"},
       {"0:00", "00:00", "9:05", "23:59"},
       {"24:00", "23:60", "25:61", "9:5", "+0:+13", "00:10:00", "ten", "12", ""}},
      {{.name = "X", .kind = ValueKind::instant, .what = "a value"},
       {"2013-05-20T20:00:00Z", "2013-05-20T20:00Z", "2013-05-20T15:30:00-05:00", "2013-05-20 20:00:00Z"},
       {"2013-05-20", "2013-02-30T20:00:00Z", "2013-05-20T25:00Z", "now", ""}},
      {{.name = "X", .kind = ValueKind::day_or_instant, .what = "a value"},
       {"2013-05-20", "2013-05-20T12:00Z"},
       {"2013-02-30", "20130520", "yesterday", ""}},
      {{.name = "X", .kind = ValueKind::point, .what = "a value"},
       {"-98.5,35.3", "180,90", "-180,-90", "0,0"},
       {"180.1,0", "0,90.5", "nan,0", "0,inf", "-98.5", "-98.5;35.3", ""}},
      {{.name = "X", .kind = ValueKind::motion, .what = "a value"},
       {"240/30", "0/0", "360/200"},
       {"361/10", "-1/10", "240/201", "240/-5", "nan/20", "240/inf", "240", ""}},
  };
  for (const auto& c : cases) {
    // The description goes into the failure message, since the specs are all named X and could not
    // be told apart by name.
    const auto kind = gustline::describe_value(c.spec);
    for (const auto t : c.taken) EXPECT_TRUE(gustline::value_fits(c.spec, t)) << kind << ": '" << t << "'";
    for (const auto r : c.refused) EXPECT_FALSE(gustline::value_fits(c.spec, r)) << kind << ": '" << r << "'";
  }
}

TEST(ValueKinds, BasemapKeysAreTheSettingsKeys) {
  for (const auto key : {"dark", "osm", "carto-dark", "usgs-imagery-topo", "goes-east"})
    EXPECT_TRUE(gustline::accepts_basemap_key(key)) << key;
  // Keys are compared exactly: a capital letter or an underscore in place of the hyphen makes
  // another word. Here sat is refused, while the wider check below takes it.
  for (const auto key : {"Dark", "carto_dark", "sat", ""}) EXPECT_FALSE(gustline::accepts_basemap_key(key)) << key;
  EXPECT_TRUE(gustline::accepts_basemap_key_or_sat("sat"));
  // A longer word that begins with sat must not pass as sat.
  EXPECT_FALSE(gustline::accepts_basemap_key_or_sat("satelite"));
}

}  // namespace
