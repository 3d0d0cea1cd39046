/*
 * Checks the readers that turn the text pages of storm products into tables keyed by storm
 * identifier: tracks, peaks, structure and hail. The strict number readers are tested first, then
 * each table reader on small hand-made rows. The later tests cover malformed text, the list of
 * faults a reader can fill, and a real set of products from one volume. A value that cannot be
 * read is left absent or its row is dropped, depending on the table, and the values after it keep
 * their own columns.
 */
#include "dezova/products/level3/text_rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "level3_test_util.hpp"
#include "test-support/data.hpp"

namespace {

using namespace dezova::level3;

TEST(Level3Numbers, DecimalSyntaxOnly) {
  // Digits on one side of the point are enough, and a leading plus is allowed.
  const std::pair<const char*, float> good[] = {{"57", 57.0f},    {"-0.5", -0.5f}, {"+2.5", 2.5f},
                                                {"15.", 15.0f},   {".25", 0.25f},  {"1e3", 1000.0f},
                                                {"2.5E-1", 0.25f}};
  for (const auto& [text, value] : good) EXPECT_EQ(read_number(text), value) << text;
  // The whole text has to be a decimal number: infinity, NaN and hexadecimal, which strtof would
  // take, are refused. The "<0.50" that a hail row reads as 0.5 is no number here, so the mark has
  // to be removed first.
  for (const char* bad :
       {"", "-", ".", "1e", "1e+", "inf", "nan", "NaN", "0x10", "1,5", "5a", "<0.50", " 5", "1.2.3"})
    EXPECT_FALSE(read_number(bad)) << bad;
  // A number out of range is not a failure. 1e60 fits a double but not a float, -1e400 fits
  // neither, and both become infinity; numbers too small become zero.
  EXPECT_EQ(read_number("1e60"), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_number("-1e400"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(read_number("1e-60"), 0.0f);
  // Negative zero compares equal to 0.0f, so the sign of the result is left open here.
  EXPECT_EQ(read_number("-1e-400"), 0.0f);

  EXPECT_EQ(read_integer("40"), 40);
  EXPECT_EQ(read_integer("+7"), 7);
  EXPECT_EQ(read_integer("-2147483648"), INT32_MIN);
  EXPECT_EQ(read_integer("2147483647"), INT32_MAX);
  // 2147483648 is one above the largest 32-bit value and is refused rather than wrapped.
  for (const char* bad : {"", "+", "-", "2147483648", "99999999999999999999", "1.0", "4 0", "-"})
    EXPECT_FALSE(read_integer(bad)) << bad;
}

TEST(Level3TrackRows, ColumnsBecomePositionMotionForecastAndErrors) {
  // The slash may be followed by a blank or not, and lines may end in CRLF. "NO DATA" is two words
  // but fills one column, which keeps the forecasts after it in place.
  const auto rows = read_track_rows(
      "   A1     252/ 58   243/ 21     251/ 53   250/ 48   249/ 43   247/ 38    1.2/ 1.4\r\n"
      "   B2     252/58    243/21      251/53    NO DATA   249/43    NO DATA    1.2/1.4\n"
      "   C3     252/ 58     NEW       251/ 53   250/ 48   249/ 43   247/ 38    1.2/ 1.4\n"
      "   D4     252/ 58   243/ 21     251/ 53   250/ 48   249/ 43   247/ 38    NO DATA\n"
      "   E5     252 /58   243/ 21     251/ 53   250/ 48   249/ 43   247/ 38    1.2/ 1.4\n"
      "   F6       NEW     243/ 21     251/ 53   250/ 48   249/ 43   247/ 38    1.2/ 1.4\n"
      "   STORM  AZRAN  MOVEMENT\n");
  // A1, B2 and C3 remain. D4, E5, F6 and the heading line give no row.
  ASSERT_EQ(rows.size(), 3u);
  const TrackRow& a = rows.at("A1");
  EXPECT_EQ(a.azimuth_deg, 252.0f);
  EXPECT_EQ(a.range_nm, 58.0f);
  // The text gives the direction the storm comes from, and 243 - 180 is 63.
  EXPECT_EQ(a.movement_deg, 63.0f);
  EXPECT_EQ(a.movement_kt, 21.0f);
  // A forecast is azimuth, lead time in minutes and range; the four columns stand for 15, 30, 45
  // and 60 minutes.
  EXPECT_EQ(a.forecast,
            (std::vector<TrackForecast>{{251, 15, 53}, {250, 30, 48}, {249, 45, 43}, {247, 60, 38}}));
  EXPECT_FLOAT_EQ(a.forecast_error_nm, 1.2f);
  EXPECT_FLOAT_EQ(a.mean_error_nm, 1.4f);
  // NO DATA uses up its lead time.
  EXPECT_EQ(rows.at("B2").forecast, (std::vector<TrackForecast>{{251, 15, 53}, {249, 45, 43}}));
  // C3 is new: no movement, the rest of its row as it stands.
  ASSERT_TRUE(rows.contains("C3"));
  const TrackRow& c = rows.at("C3");
  EXPECT_EQ(c.azimuth_deg, 252.0f);
  EXPECT_EQ(c.range_nm, 58.0f);
  EXPECT_FALSE(c.movement_deg || c.movement_kt);
  EXPECT_EQ(c.forecast.size(), 4u);
  EXPECT_FLOAT_EQ(c.forecast_error_nm, 1.2f);
  EXPECT_FLOAT_EQ(c.mean_error_nm, 1.4f);
  // D4 has no errors, E5's "252 /58" leaves a column short; "NEW" stands only for a movement.
  EXPECT_FALSE(rows.contains("D4"));
  EXPECT_FALSE(rows.contains("E5"));
}

TEST(Level3TrackRows, MovementIsTheDirectionTowardWhichTheStormMoves) {
  // The half turn is brought back into 0 to 360, also for input outside that range: 359 + 180 =
  // 539 gives 179, -90 gives 90, and 540 + 180 = 720 gives 0.
  const std::pair<const char*, float> cases[] = {
      {"0", 180}, {"180", 0}, {"359", 179}, {"-90", 90}, {"540", 0}};
  for (const auto& [from, toward] : cases) {
    const std::string line =
        std::string("   A1  100/ 10   ") + from + "/ 20  100/ 11  100/ 12  100/ 13  100/ 14  0.5/ 0.6";
    const auto rows = read_track_rows(line);
    ASSERT_TRUE(rows.contains("A1")) << from;
    EXPECT_EQ(rows.at("A1").movement_deg, toward) << from;
  }
  // A later line replaces an earlier one with the same identifier.
  const auto rows = read_track_rows(
      "   A1  100/ 10  90/ 20  100/ 11  100/ 12  100/ 13  100/ 14  0.5/ 0.6\n"
      "   A1  200/ 10  90/ 20  100/ 11  100/ 12  100/ 13  100/ 14  0.5/ 0.6");
  EXPECT_EQ(rows.at("A1").azimuth_deg, 200.0f);
}

TEST(Level3PeakRows, StormIdLineThenDbzmLine) {
  // Identifiers and peaks are on different lines and are matched by position: the first pair, 57
  // and 15.1, belongs to D6. The AZ/RAN line between them does not break the match, and a DBZM
  // line uses the identifiers up.
  const auto rows = read_peak_rows(
      "V\n STORM ID        D6        P2        T9\n"
      "V\n AZ/RAN    120/ 63   165/ 83   190/ 94\n"
      ") DBZM HGT   57 15.1   54 12.6\n"
      ") DBZM HGT   11 1.1   22 2.2   33 3.3\n"  // no current identifiers any more
      " STORM ID  Q1  Q2\n"
      " DBZM HGT  50 5.0  51\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at("D6"), (Peak{57.0f, 15.1f}));
  EXPECT_EQ(rows.at("P2"), (Peak{54.0f, 12.6f}));
  // T9 is the third identifier but the line has two pairs. Q2 below has an intensity without a
  // height. Neither gets a peak.
  EXPECT_FALSE(rows.contains("T9"));
  EXPECT_EQ(rows.at("Q1"), (Peak{50.0f, 5.0f}));
  EXPECT_FALSE(rows.contains("Q2"));
}

TEST(Level3StructureRows, BaseTopVilAndPeak) {
  // After the position come base, top, VIL and peak intensity; the height in the last column is
  // not kept. A row without any value, such as L1 or M2 with its dashes, is dropped, as are the
  // line starting with PA0 and the heading.
  const auto rows = read_structure_rows(
      "      F5      316/ 73    < 6.3    31.1          41             58       12.6\n"
      "      G6      316/73      7.0    30.0          40             57       12.0\n"
      "      H7      12.5  13.5\n"
      "      J8      100/ 10    8.0   <   20.0\n"
      "      K9      100/ 10    <9.0\n"
      "      L1\n"
      "      M2      100/ 10    -    -\n"
      "PA0   100/ 10   5.0 6.0\n"
      "   STORM      AZRAN      BASE     TOP\n");
  ASSERT_EQ(rows.size(), 5u);
  // The flag tells that the base had a "<" in front, so 6.3 is an upper bound and not a measured
  // base.
  EXPECT_EQ(rows.at("F5"), (StructureRow{6.3f, 31.1f, 41.0f, 58.0f, true}));
  EXPECT_EQ(rows.at("G6"), (StructureRow{7.0f, 30.0f, 40.0f, 57.0f, false}));
  // No azimuth/range column: values start after the identifier.
  EXPECT_EQ(rows.at("H7"), (StructureRow{12.5f, 13.5f, std::nullopt, std::nullopt, false}));
  // A "<" after the first value is ignored.
  EXPECT_EQ(rows.at("J8"), (StructureRow{8.0f, 20.0f, std::nullopt, std::nullopt, false}));
  // A "<" joined to the number sets the flag just like one standing apart, and the columns missing
  // at the end stay absent.
  EXPECT_EQ(rows.at("K9"), (StructureRow{9.0f, std::nullopt, std::nullopt, std::nullopt, true}));
}

TEST(Level3HailRows, ProbabilitiesAndSize) {
  // The columns are two whole-number probabilities and a size. A row of dashes is dropped, and so
  // is E6, which is a column short.
  const auto rows = read_hail_rows(
      "         B3               10                   40                <0.50\n"
      "         C4               -                    -                  -\n"
      "         D5               10                   40                UNKNOWN\n"
      "         E6               20                   30\n"
      "         F7               5.5                  x                 <<1.25\n"
      "PB3  10  40  0.50  1\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows.at("B3"), (HailRow{10, 40, 0.5f}));
  // An UNKNOWN size leaves the row in place, since its probabilities were read.
  EXPECT_EQ(rows.at("D5"), (HailRow{10, 40, std::nullopt}));
  // 5.5 is not a whole number, so that probability is absent, while both "<" marks in front of the
  // size are skipped.
  EXPECT_EQ(rows.at("F7"), (HailRow{std::nullopt, std::nullopt, 1.25f}));
}

// The texts are an empty one, one of line ends alone, and one that begins with bytes that are not
// valid UTF-8.
TEST(Level3TextReaders, EmptyAndMalformedTextGiveEmptyTables) {
  for (std::string_view text :
       {std::string_view{}, std::string_view{"\n\n\r\n"}, std::string_view{"\xff\xfe P D6 1/"}}) {
    EXPECT_TRUE(read_track_rows(text).empty());
    EXPECT_TRUE(read_peak_rows(text).empty());
    EXPECT_TRUE(read_structure_rows(text).empty());
    EXPECT_TRUE(read_hail_rows(text).empty());
  }
}

// A row that does not read whole is a fault of its table, and what did not
// read stays absent: never a neighbour's figure in its place.
TEST(Level3TextReaders, RowsThatDoNotReadWholeAreSaid) {
  TableFaults faults;
  // The top of D6 has a two-byte letter inside the number. It stays absent, and 29 remains the VIL
  // instead of moving up a column. The heading promises three cells but two rows follow, which is
  // a second fault.
  const auto structure = read_structure_rows(
      "     RADAR ID 552   DATE/TIME 04:19:21/19:02:24   NUMBER OF STORM CELLS   3\n"
      "     D6      120/ 63    < 6.5    1\xC3\xB6.6          29             57       15.1\n"
      "     R9      167/  3      3.2   > 5.1           1             44        4.9\n",
      &faults);
  EXPECT_EQ(structure.at("D6"), (StructureRow{6.5f, std::nullopt, 29.0f, 57.0f, true}));
  // A ">" before the top is passed over: it neither sets the flag nor counts as a fault.
  EXPECT_EQ(structure.at("R9"), (StructureRow{3.2f, 5.1f, 1.0f, 44.0f, false}));
  EXPECT_EQ(faults, (TableFaults{"the row of D6 does not read whole", "2 rows for the 3 storm cells its heading gives"}));

  // Cleared before each table, so that the comparison sees the faults of that table alone.
  faults.clear();
  // The second identifier holds a control character. Its pair, 54 and 12.6, still uses up the
  // second place, so T9 gets the third pair and not its neighbour's.
  const auto peaks = read_peak_rows(" STORM ID   D6   P\x01   T9\n DBZM HGT   57 15.1   54 12.6   53 11.7\n", &faults);
  EXPECT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks.at("T9"), (Peak{53.0f, 11.7f}));
  EXPECT_EQ(faults, (TableFaults{"the peak of an unreadable storm does not read whole"}));

  faults.clear();
  // U3 has the letter O in "5O". G2 is UNKNOWN in every column, which is a regular way to say
  // nothing and no fault.
  read_hail_rows("        U3               0                   5O                <0.50\n"
                 "        G2         UNKNOWN              UNKNOWN              UNKNOWN\n",
                 &faults);
  EXPECT_EQ(faults, (TableFaults{"the row of U3 does not read whole"}));

  faults.clear();
  // J7 has the letter O in its movement, "3O". NEW and NO DATA are regular entries, so L9 reads
  // whole even without a movement or any forecast.
  const auto tracks = read_track_rows(
      "  J7     140/223   236/ 3O     138/224   136/225   NO DATA   NO DATA    1.0/ 1.1\n"
      "  L9     273/156     NEW       NO DATA   NO DATA   NO DATA   NO DATA    0.0/ 0.0\n",
      &faults);
  EXPECT_TRUE(tracks.contains("L9"));
  EXPECT_EQ(faults, (TableFaults{"the row of J7 does not read whole"}));
}

// The real Tampa Bay set of 2021-04-19 19:02.
TEST(Level3TextReaders, RealStormProductsOfOneVolume) {
  GUSTLINE_REQUIRE_DATA(dir, "level3");
  const auto nst = level3_test::parse(level3_test::slurp(dir / "TBW_NST_2021_04_19_19_02"));
  const auto tracks = read_track_rows(*nst.tabular_text);
  // 24 cells, of which H8, X0 and R8 are new: a position and errors, no movement.
  EXPECT_EQ(tracks.size(), 24u);
  const auto& h8 = tracks.at("H8");
  EXPECT_EQ(h8.azimuth_deg, 109.0f);
  EXPECT_EQ(h8.range_nm, 159.0f);
  EXPECT_FALSE(h8.movement_deg || h8.movement_kt);
  // With no forecast at all, the error columns still read as 0.0 and not as absent.
  EXPECT_TRUE(h8.forecast.empty());
  EXPECT_EQ(h8.forecast_error_nm, 0.0f);
  EXPECT_EQ(tracks.at("R8").azimuth_deg, 131.0f);
  const auto& d6 = tracks.at("D6");
  EXPECT_EQ(d6.azimuth_deg, 120.0f);
  EXPECT_EQ(d6.range_nm, 63.0f);
  // As in the made-up rows this is the direction toward which the storm moves, so the product's
  // own figure is 214.
  EXPECT_EQ(d6.movement_deg, 34.0f);
  EXPECT_EQ(d6.movement_kt, 21.0f);
  EXPECT_EQ(d6.forecast.size(), 4u);
  EXPECT_FLOAT_EQ(d6.forecast_error_nm, 0.3f);
  EXPECT_FLOAT_EQ(d6.mean_error_nm, 2.3f);
  // U3: only the 15-minute position.
  EXPECT_EQ(tracks.at("U3").forecast, (std::vector<TrackForecast>{{80, 15, 103}}));

  // The peaks come from the graphic text of the same product whose tabular text gave the tracks,
  // and both cover the same number of storms.
  const auto peaks = read_peak_rows(*nst.graphic_text);
  EXPECT_EQ(peaks.size(), 24u);
  EXPECT_EQ(peaks.at("D6"), (Peak{57.0f, 15.1f}));
  EXPECT_EQ(peaks.at("H8"), (Peak{49.0f, 27.5f}));

  const auto nss = level3_test::parse(level3_test::slurp(dir / "TBW_NSS_2021_04_19_19_02"));
  const auto structure = read_structure_rows(*nss.tabular_text);
  EXPECT_EQ(structure.size(), 24u);
  // The peak of 57 agrees with the one read for D6 from the other product's graphic text.
  EXPECT_EQ(structure.at("D6"), (StructureRow{6.5f, 19.6f, 29.0f, 57.0f, true}));
  EXPECT_EQ(structure.at("T9"), (StructureRow{11.7f, 19.9f, 21.0f, 53.0f, true}));

  const auto nhi = level3_test::parse(level3_test::slurp(dir / "TBW_NHI_2021_04_19_19_02"));
  const auto hail = read_hail_rows(*nhi.tabular_text);
  // G2, H8, K8 and T6 read UNKNOWN in every column.
  EXPECT_EQ(hail.size(), 20u);
  EXPECT_FALSE(hail.contains("G2"));
  EXPECT_EQ(hail.at("U3"), (HailRow{0, 50, 0.5f}));
  EXPECT_EQ(hail.at("P2"), (HailRow{0, 0, 0.0f}));
}

}  // namespace
