// Parameter, category, surface and process tables.
#include <gtest/gtest.h>

#include "grib/metadata.hpp"
#include "grib/tables/parameters.hpp"

namespace {

using grib::GribParameter;

// Compares whole records, so three outcomes stay distinct: a filled row, the shared missing record
// and an empty optional. 0/0/250 expects the missing record, whereas 0/21/0 expects nothing at
// all.
TEST(ParameterLookup, RowsFallbacksAndNothing) {
  struct Case {
    int d, c, n;
    std::optional<GribParameter> expected;
  };
  // This is a value, not an empty optional: code that tests only has_value() would take it for a
  // hit.
  const GribParameter missing{"missing", "", "missing"};
  // Discipline 209 can build a record from the code itself: 99/7 gives MRMS 99/7 and MRMS_99_7,
  // yet 3/1 gives the missing record. Abbreviations are not unique keys: CRAIN belongs to both
  // 0/1/33 and 0/1/192.
  const Case cases[] = {
      {0, 0, 0, GribParameter{"temperature", "K", "TMP"}},
      {0, 0, 6, GribParameter{"dewpointtemperature", "K", "DPT"}},
      {0, 16, 196, GribParameter{"compositereflectivity", "dB", "REFC"}},
      {0, 1, 8, GribParameter{"totalprecipitation", "kgm-2", "APCP"}},
      {0, 1, 19, GribParameter{"precipitationtype", "code table 4.201", "PTYPE"}},
      {0, 1, 33, GribParameter{"categoricalrain", "BOOL", "CRAIN"}},
      {0, 1, 192, GribParameter{"categoricalrainncep", "BOOL", "CRAIN"}},
      {0, 7, 199, GribParameter{"hourlymaxupdrafthelicity", "m2s-2", "MXUPHL"}},
      {0, 20, 102, GribParameter{"atmosphereopticalthickness", "", "APTS"}},
      {0, 191, 192, GribParameter{"latitude", "degrees", "NLAT"}},
      {0, 191, 0, missing},
      {0, 0, 250, missing},
      {0, 21, 0, std::nullopt},
      {0, 8, 0, std::nullopt},
      {0, 18, 0, std::nullopt},
      {0, 190, 0, std::nullopt},
      {5, 0, 0, std::nullopt},
      {192, 128, 0, std::nullopt},
      {3, 0, 0, std::nullopt},
      {2, 1, 0, std::nullopt},
      {209, 99, 7, GribParameter{"MRMS 99/7", "unknown", "MRMS_99_7"}},
      {209, 0, 0, GribParameter{"MRMS 0/0", "unknown", "MRMS_0_0"}},
      {209, 3, 1, missing},
      {209, 10, 0, GribParameter{"mergedreflectivityqccomposite", "dBZ", "MergedReflectivityQCComposite"}},
      {209, 6, 37, GribParameter{"multisensorpreciponepass2", "mm", "MultiSensor_QPE_01H_Pass2"}},
      {10, 1, 192, GribParameter{"ripcurrentprobability", "%", "RIPCOP"}},
      {10, 1, 4, missing},
      {10, 3, 253, GribParameter{"overwashoccuranceprobability", "%", "OWASHP"}},
      {10, 3, 2, missing},
      {1, 0, 6, GribParameter{"stormsurfacerunoff", "kg m-2", "SSRUN"}},
      {2, 3, 203, GribParameter{"fieldcapacityncep", "proportion", "FLDCP"}},
      {0, 2, 4, GribParameter{"streamfunction", "m2s-1", "STRM"}},
  };
  for (const Case& c : cases) {
    // The triple in the message tells which row failed, since the rows share this one assertion.
    EXPECT_EQ(grib::lookup_grib2_parameter(c.d, c.c, c.n), c.expected) << c.d << "/" << c.c << "/" << c.n;
  }
}

TEST(ParameterLookup, AbbreviationsTheModelFeedsUse) {
  const std::tuple<int, int, int, const char*> cases[] = {
      {0, 0, 0, "TMP"},          {0, 0, 6, "DPT"},
      {0, 1, 29, "ASNOW"},       {0, 2, 2, "UGRD"},
      {0, 2, 3, "VGRD"},         {0, 3, 198, "MSLMA"},
      {0, 7, 6, "CAPE"},         {0, 7, 8, "HLCY"},
      {0, 7, 199, "MXUPHL"},     {0, 16, 196, "REFC"},
      {0, 20, 0, "MASSDEN"},     {209, 6, 0, "PrecipFlag"},
      {209, 6, 1, "PrecipRate"}, {209, 3, 2, "RotationTrack30min"},
      {209, 3, 28, "MESH"},      {209, 6, 41, "MultiSensor_QPE_24H_Pass2"}};
  // The arrow reads the optional unchecked, so a row belongs here only if its lookup yields a
  // record.
  for (auto [d, c, n, abbrev] : cases) EXPECT_EQ(grib::lookup_grib2_parameter(d, c, n)->abbrev, abbrev);
}

// A category's name does not depend on its parameter lookup: 0/8 is named other although 0/8/0
// above yields nothing. For discipline 192, category 128 appears in the name while category 0 gets
// a general one.
TEST(CategoryNames, ByDisciplineWithFallbacks) {
  const std::tuple<int, int, const char*> cases[] = {{0, 8, "other"},
                                                     {10, 5, "misc"},
                                                     {192, 128, "ecmwf table 128"},
                                                     {192, 0, "ecmwf local"},
                                                     {4, 0, ""},
                                                     {255, 0, ""},
                                                     {0, 15, "radar"},
                                                     {209, 11, "merged reflectivity"},
                                                     {3, 1, "quantitative"},
                                                     {1, 1, "hydrology probabilities"}};
  for (auto [d, c, name] : cases) EXPECT_EQ(grib::grib2_category_name(d, c), name) << d << "/" << c;
}

TEST(CodeTables, SurfacesAndProcesses) {
  // 248 pins the upper edge: the next loop expects its neighbour 247 to be kept.
  for (int code : {0, 11, 107, 248, 255}) {
    EXPECT_EQ(grib::fixed_surface_type_from_code(code), grib::FixedSurfaceType::Missing) << code;
  }
  // Casting back to int must return the code, so renumbering an enumerator breaks this round trip.
  for (int code : {1, 10, 103, 247})
    EXPECT_EQ(static_cast<int>(grib::fixed_surface_type_from_code(code)), code);
  // Zero is a real process, though as a surface it is Missing. Both edges of the gap are pinned:
  // 18 and 192 are kept, 19 and 191 are not.
  for (int code : {0, 18, 192, 196})
    EXPECT_EQ(static_cast<int>(grib::generating_process_from_code(code)), code);
  for (int code : {19, 191, 197, 255}) {
    EXPECT_EQ(grib::generating_process_from_code(code), grib::GeneratingProcess::Missing) << code;
  }
  // The name is reached through the converted enum, so a wrong conversion fails here as well as a
  // wrong name.
  EXPECT_EQ(grib::fixed_surface_name(grib::fixed_surface_type_from_code(215)), "cloud ceiling");
  EXPECT_EQ(grib::generating_process_name(grib::generating_process_from_code(195)),
            "bias corrected downscaled ensemble forecast");
  EXPECT_EQ(grib::statistical_process_name(grib::StatisticalProcess::Missing), "missing");
  EXPECT_EQ(grib::derived_forecast_abbrev(grib::derived_forecast_type_from_code(197)), "clim%");
}

}  // namespace
