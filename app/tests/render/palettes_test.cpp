/*
 * Tests how a palette choice per moment becomes a colour table. resolve_moment_palettes turns the
 * map of choices and the map of web texts into an optional source per moment, and
 * load_configured_color_tables turns those into tables and errors held at the same index. Where a
 * source fails to load, the built-in table is expected at that index beside the error text, so the
 * moment still has colours. read_palette_file is also called directly for its limits on size and
 * file type.
 */
#include "app/render/palettes.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/settings/settings.hpp"
#include "test-support/temp_home.hpp"

namespace gustline {
namespace {

// The stream's destructor flushes and closes the file, so it can be read as soon as this returns.
void palettes_write(const std::filesystem::path& p, std::string_view text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// The built-in list begins with the default of each moment in moment order, so a moment's index
// also finds its default here.
const ColorTable& builtin(std::size_t i) {
  return builtin_color_tables()[i].table;
}

// Returns a copy of the set, so tests that compare the identity of two loads call
// load_configured_color_tables themselves.
MomentColorTables load(const PaletteMap& palettes, const PaletteMap& web = {}) {
  return *load_configured_color_tables(resolve_moment_palettes(palettes, web));
}

TEST(Palettes, EmptyChoiceGivesTheDefaults) {
  const auto first = load_configured_color_tables(resolve_moment_palettes({}, {}));
  const MomentColorTables& t = *first;
  for (std::size_t m = 0; m < kMomentCount; ++m) {
    EXPECT_EQ(t.tables[m], builtin(m));
    EXPECT_FALSE(t.errors[m]);
  }
  // Every load is a set of its own, which is how what was drawn from the
  // first sees the change.
  const auto second = load_configured_color_tables(resolve_moment_palettes({}, {}));
  // Compares the handles, not the contents, which the next line finds equal. Both sets are still
  // held, so the second cannot reuse the first one's address.
  EXPECT_NE(first, second);
  EXPECT_EQ(second->tables, t.tables);
}

TEST(Palettes, Resolution) {
  // CC and RHO both name moment 6; CC wins when both are given, and RHO counts when it stands
  // alone.
  auto both = resolve_moment_palettes({{"CC", "a.pal"}, {"RHO", "b.pal"}}, {});
  EXPECT_EQ(both[6], (MomentPaletteSource{"a.pal", false}));
  auto rho = resolve_moment_palettes({{"RHO", "b.pal"}, {"ref", "x"}}, {});
  EXPECT_EQ(rho[6], (MomentPaletteSource{"b.pal", false}));
  EXPECT_FALSE(rho[0]);  // keys are case-sensitive
  // A choice that is also a key of the web map is replaced by that text behind an "inline:"
  // prefix, with the flag set to true.
  auto web = resolve_moment_palettes({{"VEL", "mine.pal"}}, {{"mine.pal", "Color: 0 1 2 3"}});
  EXPECT_EQ(web[1], (MomentPaletteSource{"inline:Color: 0 1 2 3", true}));
  for (std::size_t m : {0, 2, 3, 4, 5, 6}) EXPECT_FALSE(web[m]);
}

TEST(Palettes, ResolutionReadsTheSettingsRecord) {
  Settings s;
  s.palettes = {{"VEL", "mine.pal"}, {"REF", "builtin:Colorblind-safe (viridis)"}};
  s.web_files = {{"mine.pal", "Color: 0 1 2 3"}};
  auto got = resolve_moment_palettes(s);
  EXPECT_EQ(got[1], (MomentPaletteSource{"inline:Color: 0 1 2 3", true}));
  EXPECT_EQ(got[0], (MomentPaletteSource{"builtin:Colorblind-safe (viridis)", false}));
  EXPECT_FALSE(got[2]);
}

// Preset names must match exactly: a lower-case first letter makes the name unknown, and so does
// an empty name after the prefix. The message repeats the name as given, hence the trailing space
// in the last one.
TEST(Palettes, BuiltinPresets) {
  auto t = load({{"REF", "builtin:Colorblind-safe (viridis)"},
                 {"VEL", "builtin:Colorblind-safe (blue/orange)"},
                 {"SW", "builtin:colorblind-safe (viridis)"},
                 {"ZDR", "builtin:"}});
  EXPECT_FALSE(t.errors[0]);
  ASSERT_EQ(t.tables[0].stops.size(), 9u);
  EXPECT_EQ(t.tables[0].stops[0].color, (Rgba{68, 1, 84, 255}));
  EXPECT_EQ(t.tables[0].stops[8].value, 75.0f);
  EXPECT_FALSE(t.errors[1]);
  ASSERT_EQ(t.tables[1].stops.size(), 9u);
  EXPECT_NEAR(t.tables[1].stops.front().value, -61.77, 0.01);
  EXPECT_NEAR(t.tables[1].stops.back().value, 61.77, 0.01);
  // Stop 4 is the middle of nine, with four stops on either side, and is a neutral grey.
  EXPECT_EQ(t.tables[1].stops[4].color, (Rgba{150, 150, 150, 255}));
  EXPECT_EQ(t.tables[2], builtin(2));
  EXPECT_EQ(t.errors[2], "unknown built-in palette colorblind-safe (viridis)");
  EXPECT_EQ(t.tables[3], builtin(3));
  EXPECT_EQ(t.errors[3], "unknown built-in palette ");
}

TEST(Palettes, FilesAndInlineTexts) {
  test_support::TempDir dir;
  const auto good = dir.path() / "good.pal";
  const auto empty = dir.path() / "empty.pal";
  const auto bad_utf8 = dir.path() / "latin1.pal";
  palettes_write(good, "Color: 5 1 2 3\n");
  palettes_write(empty, "Product: BR\nUnits: dBZ\n");
  // 0xE9 opens a multi-byte sequence in UTF-8, but a newline follows it. The valid Color line
  // after that does not save the file: the whole text is refused.
  palettes_write(bad_utf8, "Product: caf\xE9\nColor: 5 1 2 3\n");
  auto t = load({{"REF", good.string()},
                 {"VEL", empty.string()},
                 {"SW", (dir.path() / "missing.pal").string()},
                 {"ZDR", good.string()},
                 {"PHI", dir.path().string()},
                 {"KDP", bad_utf8.string()}});
  EXPECT_FALSE(t.errors[0]);
  EXPECT_EQ(t.tables[0].stops.size(), 1u);
  EXPECT_EQ(t.tables[1], builtin(1));
  EXPECT_EQ(t.errors[1],
            "no color stops: this file has no Color/SolidColor lines the .pal parser recognizes");
  EXPECT_EQ(t.tables[2], builtin(2));
  EXPECT_EQ(t.errors[2], "No such file or directory");
  EXPECT_FALSE(t.errors[3]);
  // Two moments may name the same file, and each gets the full table.
  EXPECT_EQ(t.tables[3], t.tables[0]);
  EXPECT_EQ(t.errors[4], "not a regular file");
  EXPECT_EQ(t.tables[5], builtin(5));
  EXPECT_EQ(t.errors[5], "stream did not contain valid UTF-8");

  // A reference found in web_files never touches the disk.
  auto w = load({{"REF", good.string()}}, {{good.string(), "SolidColor: 1 9 9 9"}});
  // The file on disk says 1 2 3, so 9 9 9 can only come from the web text.
  EXPECT_EQ(w.tables[0].stops[0].color, (Rgba{9, 9, 9, 255}));
  // A web text that fails to parse falls back to the built-in table, not to the good file on disk
  // under the same name.
  auto wbad = load({{"REF", good.string()}}, {{good.string(), "Units: x"}});
  EXPECT_EQ(wbad.tables[0], builtin(0));
  EXPECT_TRUE(wbad.errors[0]);
}

TEST(Palettes, OversizedAndSpecialFilesAreRefused) {
  test_support::TempDir dir;
  const auto big = dir.path() / "big.pal";
  // The limit is inclusive: one byte over is refused, exactly the limit is accepted below. Spaces
  // will do as content because read_palette_file does not look for colour stops.
  palettes_write(big, std::string(kMaxPaletteFileBytes + 1, ' '));
  EXPECT_EQ(read_palette_file(big).error(), "palette file is larger than 1 MiB");
  const auto fifo = dir.path() / "fifo.pal";
  // A plain open of a FIFO for reading waits for a writer, and none ever comes here, so a reader
  // that did not guard against that would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_palette_file(fifo).error(), "not a regular file");  // and does not block
  palettes_write(big, std::string(kMaxPaletteFileBytes, ' '));
  EXPECT_TRUE(read_palette_file(big));
}

TEST(Palettes, ErrorsAreReplacedByTheNextLoad) {
  const auto failed = load_configured_color_tables(resolve_moment_palettes({{"REF", "builtin:nope"}}, {}));
  ASSERT_TRUE(failed->errors[0]);
  // Errors belong to the set they were loaded with, so a new load starts without them while the
  // failed set, still held here, keeps its own.
  const auto next = load_configured_color_tables(resolve_moment_palettes({}, {}));
  EXPECT_FALSE(next->errors[0]);
  EXPECT_NE(next, failed);
}

}  // namespace
}  // namespace gustline
