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

ArgList words(std::string_view line) {
  ArgList args{"gustline"};
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) args.push_back(w);
  return args;
}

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

TEST(RunModeTable, EveryRowIsReachedByItsOwnOption) {
  const auto table = gustline::run_mode_table();
  ASSERT_EQ(table.size(), 50u);
  EXPECT_EQ(table.front().mode, RunMode::version);
  EXPECT_EQ(table.back().mode, RunMode::snapshot);
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(table[i].mode), i);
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
    const auto option_end = line.find('`', 3);
    const auto example_start = line.find("| `./run ", option_end);
    ASSERT_NE(option_end, std::string::npos) << line;
    ASSERT_NE(example_start, std::string::npos) << "no example: " << line;
    const auto example_end = line.find('`', example_start + 3);
    ASSERT_NE(example_end, std::string::npos) << line;
    const std::string option = line.substr(3, option_end - 3);
    EXPECT_TRUE(
        examples.emplace(option, line.substr(example_start + 9, example_end - example_start - 9)).second)
        << "listed twice: " << option;
  }
  const auto table = gustline::run_mode_table();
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
  }
}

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
  s = read_as<cmd::Status>("--line --status --json");
  EXPECT_EQ(s.mode, gustline::StatusMode::Json);
  EXPECT_EQ(s.value, std::nullopt);
  // The value is looked for after --status only.
  s = read_as<cmd::Status>("KTLX --status --line");
  EXPECT_EQ(s.mode, gustline::StatusMode::Line);
  EXPECT_EQ(s.value, std::nullopt);
  s = read_as<cmd::Status>("--status - x");
  EXPECT_EQ(s.value, "-");
}

TEST(Commands, ServePortBindRootAndToken) {
  const std::pair<const char*, std::uint16_t> ports[] = {
      {"--serve", 8080},         {"--serve 9000", 9000},           {"--serve +81", 81},
      {"--serve 0", 0},          {"--serve 65535", 65535},         {"--serve word", 8080},
      {"--serve + x", 8080},     {"--serve --bind 0.0.0.0", 8080}, {"--serve -", 8080},
  };
  for (auto [line, port] : ports) {
    EXPECT_EQ(read_as<cmd::Serve>(line).port, port) << line;
    EXPECT_EQ(read_as<cmd::Serve>(line).port_error, std::nullopt) << line;
  }
  // A number that is no port is refused, not served on 8080.
  for (const char* line : {"--serve 99999", "--serve 65536", "--serve -1", "--serve +70000",
                           "--serve 184467440737095516160"}) {
    const auto s = read_as<cmd::Serve>(line);
    EXPECT_EQ(s.port_error, fmt::format("port {} is out of range (0 to 65535)", std::string_view(line).substr(8)))
        << line;
  }

  auto s = read_as<cmd::Serve>("--serve --bind 0.0.0.0 --bind 10.0.0.1");
  EXPECT_EQ(s.bind, "0.0.0.0");
  EXPECT_EQ(s.web_root, std::nullopt);
  EXPECT_EQ(s.token, std::nullopt);
  s = read_as<cmd::Serve>("--serve --web-root site --serve-token abc --bind");
  EXPECT_EQ(s.bind, "127.0.0.1");
  EXPECT_EQ(s.web_root, std::filesystem::path("site"));
  EXPECT_EQ(s.token, "abc");
  EXPECT_EQ(read_as<cmd::Serve>("--serve --serve-token").token, std::nullopt);
}

TEST(Commands, IconFileAndSize) {
  const std::tuple<const char*, const char*, std::uint32_t> cases[] = {
      {"--headless-icon", "icon.png", 256},
      {"--headless-icon logo.jpg 64", "logo.jpg", 64},
      {"--headless-icon a.png 8", "a.png", 16},
      {"--headless-icon a.png 0", "a.png", 16},
      {"--headless-icon a.png 5000", "a.png", 1024},
      {"--headless-icon a.png 99999999999", "a.png", 256},
      {"--headless-icon a.png abc", "a.png", 256},
      {"--headless-icon a.png +48", "a.png", 48},
      {"--headless-icon --decorated", "--decorated", 256},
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
  // Values marked as never an option fall back when the place holds one.
  EXPECT_EQ(read_as<cmd::Field>("--headless-field az --decorated"), (cmd::Field{"az", "field.png"}));
  EXPECT_EQ(read_as<cmd::Field>("--headless-field --decorated"), (cmd::Field{"--decorated", "field.png"}));
  EXPECT_EQ(read_as<cmd::Diff>("--headless-diff --headless-env"), (cmd::Diff{"--headless-env", "diff.png"}));
  EXPECT_EQ(read_as<cmd::Global>("--headless-global"), (cmd::Global{"gfs", "mslp", "global.png"}));
  EXPECT_EQ(read_as<cmd::Global>("--headless-global ecmwf t2m g.png"),
            (cmd::Global{"ecmwf", "t2m", "g.png"}));
  EXPECT_EQ(read_as<cmd::Metar>("--headless-metar --pal").value, "KTLX");
  EXPECT_EQ(read_as<cmd::Metar>("--headless-metar KOUN").value, "KOUN");
  EXPECT_EQ(read_as<cmd::Tds>("--headless-tds --pal").value, "--pal");  // taken as it stands
  EXPECT_EQ(read_as<cmd::L3grid>("--headless-l3grid eet --x"), (cmd::L3grid{"eet", "KTLX", "l3grid.png"}));
  EXPECT_EQ(read_as<cmd::Placefile>("--headless-placefile"),
            (cmd::Placefile{"placefile.txt", "placefile.png"}));
  EXPECT_EQ(read_as<cmd::Archwarn>("--headless-archwarn").value, "2013-05-20T20:00:00Z");
  EXPECT_EQ(read_as<cmd::Overlay>("--headless-overlay").value, "overlay.png");
  EXPECT_EQ(read_as<cmd::Lightning>("--headless-lightning l.png").value, "l.png");
  EXPECT_EQ(read_as<cmd::Indices>("--headless-indices"), (cmd::Indices{-97.5, 35.3}));
  EXPECT_EQ(read_as<cmd::Indices>("--headless-indices -100 x"), (cmd::Indices{-100, 35.3}));
  EXPECT_EQ(read_as<cmd::Climatology>("--headless-climatology"), (cmd::Climatology{-97.49, 35.34}));
}

TEST(Commands, NumbersAndPoints) {
  auto c = read_as<cmd::Chasepack>("--headless-chasepack 40 -100 50 25 --basemap osm");
  EXPECT_EQ(c.lat, 40);
  EXPECT_EQ(c.lon, -100);
  EXPECT_EQ(c.radius_km, 50);
  EXPECT_EQ(c.max_zoom, 18);
  EXPECT_EQ(c.basemap, "osm");
  const std::pair<const char*, int> zooms[] = {{"13.7", 13}, {"-3", 0},   {"nan", 0}, {"1e9", 18},
                                               {"x", 12},    {"inf", 18}, {"0.9", 0}};
  for (auto [z, want] : zooms)
    EXPECT_EQ(read_as<cmd::Chasepack>(std::string("--headless-chasepack 1 2 3 ") + z).max_zoom, want) << z;
  c = read_as<cmd::Chasepack>("--headless-chasepack");
  EXPECT_EQ(c.lat, 35.3);
  EXPECT_EQ(c.max_zoom, 12);
  EXPECT_EQ(c.basemap, "carto-dark");

  auto x = read_as<cmd::Xsection>("--headless-xsection KTLX -99,35.5 bad");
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
  EXPECT_EQ(cappi.altitude_km, 5.5f);
  EXPECT_EQ(cappi.out, "c.png");
  EXPECT_EQ(read_as<cmd::Cappi>("--headless-cappi KTLX high").altitude_km, 3.0f);

  auto d = read_as<cmd::Dualpol>("--headless-dualpol KINX 3.2");
  EXPECT_EQ(d.site, "KINX");
  EXPECT_EQ(d.freezing_km, 3.2);
  EXPECT_EQ(read_as<cmd::Dualpol>("--headless-dualpol").freezing_km, 4.0);

  EXPECT_EQ(read_as<cmd::Volume3d>("--headless-3d KTLX --threshold abc").threshold, std::nullopt);
  auto v = read_as<cmd::Volume3d>("--threshold 35 --headless-3d");
  EXPECT_EQ(v.threshold, 35.0f);
  EXPECT_EQ(v.site, "KTLX");
  EXPECT_EQ(v.out, "volume3d.png");
}

TEST(Commands, HrrrWords) {
  const std::tuple<const char*, int, int, const char*> cases[] = {
      {"--headless-hrrr", 1, 1, "hrrr.png"},
      {"--headless-hrrr smoke 6 out.png", 18, 6, "out.png"},
      {"--headless-hrrr smoke out.png", 18, 1, "out.png"},
      {"--headless-hrrr 300", 1, 1, "300"},
      {"--headless-hrrr refc --pal 6 x.png", 1, 1, "hrrr.png"},
      {"--headless-hrrr uh", 17, 1, "hrrr.png"},
      {"--headless-hrrr rotation +12", 17, 12, "hrrr.png"},
      {"--headless-hrrr radar 3 r.png extra", 1, 3, "r.png"},
      {"--headless-hrrr SMOKE 2", 1, 1, "SMOKE"},  // field words are case-sensitive
      {"--headless-hrrr 18 h.png", 1, 18, "h.png"},
  };
  for (auto [line, field, hour, out] : cases) {
    const auto h = read_as<cmd::Hrrr>(line);
    EXPECT_EQ(h.field, field) << line;
    EXPECT_EQ(h.hour, hour) << line;
    EXPECT_EQ(h.out, out) << line;
  }
}

TEST(Commands, ReportsVerifyAndLive) {
  EXPECT_EQ(read_as<cmd::Reports>("--headless-reports 2024-05-01").period, std::nullopt);
  EXPECT_EQ(read_as<cmd::Reports>("--headless-reports 2024-05-01 --x 2024-05-02").period, std::nullopt);
  const auto r = read_as<cmd::Reports>("--headless-reports 2024-05-01 2024-05-02");
  ASSERT_TRUE(r.period);
  EXPECT_EQ(r.period->second, "2024-05-02");

  read_as<cmd::VerifyUsage>("--headless-verify OUN 2013-05-20");
  const auto v = read_as<cmd::Verify>("--headless-verify OUN 2013-05-20 2013-05-21");
  EXPECT_EQ(v.office, "OUN");
  EXPECT_EQ(v.end, "2013-05-21");

  auto live = read_as<cmd::Live>("--headless-live --moment zdr");
  EXPECT_EQ(live.out, "--moment");
  EXPECT_EQ(live.site, "zdr");  // the place after OUT holds no option
  EXPECT_EQ(live.moment, 3);
  live = read_as<cmd::Live>("--headless-live l.png KFWS --moment xyz");
  EXPECT_EQ(live.site, "KFWS");
  EXPECT_EQ(live.moment, 0);
}

TEST(Commands, MomentNames) {
  const std::pair<const char*, int> names[] = {{"ref", 0}, {"VEL", 1}, {"Sw", 2},  {"zdr", 3},
                                               {"phi", 4}, {"kdp", 5}, {"rho", 6}, {"CC", 6}};
  for (auto [n, code] : names) EXPECT_EQ(gustline::radar_moment_code(n), code) << n;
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
  EXPECT_EQ(r.basemap, std::nullopt);
  EXPECT_FALSE(r.storm_motion);
  EXPECT_EQ(r.date, std::nullopt);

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
  EXPECT_EQ(r.date, year(2013) / May / 20);
  EXPECT_EQ(r.time, "20:00");
  EXPECT_EQ(r.basemap, "sat");
  ASSERT_TRUE(r.storm_motion);
  EXPECT_NEAR(r.storm_motion->east, -13.3657, 5e-5);

  for (const char* bad : {"2013-02-30", "2013-5-20x", "20130520", "13-05-20", "2013-13-01", ""})
    EXPECT_EQ(read_as<cmd::Render>(std::string("--headless --date ") + bad).date, std::nullopt) << bad;
  EXPECT_EQ(read_as<cmd::Render>("--headless --date 2024-2-29").date, year(2024) / February / 29);
  EXPECT_EQ(read_as<cmd::Render>("--headless --tilt x").tilt, 0u);
  EXPECT_FALSE(read_as<cmd::Render>("--headless --srv 240").storm_motion);
  EXPECT_EQ(read_as<cmd::Render>("--headless --pal").palette, std::nullopt);
}

TEST(Commands, Snapshot) {
  auto s = read_as<cmd::Snapshot>("--snapshot");
  EXPECT_EQ(s.out, "gustline.png");
  EXPECT_EQ(s.basemap, "usgs-imagery-topo");
  EXPECT_EQ(s.size, std::nullopt);
  EXPECT_EQ(s.zoom, std::nullopt);
  EXPECT_EQ(s.every, std::nullopt);

  s = read_as<cmd::Snapshot>("--snapshot --every 60");
  EXPECT_EQ(s.out, "--every");
  EXPECT_EQ(s.site, "60");
  EXPECT_EQ(s.every, 60u);

  const std::tuple<const char*, std::optional<std::uint32_t>, std::optional<double>,
                   std::optional<std::uint64_t>>
      cases[] = {
          {"--size 100 --zoom 0.5 --every 3", 256, 1.0, 10},
          {"--size 4096 --zoom 20 --every 0", 2048, 14.0, 10},
          {"--size abc --zoom abc --every abc", std::nullopt, std::nullopt, std::nullopt},
          {"--size 1000 --zoom 7.5 --every 11", 1000, 7.5, 11},
          {"--zoom nan --zoom 3", std::nullopt, std::nullopt, std::nullopt},
          {"--zoom -inf", std::nullopt, 1.0, std::nullopt},
      };
  for (auto [mods, size, zoom, every] : cases) {
    s = read_as<cmd::Snapshot>(std::string("--snapshot r.png KFWS ") + mods);
    EXPECT_EQ(s.size, size) << mods;
    EXPECT_EQ(s.zoom, zoom) << mods;
    EXPECT_EQ(s.every, every) << mods;
  }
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
}

}  // namespace

namespace {

TEST(WindowDecorated, FixedAtTheFirstRead) {
  gustline::set_process_args({"gustline", "--decorated"});
  EXPECT_TRUE(gustline::window_decorated());
  gustline::set_process_args({"gustline"});
  EXPECT_TRUE(gustline::window_decorated());
}

}  // namespace
