/*
 * Turns whole command lines into typed commands and checks what comes out. A line is split into
 * arguments, choose_run_mode picks a row of the mode table, and read_command returns a variant
 * that holds either that mode's command with defaults filled in or a refusal such as UsageError.
 * Most tests unwrap the variant through read_as and compare fields. The table tests also tie the
 * enumerators, the README and the help examples together, and the last test relies on process-wide
 * state that is fixed at its first read.
 */
#include "app/main/run_mode.hpp"
#include "app/main/modes.hpp"

#include <gtest/gtest.h>

#include <map>
#include <fmt/core.h>
#include <sstream>

#include "base/fs.hpp"
#include "test-support/data.hpp"

namespace {

using gustline::ArgList;
using gustline::RunMode;
namespace cmd = gustline::cmd;

// The program name goes in at index 0, so the first word of the line is argument 1. Splitting is
// on whitespace without any quoting, so an empty argument or one containing a space can't be
// written this way; such a list has to be built by hand.
ArgList words(std::string_view line) {
  ArgList args{"gustline"};
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) args.push_back(w);
  return args;
}

// T must be one of the variant's alternatives and default-constructible. When the line reads as
// something else, the failure is recorded with the index of the actual alternative and an empty T
// is returned, so the test goes on and its later field checks may fail as well.
template <class T>
T read_as(std::string_view line) {
  const auto c = gustline::read_command(words(line));
  const T* v = std::get_if<T>(&c);
  if (!v) {
    ADD_FAILURE() << "'" << line << "' read as alternative " << c.index();
    return T{};
  }
  return *v;
}

// A row's position must equal the value of its enumerator, because position is also precedence.
// Adding a mode means an enumerator and a row at the same place, plus a new count here; version
// stays first and snapshot last.
TEST(RunModeTable, EveryRowIsReachedByItsOwnOption) {
  const auto table = gustline::run_mode_table();
  ASSERT_EQ(table.size(), 50u);
  EXPECT_EQ(table.front().mode, RunMode::version);
  EXPECT_EQ(table.back().mode, RunMode::snapshot);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(table[i].mode), i);
    // The extra word "x" pushes the option to index 2, after the program name, which shows that
    // the option is looked for beyond the first argument and that the reported index is its real
    // place.
    const auto chosen = gustline::choose_run_mode(words(std::string("x ") + std::string(table[i].option)));
    EXPECT_EQ(chosen.mode, table[i].mode) << table[i].option;
    EXPECT_EQ(chosen.index, 2u) << table[i].option;
  }
}

// A new user learns the modes from the README: each mode has a row there
// whose example line really runs that mode, and no row names a mode that is gone.
TEST(RunModeTable, TheReadmeShowsEveryModeWithAnExampleThatRunsIt) {
  const auto readme = base::read_build_tree_file(test_support::source_dir() / "README.md");
  ASSERT_TRUE(readme) << readme.error();
  std::map<std::string, std::string> examples;  // option -> example line
  std::istringstream lines(*readme);
  for (std::string line; std::getline(lines, line);) {
    // | `--option` | `./run --option ...` | what it does |
    if (!line.starts_with("| `-")) continue;
    // Offset 3 is the option's first dash, after the pipe, the space and the opening backtick, so
    // this finds the closing backtick. For "| `--status` |" that is index 11, and the option is
    // the 8 characters from index 3.
    const auto option_end = line.find('`', 3);
    const auto example_start = line.find("| `./run ", option_end);
    // Searching from npos just yields npos again, so both searches can run before the checks. The
    // checks have to come before the substr calls, whose offsets would be meaningless without a
    // match.
    ASSERT_NE(option_end, std::string::npos) << line;
    ASSERT_NE(example_start, std::string::npos) << "no example: " << line;
    // The start lies on the pipe, so adding 3 steps over the opening backtick, which would
    // otherwise be found as the end. The 9 used further down is the length of "| `./run ", leaving
    // just the arguments.
    const auto example_end = line.find('`', example_start + 3);
    ASSERT_NE(example_end, std::string::npos) << line;
    const std::string option = line.substr(3, option_end - 3);
    EXPECT_TRUE(
        examples.emplace(option, line.substr(example_start + 9, example_end - example_start - 9)).second)
        << "listed twice: " << option;
  }
  const auto table = gustline::run_mode_table();
  // Equal counts do the work for rows that should no longer be there: the map has no duplicates,
  // so if each table row is found below and the sizes agree, the README can't list an extra
  // option.
  EXPECT_EQ(examples.size(), table.size());
  for (const auto& row : table) {
    const auto it = examples.find(std::string(row.option));
    if (it == examples.end()) {
      ADD_FAILURE() << "the README does not list " << row.option;
      continue;
    }
    const auto chosen = gustline::choose_run_mode(words(it->second));
    EXPECT_EQ(chosen.mode, row.mode) << it->second;
    EXPECT_EQ(chosen.index, 1u) << "the example should begin with its option: " << it->second;
    // The example's values and options all fit what the mode takes.
    const auto command = gustline::read_command(words(it->second), chosen);
    // Choosing a mode only looks for its option, so an example with a bad value would still pass
    // the checks above; reading the full command catches it. Missing values of --headless-verify
    // come back as VerifyUsage and not as UsageError, hence its separate check.
    if (const auto* refused = std::get_if<cmd::UsageError>(&command)) ADD_FAILURE() << refused->line;
    EXPECT_FALSE(std::holds_alternative<cmd::UnknownOption>(command)) << it->second;
    EXPECT_FALSE(std::holds_alternative<cmd::VerifyUsage>(command)) << it->second;
    // And so does the help's example, which the help test compares with the README.
    EXPECT_EQ(it->second, row.example);
  }
}

// Precedence follows the table, not the command line: "--serve --version" gives version although
// --serve comes first. A line without an exact match falls back to window, and choose_run_mode
// doesn't complain about unknown options; that is left to read_command.
TEST(RunModeTable, FirstRowInTableOrderWins) {
  const std::pair<const char*, RunMode> cases[] = {
      {"", RunMode::window},
      {"--decorated", RunMode::window},
      {"--serve --version", RunMode::version},
      {"--headless x -V", RunMode::version},
      {"--serve --status", RunMode::status},
      {"--headless-env --headless-diff", RunMode::headless_diff},
      {"--headless-alerts --headless-tropical", RunMode::headless_tropical},
      {"--snapshot --headless", RunMode::headless},
      {"--headless-live --headless-icon", RunMode::headless_icon},
      {"--chime --tray-test", RunMode::tray_test},
      {"--headless-verify --headless-obs", RunMode::headless_verify},
      // Case and form matter.
      {"--VERSION -v --version=1 -V1 --Serve --serve=80 --headless-ICON", RunMode::window},
  };
  for (auto [line, mode] : cases) EXPECT_EQ(gustline::choose_run_mode(words(line)).mode, mode) << line;
}

TEST(Commands, StatusModeAndValue) {
  auto s = read_as<cmd::Status>("--status --json 35.2,-97.4");
  EXPECT_EQ(s.mode, gustline::StatusMode::Json);
  EXPECT_EQ(s.value, "35.2,-97.4");
  // With both format options present this line reads as Json. What follows --status is an option
  // and not a word, so the value stays empty.
  s = read_as<cmd::Status>("--line --status --json");
  EXPECT_EQ(s.mode, gustline::StatusMode::Json);
  EXPECT_EQ(s.value, std::nullopt);
  s = read_as<cmd::Status>("--status --line KTLX");
  EXPECT_EQ(s.mode, gustline::StatusMode::Line);
  EXPECT_EQ(s.value, "KTLX");
  // A lone dash is a value, by the same rule that arg_unless_option follows.
  EXPECT_EQ(read_as<cmd::Status>("--status -").value, "-");
}

TEST(Commands, ServePortBindRootAndToken) {
  const std::pair<const char*, std::uint16_t> ports[] = {
      {"--serve", 8080}, {"--serve 9000", 9000},   {"--serve 0", 0},
      {"--serve 65535", 65535}, {"--serve --bind 0.0.0.0", 8080},
  };
  // The port is the word right after --serve, and an option standing there leaves the default of
  // 8080. An explicit 0 is kept as 0 and must not be mistaken for "not given"; 65535 is the last
  // value allowed.
  for (auto [line, port] : ports) EXPECT_EQ(read_as<cmd::Serve>(line).port, port) << line;

  // When an option is repeated, its first value counts.
  auto s = read_as<cmd::Serve>("--serve --bind 0.0.0.0 --bind 10.0.0.1");
  EXPECT_EQ(s.bind, "0.0.0.0");
  EXPECT_EQ(s.web_root, std::nullopt);
  EXPECT_EQ(s.token, std::nullopt);
  EXPECT_EQ(read_as<cmd::Serve>("--serve --bind ::1").bind, "::1");
  EXPECT_EQ(read_as<cmd::Serve>("--serve --bind localhost").bind, "localhost");
  // The token is given in the = form here and the web root as two arguments; both spellings are
  // accepted. Without --bind the address is the loopback one, so a wider address has to be asked
  // for.
  s = read_as<cmd::Serve>("--serve --web-root site --serve-token=abc");
  EXPECT_EQ(s.bind, "127.0.0.1");
  EXPECT_EQ(s.web_root, std::filesystem::path("site"));
  EXPECT_EQ(s.token, "abc");
}

TEST(Commands, IconFileAndSize) {
  // 16 and 1024 are both inside the allowed range. A leading plus is fine for a size, while the
  // port of --serve refuses one, so the two can't share a single check of the text.
  const std::tuple<const char*, const char*, std::uint32_t> cases[] = {
      {"--headless-icon", "icon.png", 256},          {"--headless-icon logo.jpg 64", "logo.jpg", 64},
      {"--headless-icon a.png 16", "a.png", 16},     {"--headless-icon a.png 1024", "a.png", 1024},
      {"--headless-icon a.png +48", "a.png", 48},
  };
  for (auto [line, file, size] : cases) {
    const auto icon = read_as<cmd::IconPng>(line);
    EXPECT_EQ(icon.file, file) << line;
    EXPECT_EQ(icon.size, size) << line;
  }
  EXPECT_EQ(read_as<cmd::IconIco>("--headless-ico").file, "icon.ico");
  EXPECT_EQ(read_as<cmd::IconIco>("--headless-ico app.png").file, "app.png");
}

TEST(Commands, TextValuesAtPlaces) {
  // Whole structs are compared, so a word that landed in the wrong field shows up as well as a
  // wrong default. Values are filled from left to right: a later one can be given only when those
  // before it are.
  EXPECT_EQ(read_as<cmd::Field>("--headless-field mesh"), (cmd::Field{"mesh", "field.png"}));
  EXPECT_EQ(read_as<cmd::Diff>("--headless-diff"), (cmd::Diff{"mslp", "diff.png"}));
  EXPECT_EQ(read_as<cmd::Global>("--headless-global"), (cmd::Global{"gfs", "mslp", "global.png"}));
  EXPECT_EQ(read_as<cmd::Global>("--headless-global ecmwf t2m g.png"),
            (cmd::Global{"ecmwf", "t2m", "g.png"}));
  EXPECT_EQ(read_as<cmd::Metar>("--headless-metar").value, "KTLX");
  EXPECT_EQ(read_as<cmd::Metar>("--headless-metar KOUN").value, "KOUN");
  EXPECT_EQ(read_as<cmd::L3grid>("--headless-l3grid eet"), (cmd::L3grid{"eet", "KTLX", "l3grid.png"}));
  EXPECT_EQ(read_as<cmd::Placefile>("--headless-placefile"),
            (cmd::Placefile{"placefile.txt", "placefile.png"}));
  EXPECT_EQ(read_as<cmd::Archwarn>("--headless-archwarn").value, "2013-05-20T20:00:00Z");
  EXPECT_EQ(read_as<cmd::Overlay>("--headless-overlay").value, "overlay.png");
  EXPECT_EQ(read_as<cmd::Lightning>("--headless-lightning l.png").value, "l.png");
  EXPECT_EQ(read_as<cmd::Indices>("--headless-indices"), (cmd::Indices{-97.5, 35.3}));
  // A negative number starts with a single dash and therefore counts as a value, which is what
  // lets western longitudes be written without any quoting or = form. The latitude is left out and
  // keeps its default.
  EXPECT_EQ(read_as<cmd::Indices>("--headless-indices -100"), (cmd::Indices{-100, 35.3}));
  EXPECT_EQ(read_as<cmd::Climatology>("--headless-climatology"), (cmd::Climatology{-97.49, 35.34}));
}

TEST(Commands, NumbersAndPoints) {
  // Latitude comes first here, whereas --headless-indices takes longitude first and the section
  // points are LON,LAT. Changing the order of these fields would break existing command lines, so
  // each command keeps its own.
  auto c = read_as<cmd::Chasepack>("--headless-chasepack 40 -100 50 18 --basemap osm");
  EXPECT_EQ(c.lat, 40);
  EXPECT_EQ(c.lon, -100);
  EXPECT_EQ(c.radius_km, 50);
  EXPECT_EQ(c.max_zoom, 18);
  EXPECT_EQ(c.basemap, "osm");
  c = read_as<cmd::Chasepack>("--headless-chasepack");
  EXPECT_EQ(c.lat, 35.3);
  EXPECT_EQ(c.lon, -97.5);
  EXPECT_EQ(c.radius_km, 100);
  EXPECT_EQ(c.max_zoom, 12);
  EXPECT_EQ(c.basemap, "carto-dark");

  // Each end of the section defaults separately: with just a start point, the end stays at
  // -96.0,35.3. The output name also keeps its default, as no fourth word is given.
  auto x = read_as<cmd::Xsection>("--headless-xsection KTLX -99,35.5");
  EXPECT_EQ(x.start_lon, -99);
  EXPECT_EQ(x.start_lat, 35.5);
  EXPECT_EQ(x.end_lon, -96.0);
  EXPECT_EQ(x.end_lat, 35.3);
  EXPECT_EQ(x.out, "xsection.png");
  x = read_as<cmd::Xsection>("--headless-xsection KFWS 1,2 3,4 x.png");
  EXPECT_EQ(x.site, "KFWS");
  EXPECT_EQ(x.end_lat, 4);
  EXPECT_EQ(x.out, "x.png");

  auto cappi = read_as<cmd::Cappi>("--headless-cappi KTLX 5.5 c.png");
  // Exact comparison works because 5.5 has an exact binary form.
  EXPECT_EQ(cappi.altitude_km, 5.5f);
  EXPECT_EQ(cappi.out, "c.png");
  EXPECT_EQ(read_as<cmd::Cappi>("--headless-cappi KLBB").altitude_km, 3.0f);

  auto d = read_as<cmd::Dualpol>("--headless-dualpol KINX 3.2");
  EXPECT_EQ(d.site, "KINX");
  // 3.2 has no exact binary form, so this holds only if the value is parsed and stored as a
  // double; a trip through float would give about 3.20000005.
  EXPECT_EQ(d.freezing_km, 3.2);
  EXPECT_EQ(read_as<cmd::Dualpol>("--headless-dualpol").freezing_km, 4.0);

  EXPECT_EQ(read_as<cmd::Volume3d>("--headless-3d KTLX").threshold, std::nullopt);
  // An option with its value may stand before the mode's option. The 35 belongs to --threshold and
  // is not taken as the site, which therefore stays KTLX. Without the option the threshold is
  // empty rather than some default number.
  auto v = read_as<cmd::Volume3d>("--threshold 35 --headless-3d");
  EXPECT_EQ(v.threshold, 35.0f);
  EXPECT_EQ(v.site, "KTLX");
  EXPECT_EQ(v.out, "volume3d.png");
}

TEST(Commands, HrrrWords) {
  // The field word and the hour may each be left out; a number is always the hour.
  const std::tuple<const char*, int, int, const char*> cases[] = {
      {"--headless-hrrr", 1, 1, "hrrr.png"},
      {"--headless-hrrr smoke 6 out.png", 18, 6, "out.png"},
      {"--headless-hrrr smoke out.png", 18, 1, "out.png"},
      {"--headless-hrrr uh", 17, 1, "hrrr.png"},
      {"--headless-hrrr rotation +12", 17, 12, "hrrr.png"},
      {"--headless-hrrr radar 3 r.png", 1, 3, "r.png"},
      {"--headless-hrrr 18 h.png", 1, 18, "h.png"},
      {"--headless-hrrr 0", 1, 0, "hrrr.png"},
      {"--headless-hrrr h.png", 1, 1, "h.png"},
  };
  // Each word is tried against the next place it can fill. In "smoke out.png" the first word gives
  // field 18, the second is no number, so the hour stays 1 and the word becomes the output. In "18
  // h.png" the number skips the field, which stays 1. Hours 0 and 18 are both valid, and uh and
  // rotation are two names for field 17.
  for (auto [line, field, hour, out] : cases) {
    const auto h = read_as<cmd::Hrrr>(line);
    EXPECT_EQ(h.field, field) << line;
    EXPECT_EQ(h.hour, hour) << line;
    EXPECT_EQ(h.out, out) << line;
  }
}

TEST(Commands, ReportsVerifyAndLive) {
  // The period is a pair inside one optional: both ends are given or neither is. A start without
  // an end is refused as a usage error.
  EXPECT_EQ(read_as<cmd::Reports>("--headless-reports").period, std::nullopt);
  const auto r = read_as<cmd::Reports>("--headless-reports 2024-05-01 2024-05-02T12:00:00Z");
  ASSERT_TRUE(r.period);
  EXPECT_EQ(r.period->first, "2024-05-01");
  EXPECT_EQ(r.period->second, "2024-05-02T12:00:00Z");

  // Too few values give an alternative of their own, VerifyUsage. The returned value is dropped on
  // purpose, since read_as itself records a failure when the line reads as anything else.
  for (const char* line : {"--headless-verify OUN 2013-05-20", "--headless-verify"})
    read_as<cmd::VerifyUsage>(line);
  const auto v = read_as<cmd::Verify>("--headless-verify OUN 2013-05-20 2013-05-21");
  EXPECT_EQ(v.office, "OUN");
  EXPECT_EQ(v.end, "2013-05-21");

  // "zdr" is the value of --moment, so neither it nor the option may slip into the output or site
  // place; both keep their defaults and just the moment changes.
  auto live = read_as<cmd::Live>("--headless-live --moment zdr");
  EXPECT_EQ(live.out, "live.png");
  EXPECT_EQ(live.site, "KTLX");
  EXPECT_EQ(live.moment, 3);
  live = read_as<cmd::Live>("--headless-live l.png KFWS");
  EXPECT_EQ(live.site, "KFWS");
  EXPECT_EQ(live.moment, 0);
}

TEST(Commands, MomentNames) {
  // Case doesn't matter for these names, unlike for mode options and HRRR fields. rho and cc are
  // two names for code 6.
  const std::pair<const char*, int> names[] = {{"ref", 0}, {"VEL", 1}, {"Sw", 2},  {"zdr", 3},
                                               {"phi", 4}, {"kdp", 5}, {"rho", 6}, {"CC", 6}};
  for (auto [n, code] : names) {
    EXPECT_EQ(gustline::radar_moment_code(n), code) << n;
    EXPECT_EQ(read_as<cmd::Render>(std::string("--headless --moment ") + n).moment, code) << n;
  }
  // Names must match in full: shorter and longer forms and a leading space are all refused rather
  // than resolved to the nearest name.
  for (const char* bad : {"", "re", "refl", " ref", "velocity"})
    EXPECT_EQ(gustline::radar_moment_code(bad), std::nullopt) << bad;
}

TEST(Commands, PlainRender) {
  auto r = read_as<cmd::Render>("--headless");
  EXPECT_EQ(r.out, "gustline.png");
  EXPECT_EQ(r.site, "KTLX");
  EXPECT_EQ(r.moment, 0);
  EXPECT_EQ(r.tilt, 0u);
  EXPECT_FALSE(r.smooth);
  EXPECT_FALSE(r.dealias);
  // The basemap stays empty when it isn't named, while Snapshot fills in a default of its own, so
  // the two commands can't share one default.
  EXPECT_EQ(r.basemap, std::nullopt);
  EXPECT_FALSE(r.storm_motion);
  EXPECT_EQ(r.date, std::nullopt);

  // Gives every option of --headless at once, which shows that none swallows the value of another.
  // The two place words come right after the mode here, and the tilt is written with a plus.
  r = read_as<cmd::Render>(
      "--headless out.png KFWS --moment VEL --tilt +2 --smooth --dealias --pal my.pal --date 2013-05-20 "
      "--time 20:00 --basemap sat --srv 240/30");
  EXPECT_EQ(r.out, "out.png");
  EXPECT_EQ(r.site, "KFWS");
  EXPECT_EQ(r.moment, 1);
  EXPECT_EQ(r.tilt, 2u);
  EXPECT_TRUE(r.smooth);
  EXPECT_TRUE(r.dealias);
  EXPECT_EQ(r.palette, "my.pal");
  using namespace std::chrono;
  // The date is stored as a calendar date, while the time is kept as the text that was typed.
  EXPECT_EQ(r.date, year(2013) / May / 20);
  EXPECT_EQ(r.time, "20:00");
  EXPECT_EQ(r.basemap, "sat");
  ASSERT_TRUE(r.storm_motion);
  EXPECT_NEAR(r.storm_motion->east, -13.3657, 5e-5);
  EXPECT_NEAR(r.storm_motion->north, -7.7167, 5e-5);

  // The = form is the same option; the place values may follow the options.
  const auto key = [](const cmd::Render& c) { return std::tuple(c.out, c.site, c.moment, c.tilt, c.date); };
  // Place words are counted apart from options: o.png is the first free word and becomes the
  // output, KFWS the second and becomes the site, although options stand before and between them.
  // A month without a leading zero is accepted, and 29 February passes because 2024 is a leap
  // year.
  EXPECT_EQ(key(read_as<cmd::Render>("--headless --moment=vel --tilt=3 o.png --date=2024-2-29 KFWS")),
            std::tuple(std::string("o.png"), std::string("KFWS"), std::uint8_t{1}, std::uint64_t{3},
                       std::optional(year(2024) / February / 29)));
  EXPECT_EQ(read_as<cmd::Render>("--headless --date 2024-2-29").date, year(2024) / February / 29);
}

TEST(Commands, Snapshot) {
  auto s = read_as<cmd::Snapshot>("--snapshot");
  EXPECT_EQ(s.out, "gustline.png");
  EXPECT_EQ(s.basemap, "usgs-imagery-topo");
  EXPECT_EQ(s.size, std::nullopt);
  EXPECT_EQ(s.zoom, std::nullopt);
  EXPECT_EQ(s.every, std::nullopt);

  // Here 60 belongs to --every. If it were taken as a free word, it would end up as the output
  // name, which is why the default name is checked too.
  s = read_as<cmd::Snapshot>("--snapshot --every 60");
  EXPECT_EQ(s.out, "gustline.png");
  EXPECT_EQ(s.site, "KTLX");
  EXPECT_EQ(s.every, 60u);

  // The first two rows are the inclusive ends of each range: 256 to 2048 pixels, zoom 1 to 14, and
  // 10 to 86400 seconds. The last row repeats --zoom, and the first value is the one kept.
  const std::tuple<const char*, std::optional<std::uint32_t>, std::optional<double>,
                   std::optional<std::uint64_t>>
      cases[] = {
          {"--size 256 --zoom 1 --every 10", 256, 1.0, 10},
          {"--size 2048 --zoom 14 --every 86400", 2048, 14.0, 86400},
          {"--size 1000 --zoom 7.5 --every 11", 1000, 7.5, 11},
          {"--zoom 3 --zoom 4", std::nullopt, 3.0, std::nullopt},
      };
  for (auto [mods, size, zoom, every] : cases) {
    s = read_as<cmd::Snapshot>(std::string("--snapshot r.png KFWS ") + mods);
    EXPECT_EQ(s.size, size) << mods;
    EXPECT_EQ(s.zoom, zoom) << mods;
    EXPECT_EQ(s.every, every) << mods;
  }
}

// A value that does not fit its place or option, a missing value, an
// argument in the wrong place or an option the job does not take: one line
// that names it and says what is allowed, never a default in its stead.
TEST(Commands, RefusedLinesNameTheValueAndWhatIsAllowed) {
  // A line yields one complaint, even when more is wrong: the first row also has a bad tilt, but
  // only the moment is named. A repeated option is still checked each time, so "--zoom 3 --zoom
  // nan" is refused although 3 would be the value used. The number parsers accept nan and inf, so
  // it is the range checks that must turn them away. A word such as -5 counts as a value and is
  // reported as out of range, while "--smooth" after --pal means that the value is missing.
  const std::pair<const char*, const char*> cases[] = {
      {"--headless out.png KLBB --moment velocty --tilt abc",
       "--moment: 'velocty' is not a moment (ref, vel, sw, zdr, phi, kdp, cc)"},
      {"--headless --tilt abc",
       "--tilt: 'abc' is not a tilt index, a whole number from 0 to 31"},
      {"--headless --tilt 99999999999999999999999",
       "--tilt: '99999999999999999999999' is not a tilt index, a whole number from 0 to 31"},
      {"--headless --tilt 1.5", "--tilt: '1.5' is not a tilt index, a whole number from 0 to 31"},
      {"--headless --tilt -1", "--tilt: '-1' is not a tilt index, a whole number from 0 to 31"},
      {"--headless --date 2024-02-30 --time 20:00",
       "--date: '2024-02-30' is not a date (YYYY-MM-DD, a day of the calendar)"},
      {"--headless --date 2023-02-29", "--date: '2023-02-29' is not a date (YYYY-MM-DD, a day of the calendar)"},
      {"--headless --date 2024-03-01 --time 25:61", "--time: '25:61' is not a time of day (H:MM, 0:00 to 23:59)"},
      {"--headless --date 2024-03-01 --time 23:60", "--time: '23:60' is not a time of day (H:MM, 0:00 to 23:59)"},
      {"--headless --time 20:00", "--time: only with --date (--time '20:00' alone is not used)"},
      {"--headless --srv nan/20",
       "--srv: 'nan/20' is not a storm motion (DIR/SPEED: degrees 0 to 360 from north, knots 0 to 200)"},
      {"--headless --srv 240/inf",
       "--srv: '240/inf' is not a storm motion (DIR/SPEED: degrees 0 to 360 from north, knots 0 to 200)"},
      {"--headless --srv 240",
       "--srv: '240' is not a storm motion (DIR/SPEED: degrees 0 to 360 from north, knots 0 to 200)"},
      {"--headless --pal", "--pal: missing value, expected a colour-table file"},
      {"--headless --pal --smooth", "--pal: missing value, expected a colour-table file"},
      {"--headless --smooth=yes", "--smooth: takes no value ('yes' given)"},
      {"--headless --size 1024",
       "--headless: unknown option --size (--headless takes --moment --tilt --pal --date --time --srv "
       "--basemap --smooth --dealias)"},
      {"--headless a.png KTLX extra",
       "--headless: unexpected argument 'extra' (--headless takes OUT SITE)"},
      {"--headless a.png K_TLX", "--headless SITE: 'K_TLX' is not a radar site (3 to 5 letters or digits, e.g. KTLX)"},
      {"out.png --headless", "--headless: unexpected argument 'out.png' before --headless"},
      {"--snapshot --size -5", "--size: '-5' is not a frame size in pixels, a whole number from 256 to 2048"},
      {"--snapshot --size 99999999999",
       "--size: '99999999999' is not a frame size in pixels, a whole number from 256 to 2048"},
      {"--snapshot --size 100", "--size: '100' is not a frame size in pixels, a whole number from 256 to 2048"},
      {"--snapshot --zoom NaN", "--zoom: 'NaN' is not a map zoom, a number from 1 to 14"},
      {"--snapshot --zoom -inf", "--zoom: '-inf' is not a map zoom, a number from 1 to 14"},
      {"--snapshot --zoom 20", "--zoom: '20' is not a map zoom, a number from 1 to 14"},
      {"--snapshot --every 3", "--every: '3' is not an interval in seconds, a whole number from 10 to 86400"},
      {"--snapshot --zoom 3 --zoom nan", "--zoom: 'nan' is not a map zoom, a number from 1 to 14"},
      {"--headless-cappi KLBB abc", "--headless-cappi ALTITUDE_KM: 'abc' is not an altitude in km, a number from 0 to 20"},
      {"--headless-hrrr foo 99 h.png",
       "--headless-hrrr FIELD: 'foo' is not an HRRR field (refc, radar, uh, rotation, smoke)"},
      {"--headless-hrrr smoke 99 h.png",
       "--headless-hrrr HOUR: '99' is not a forecast hour, a whole number from 0 to 18"},
      {"--headless-hrrr 300", "--headless-hrrr HOUR: '300' is not a forecast hour, a whole number from 0 to 18"},
      {"--headless-hrrr SMOKE 2",
       "--headless-hrrr FIELD: 'SMOKE' is not an HRRR field (refc, radar, uh, rotation, smoke)"},
      {"--headless-hrrr radar 3 r.png extra",
       "--headless-hrrr: unexpected argument 'extra' (--headless-hrrr takes FIELD HOUR OUT)"},
      {"--headless-icon i.png -16",
       "--headless-icon SIZE: '-16' is not an icon size in pixels, a whole number from 16 to 1024"},
      {"--headless-icon i.png 4294967296",
       "--headless-icon SIZE: '4294967296' is not an icon size in pixels, a whole number from 16 to 1024"},
      {"--headless-icon i.png 8",
       "--headless-icon SIZE: '8' is not an icon size in pixels, a whole number from 16 to 1024"},
      {"--headless-icon --decorated", "--headless-icon: unknown option --decorated (--headless-icon takes no options)"},
      {"--serve word", "--serve PORT: 'word' is not a port, a whole number from 0 to 65535"},
      {"--serve 65536", "--serve PORT: '65536' is not a port, a whole number from 0 to 65535"},
      {"--serve --bind",
       "--bind: missing value, expected an address (an IPv4 or IPv6 address such as 127.0.0.1, 0.0.0.0 or ::1, or "
       "localhost)"},
      {"--headless-chasepack 35.3 -97.5 100 13.7",
       "--headless-chasepack MAX_ZOOM: '13.7' is not a map zoom, a whole number from 0 to 18"},
      {"--headless-chasepack 95", "--headless-chasepack LAT: '95' is not a latitude, a number from -90 to 90"},
      {"--headless-chasepack 35 -97 inf",
       "--headless-chasepack RADIUS_KM: 'inf' is not a radius in km, a number from 0 to 2000"},
      {"--headless-xsection KTLX -99,35.5 bad",
       "--headless-xsection END: 'bad' is not a point (LON,LAT: longitude -180 to 180, latitude -90 to 90)"},
      {"--headless-xsection KTLX -99,95",
       "--headless-xsection START: '-99,95' is not a point (LON,LAT: longitude -180 to 180, latitude -90 to 90)"},
      {"--headless-reports 2024-05-01",
       "--headless-reports: END missing (give START END, or none of them)"},
      {"--headless-reports 2024-05-01 yesterday",
       "--headless-reports END: 'yesterday' is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]Z)"},
      {"--headless-verify OUN 2013-05-20 2013-05-32",
       "--headless-verify END: '2013-05-32' is not a date (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]Z)"},
      {"--headless-archwarn 2013-05-20", "--headless-archwarn TIME: '2013-05-20' is not a time (YYYY-MM-DDTHH:MM[:SS]Z)"},
      {"--headless-global gfz", "--headless-global MODEL: 'gfz' is not a global model (gfs, ecmwf)"},
      {"--headless-3d KTLX --threshold abc",
       "--threshold: 'abc' is not a reflectivity in dBZ, a number from -32 to 95"},
      {"--headless-dualpol KTLX nan",
       "--headless-dualpol FREEZING_KM: 'nan' is not a freezing level in km, a number from 0 to 10"},
      {"--headless-indices -97.5 x", "--headless-indices LAT: 'x' is not a latitude, a number from -90 to 90"},
      {"--headless-alerts --json", "--headless-alerts: unknown option --json (--headless-alerts takes no options)"},
      {"--headless-alerts now", "--headless-alerts: unexpected argument 'now' (--headless-alerts takes no values)"},
      {"--headless-field az --decorated",
       "--headless-field: unknown option --decorated (--headless-field takes no options)"},
      {"--status --jsn", "--status: unknown option --jsn (--status takes --json --line)"},
      // Words whose list the job holds, addresses and ports are known before any request.
      {"--headless-field az",
       "--headless-field SLUG: 'az' is not an MRMS product slug (rotation30, rotation60, rotation120, mesh, "
       "azshear, qpe1h, qpe24h, preciptype, flashflood, hailswath)"},
      {"--headless-global ecmwf mslpp",
       "--headless-global FIELD: 'mslpp' is not a global model field (mslp, gh500, t2m, wind10m, precip)"},
      {"--headless-diff precip",
       "--headless-diff FIELD: 'precip' is not a field both models have (mslp, gh500, t2m, wind10m, cape, srh)"},
      {"--headless-contours MSLP",
       "--headless-contours FIELD: 'MSLP' is not a contour field (mslp, t2m, td2m, cape, srh, stp, scp, ehi, "
       "lapse700, lapse850, ebwd, esrh, stpeff)"},
      {"--headless-l3grid nst", "--headless-l3grid KIND: 'nst' is not a Level III grid product (dvl, eet, hhc)"},
      {"--headless-env cape",
       "--headless-env SLUG: 'cape' is not an HRRR environment field (sbcape, mlcape, srh1, srh3)"},
      {"--headless out.jpg", "--headless OUT: 'out.jpg' is not the image file to write (.png)"},
      {"--headless-cappi KTLX 3 cappi", "--headless-cappi OUT: 'cappi' is not the image file to write (.png)"},
      {"--headless-icon i.xyz 64",
       "--headless-icon FILE: 'i.xyz' is not an image file to write (.png, .jpg, .jpeg, .gif, .bmp, .ico)"},
      {"--headless-icon i.ICO 257", "--headless-icon SIZE: '257' is too large for an ICO file, which takes 16 to 256"},
      {"--serve +81", "--serve PORT: '+81' is not a port, a whole number from 0 to 65535"},
      {"--serve 8080 --bind 0.0.0.0.0",
       "--bind: '0.0.0.0.0' is not an address (an IPv4 or IPv6 address such as 127.0.0.1, 0.0.0.0 or ::1, or "
       "localhost)"},
      {"--serve --bind example.org",
       "--bind: 'example.org' is not an address (an IPv4 or IPv6 address such as 127.0.0.1, 0.0.0.0 or ::1, or "
       "localhost)"},
      {"--headless-verify OUN 2024-05-10 2024-05-01",
       "--headless-verify END: '2024-05-01' is not after START '2024-05-10' (the period must end after it starts)"},
      {"--headless-verify OUN 2024-05-10 2024-05-10",
       "--headless-verify END: '2024-05-10' is not after START '2024-05-10' (the period must end after it starts)"},
      {"--headless-reports 2024-05-02T12:00Z 2024-05-02",
       "--headless-reports END: '2024-05-02' is not after START '2024-05-02T12:00Z' (the period must end after it "
       "starts)"},
      {"--status a b", "--status: unexpected argument 'b' (--status takes PLACES)"},
  };
  // The full text is compared, so any change to a range, a word list or the wording must be made
  // here too. Some rows depend on two values together: 257 is within the general icon range but
  // too large once the file ends in .ICO, in whatever case, and a period's end is refused when it
  // equals its start.
  for (auto [line, error] : cases) EXPECT_EQ(read_as<cmd::UsageError>(line).line, error) << line;
}

// The table's first mode runs: the options of an outranked mode, with the
// values at its places, are passed over rather than read as this job's.
TEST(Commands, OutrankedModesArePassedOver) {
  // "sbcape env.png" stands at the places of --headless-env, which loses to --headless-diff.
  // Unless those words were skipped along with their option, they would be refused as unexpected
  // arguments of --headless-diff.
  EXPECT_EQ(read_as<cmd::Diff>("--headless-diff t2m d.png --headless-env sbcape env.png"),
            (cmd::Diff{"t2m", "d.png"}));
  // Both orders give the same result, since the table ranks --headless-metar above
  // --headless-alerts. Skipping the losing mode must not take KOUN with it, even when that mode
  // comes first.
  EXPECT_EQ(read_as<cmd::Metar>("--headless-alerts --headless-metar KOUN").value, "KOUN");
  EXPECT_EQ(read_as<cmd::Metar>("--headless-metar KOUN --headless-alerts").value, "KOUN");
  // A value after an option is never a mode's option.
  EXPECT_EQ(read_as<cmd::UsageError>("--threshold --headless-3d").line,
            "--threshold: missing value, expected a reflectivity in dBZ, a number from -32 to 95");
}

TEST(Commands, WindowLink) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"", std::nullopt},
      {"gustline://", "gustline://"},
      {"gustline:/ gustline://goto/KTLX", "gustline://goto/KTLX"},
      {"GUSTLINE://goto/KTLX", std::nullopt},
      {"gustline:/goto/KTLX", std::nullopt},
      {"gustline://goto/A gustline://goto/B", "gustline://goto/A"},
  };
  for (auto [line, link] : cases) EXPECT_EQ(read_as<cmd::Window>(line).link, link) << line;
  EXPECT_TRUE(read_as<cmd::Window>("--decorated").decorated);
  // Options are matched exactly: a misspelt one is named, not taken as the window.
  EXPECT_EQ(read_as<cmd::UnknownOption>("--Decorated").option, "--Decorated");
  // An empty argument is a script's unset variable, not the window.
  const auto empty = gustline::read_command({"gustline", "gustline://goto/KTLX", ""});
  ASSERT_TRUE(std::holds_alternative<cmd::UsageError>(empty));
  EXPECT_EQ(std::get<cmd::UsageError>(empty).line,
            "gustline: an empty argument is no mode, option or gustline:// link (gustline --help lists the modes)");
}

// A period ends after it starts, whichever form each end is written in.
TEST(Commands, PeriodsInOrder) {
  // A date without a time stands for 00:00 UTC of that day, so this period runs for six hours
  // within one day. Comparing the texts instead of the instants would not be reliable across the
  // two forms.
  const auto r = read_as<cmd::Reports>("--headless-reports 2024-05-01 2024-05-01T06:00Z");
  ASSERT_TRUE(r.period);
  EXPECT_EQ(r.period->second, "2024-05-01T06:00Z");
  EXPECT_EQ(read_as<cmd::Verify>("--headless-verify OUN 2013-05-20T12:00:00Z 2013-05-21").end, "2013-05-21");
  // A bare date as the end means the start of that day, not its close: the period would begin at
  // 00:00:01 on the 21st and end at 00:00:00, one second earlier.
  EXPECT_TRUE(read_as<cmd::UsageError>("--headless-verify OUN 2013-05-21T00:00:01Z 2013-05-21").line.starts_with(
      "--headless-verify END: '2013-05-21' is not after START"));
}

// Help after a mode is that mode's: its usage, what it does, each value and
// option with its range and default, and an example; alone it is every mode's.
TEST(Commands, HelpOfOneMode) {
  // The mode's other words don't get in the way: help is returned instead of the Cappi command,
  // and it carries the mode that was found.
  const auto help = read_as<cmd::Help>("--headless-cappi KTLX --help");
  ASSERT_TRUE(help.mode);
  EXPECT_EQ(*help.mode, RunMode::headless_cappi);
  // Help may also come before the mode. With two modes on the line, the table's order decides
  // whose help is shown.
  EXPECT_EQ(read_as<cmd::Help>("-h --headless-diff --headless-env").mode, RunMode::headless_diff);
  EXPECT_EQ(read_as<cmd::Help>("--help").mode, std::nullopt);
  // A stray word doesn't turn a request for help into a usage error, and as it names no mode, the
  // general help is meant.
  EXPECT_EQ(read_as<cmd::Help>("x -h").mode, std::nullopt);

  // The usage line with its newline is 48 characters long, so 52 takes in the first four letters
  // of the description and shows that it follows directly, with no blank line between.
  EXPECT_EQ(gustline::mode_help_text(*gustline::run_mode_row(RunMode::headless_verify)).substr(0, 52),
            "usage: gustline --headless-verify WFO START END\nveri");
  // The brackets mirror what the reader accepts: one pair around START END means both or neither,
  // while the nested [OUT [SITE]] below means that a site can be given only after an output. The
  // required values of --headless-verify have none.
  EXPECT_TRUE(gustline::mode_help_text(*gustline::run_mode_row(RunMode::headless_reports))
                  .starts_with("usage: gustline --headless-reports [START END]\n"));
  EXPECT_TRUE(gustline::mode_help_text(*gustline::run_mode_row(RunMode::snapshot))
                  .starts_with("usage: gustline --snapshot [OUT [SITE]] [OPTIONS]\n"));
  // This mode takes neither values nor options, so the usage line ends at its name and the example
  // follows the description with no section between them.
  EXPECT_TRUE(gustline::mode_help_text(*gustline::run_mode_row(RunMode::headless_alerts))
                  .starts_with("usage: gustline --headless-alerts\nreports the active alerts\n\nexample: "));
}

}  // namespace

namespace {

// The first call of window_decorated settles the answer for the rest of the process, so replacing
// the arguments afterwards changes nothing. set_process_args therefore has to run before that
// first read, and a test in the same process that reads it earlier without --decorated would make
// this one fail.
TEST(WindowDecorated, FixedAtTheFirstRead) {
  gustline::set_process_args({"gustline", "--decorated"});
  EXPECT_TRUE(gustline::window_decorated());
  gustline::set_process_args({"gustline"});
  EXPECT_TRUE(gustline::window_decorated());
}

}  // namespace
